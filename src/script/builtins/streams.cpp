// Streams over file descriptors.
#include "script/builtins/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_names.h"
#include "script/errors.h"
#include "script/types.h"

namespace kx::script::builtins {
namespace {

// Script strings cannot be larger than the largest script value.
std::size_t bufferCount(std::int32_t count) {
    // A count below 1 becomes an empty request, so Read returns an empty buffer and Write touches
    // nothing. The size limit is checked before a buffer is sized.
    if (count < 1) return 0;
    if (static_cast<std::uint64_t>(count) > kMaxValueSize) throw EOutOfMemory();
    return static_cast<std::size_t>(count);
}

}  // namespace

void TStream::ReadBuffer(std::string& buffer, std::int32_t count) {
    // Read stops early at the end of the data or on an error, so any shortfall raises here. A
    // count below 1 leaves the buffer as it was, whereas Read itself would empty it.
    if (count > 0 && Read(buffer, count) != count) throw EScriptError("Stream read error");
}

void TStream::WriteBuffer(const std::string& buffer, std::int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EScriptError("Stream write error");
}

// Works in chunks of at most 65536 bytes: a count of 150000 goes as 65536, 65536 and 18928. A
// negative count copies nothing. When a chunk fails, the error passes to the caller and the chunks
// already written stay written.
std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    if (source == nullptr) return 0;
    if (count == 0) {
        source->SetPosition(0);
        count = source->GetSize();
    }
    constexpr std::int32_t kChunk = 65536;
    std::int64_t copied = 0;
    std::string chunk;
    while (copied < count) {
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(kChunk, count - copied));
        source->ReadBuffer(chunk, want);
        WriteBuffer(chunk, want);
        copied += want;
    }
    return copied;
}

std::int64_t TStream::GetSize() {
    const std::int64_t position = Seek(0, kFromCurrent);
    const std::int64_t size = Seek(0, kFromEnd);
    Seek(position, kFromBeginning);
    return size;
}

std::int32_t THandleStream::Read(std::string& buffer, std::int32_t count) {
    buffer.assign(bufferCount(count), '\0');
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(handle_, buffer.data() + done, buffer.size() - done);
        // A signal can interrupt the call before any byte arrives; that is retried. End of file or
        // another error ends the loop with the bytes gathered so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    return static_cast<std::int32_t>(done);
}

std::int32_t THandleStream::Write(const std::string& buffer, std::int32_t count) {
    // Limited to what the buffer holds: a count of 10 with a 4-byte string writes 4, which
    // WriteBuffer then reports as an error.
    const std::size_t total = std::min(bufferCount(count), buffer.size());
    std::size_t done = 0;
    while (done < total) {
        const ssize_t put = ::write(handle_, buffer.data() + done, total - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return static_cast<std::int32_t>(done);
}

std::int64_t THandleStream::Seek(std::int64_t offset, std::uint16_t origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Must precede the table lookup, since kWhence has entries for 0 to 2 only.
    if (origin > kFromEnd) throw EScriptError("Invalid seek origin");
    const off_t position = ::lseek(handle_, static_cast<off_t>(offset), kWhence[origin]);
    if (position < 0) throw EScriptError(std::string("Seek failed: ") + std::strerror(errno));
    return position;
}

void THandleStream::SetSize(std::int64_t size) {
    if (size < 0 || ::ftruncate(handle_, static_cast<off_t>(size)) != 0)
        throw EScriptError("Stream size cannot be changed");
    // ftruncate leaves the file position alone. After shrinking from 100 to 40 bytes at position
    // 80, the next write would otherwise leave a gap of zeros.
    if (GetPosition() > size) SetPosition(size);
}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : THandleStream(-1) {
    const std::string path = core::resolveFileName(fileName);
    int flags = O_CLOEXEC;
    // Compared as a whole value, because the low two bits of kCreate are 0 and would otherwise
    // select read-only.
    if (mode == kCreate) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
        if ((mode & 3) == 3) throw EScriptError("Invalid file mode");
        flags |= kAccess[mode & 3];
    }
    handle_ = ::open(path.c_str(), flags, 0644);
    if (handle_ < 0) {
        throw EScriptError(std::string(mode == kCreate ? "Cannot create file \"" : "Cannot open file \"") +
                           fileName + "\". " + std::strerror(errno));
    }
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(handle_);
}

}  // namespace kx::script::builtins
