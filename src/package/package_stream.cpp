/*
 * Turns one bzip2 section of a file into bytes that callers can read in pieces of any size.
 * Compressed chunks go from the file into input_, libbz2 expands them into output_, and read
 * copies from there, running another step only when output_ is drained. The range from
 * outputStart_ to outputEnd_ marks what is still unread, and ended_ records that libbz2 has seen
 * the end of the stream. The totals kept by libbz2 serve as the only byte counters for position
 * and progress.
 */
#include "package/package_stream.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

#include "package/package_error.h"

namespace kx::package {

namespace {

constexpr std::size_t kOutputBufferSize = 65536;

// libbz2 keeps its 64-bit totals as two 32-bit halves: high 1 and low 5 give 4,294,967,301.
std::uint64_t combine(unsigned int low, unsigned int high) {
    return std::uint64_t{high} << 32 | low;
}

}  // namespace

struct DecompressionStream::Decompressor {
    bz_stream bz{};
    bool initialised = false;

    ~Decompressor() {
        // Only a state that BZ2_bzDecompressInit accepted may be ended, hence the flag.
        if (initialised) BZ2_bzDecompressEnd(&bz);
    }
};

DecompressionStream::DecompressionStream(std::shared_ptr<const PackageFile> file, std::uint64_t offset,
                                         std::uint64_t limit)
    : file_(std::move(file)),
      offset_(offset),
      limit_(limit),
      decompressor_(std::make_unique<Decompressor>()),
      input_(kCompressedChunkSize),
      output_(kOutputBufferSize) {
    decompressor_->initialised = BZ2_bzDecompressInit(&decompressor_->bz, 0, 0) == BZ_OK;
    if (!decompressor_->initialised) fail("the decompressor cannot be initialised");
}

// Moving in mid-stream works because the libbz2 state stays at its heap address and a moved vector
// keeps its buffer, so next_in still points into input_.
DecompressionStream::DecompressionStream(DecompressionStream&&) noexcept = default;
DecompressionStream& DecompressionStream::operator=(DecompressionStream&&) noexcept = default;

DecompressionStream::~DecompressionStream() = default;

void DecompressionStream::fail(const std::string& problem) const {
    throw PackageError(file_->path() + ": " + label_ + " at offset " + std::to_string(offset_) + ": " +
                       problem);
}

void DecompressionStream::failShort(std::uint64_t start, std::size_t got, std::size_t wanted) const {
    fail("decompresses to " + std::to_string(start + got) + " bytes, " + std::to_string(start + wanted) +
         " expected");
}

void DecompressionStream::fillInput() {
    const std::uint64_t position = offset_ + inputFed_;
    // The comparison keeps the unsigned subtraction from wrapping. With offset 100 and limit
    // 70,000, the first chunk takes 65,536 bytes and the second the remaining 4,364.
    const std::uint64_t available = position < limit_ ? limit_ - position : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), available));
    const std::size_t got = wanted > 0 ? file_->readAt(position, input_.data(), wanted) : 0;
    // Input is requested only while the stream has not ended, so finding none means that its end
    // is missing.
    if (got == 0) fail("the compressed data is truncated");
    inputFed_ += got;
    decompressor_->bz.next_in = input_.data();
    decompressor_->bz.avail_in = static_cast<unsigned int>(got);
}

void DecompressionStream::decompressStep() {
    // Refilling overwrites input_, so it has to wait until libbz2 has used up the previous chunk.
    if (decompressor_->bz.avail_in == 0) fillInput();
    // Each step reuses output_ from its start, so callers must have read the buffered bytes or be
    // willing to lose them.
    decompressor_->bz.next_out = output_.data();
    decompressor_->bz.avail_out = static_cast<unsigned int>(output_.size());
    const int result = BZ2_bzDecompress(&decompressor_->bz);
    outputStart_ = 0;
    outputEnd_ = output_.size() - decompressor_->bz.avail_out;
    switch (result) {
        case BZ_OK:
            break;
        case BZ_STREAM_END:
            // After this, no further step may run: libbz2 accepts no more calls on a finished
            // stream.
            ended_ = true;
            break;
        case BZ_DATA_ERROR_MAGIC:
            fail("not bzip2 data");
        case BZ_MEM_ERROR:
            fail("out of memory while decompressing");
        default:
            fail("the compressed data is corrupt");
    }
    // The callback runs once the buffer range and ended_ are up to date, so it sees a consistent
    // stream; a step that fails does not reach it.
    if (progress_) progress_(*this);
}

std::size_t DecompressionStream::read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // A step may consume input without producing output, so the loop comes back to this test
        // rather than assuming there are bytes to copy.
        if (outputStart_ == outputEnd_) {
            if (ended_) break;
            decompressStep();
            continue;
        }
        const std::size_t take = std::min(count - done, outputEnd_ - outputStart_);
        std::memcpy(out + done, output_.data() + outputStart_, take);
        outputStart_ += take;
        done += take;
    }
    return done;
}

void DecompressionStream::readExact(void* buffer, std::size_t count) {
    const std::uint64_t start = position();
    const std::size_t got = read(buffer, count);
    if (got < count) failShort(start, got, count);
}

std::string DecompressionStream::readExact(std::size_t count) {
    // Grow with the data actually decompressed, so a huge stated length in a damaged package costs
    // no more memory than the section really holds.
    const std::uint64_t start = position();
    std::string bytes;
    while (bytes.size() < count) {
        const std::size_t have = bytes.size();
        // For a count of 200,000 the string grows to 65,536, then 131,072, then 200,000 bytes.
        const std::size_t grown = std::min(count, std::max<std::size_t>(kOutputBufferSize, 2 * have));
        bytes.resize(grown);
        const std::size_t got = read(bytes.data() + have, grown - have);
        if (got < grown - have) failShort(start, have + got, count);
    }
    return bytes;
}

std::uint64_t DecompressionStream::skipToEnd() {
    while (!ended_)
        decompressStep();
    // Discards what the last step left in the buffer, so position equals the full decompressed
    // length.
    outputStart_ = outputEnd_;
    return position();
}

void DecompressionStream::write(const void*, std::size_t) {
    throw PackageError("Invalid stream operation");
}

std::uint64_t DecompressionStream::position() const {
    // With 65,536 bytes produced and 65,436 still buffered, the caller has received 100.
    return bytesDecompressed() - (outputEnd_ - outputStart_);
}

std::uint64_t DecompressionStream::bytesDecompressed() const {
    return combine(decompressor_->bz.total_out_lo32, decompressor_->bz.total_out_hi32);
}

std::uint64_t DecompressionStream::compressedBytesConsumed() const {
    // Bytes fed to libbz2 but not used are left out, so a chunk that reaches into the next section
    // does not inflate the size.
    return combine(decompressor_->bz.total_in_lo32, decompressor_->bz.total_in_hi32);
}

bool DecompressionStream::atEnd() const {
    return ended_ && outputStart_ == outputEnd_;
}

}  // namespace kx::package
