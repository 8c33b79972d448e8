/*
 * Opens a package and delivers its sections. OpenPackage sets the path, file and size, then reads
 * and checks the trailer, and last reads the file table through OpenSectionStream, which needs all
 * of these. Section contents pass through a DecompressionStream started at a checked offset:
 * ReadSection returns them in memory, while extractSection copies them piece by piece into a
 * TemporaryFile that gets its final name only when complete.
 */
#include "package/package.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "package/package_error.h"

namespace kx::package {

namespace {

// Adds the path to messages from decoding and checking code that sees only bytes and offsets.
[[noreturn]] void invalidPackage(const std::string& path, const PackageError& error) {
    throw PackageError(path + ": not a valid package: " + error.what());
}

// Runs while OpenPackage is still filling `package`, whose path, size and trailer must be set by
// now. Each name is searched for among all records before it, so the work grows with the square of
// the count.
std::vector<FileRecord> readFileTable(DecompressionStream& stream, const Package& package) {
    // Record by record, so a damaged count costs no memory beyond what the stream really holds.
    std::vector<FileRecord> table;
    FileRecordBytes bytes;
    const auto count = static_cast<std::size_t>(package.trailer().FileCount);
    for (std::size_t index = 0; index < count; ++index) {
        stream.readExact(bytes.data(), bytes.size());  // its errors name the file already
        try {
            FileRecord record = decodeFileRecord(bytes, index, package.dataSize());
            // Names are looked up without regard to letter case and extracted into one folder, so a
            // second record of a name could never be reached and would overwrite the first.
            if (const FileRecord* first = findFileRecord(table, record.Name)) {
                throw PackageError("file table record " + std::to_string(index + 1) + ": the name \"" +
                                   printableName(record.Name) + "\" is taken by \"" + printableName(first->Name) +
                                   "\" already");
            }
            table.push_back(std::move(record));
        } catch (const PackageError& error) {
            invalidPackage(package.path(), error);
        }
    }
    return table;
}

// Every section is a complete bzip2 stream and so begins with "BZh" and a block-size digit. The
// trailer has no signature of its own; this is what tells a file without a package (whose last bytes
// may pass for a trailer) from a package, before anything is decompressed.
void checkSectionStart(const PackageFile& file, const char* field, std::int32_t offset) {
    char head[4] = {};
    const std::size_t got = file.readAt(static_cast<std::uint64_t>(offset), head, sizeof head);
    // "BZh1" to "BZh9" pass, "BZh0" does not. Fewer than four bytes mean that the section starts
    // right at the end of the file.
    if (got < sizeof head || head[0] != 'B' || head[1] != 'Z' || head[2] != 'h' || head[3] < '1' ||
        head[3] > '9') {
        throw PackageError(std::string(field) + " " + std::to_string(offset) +
                           ": no compressed section starts there");
    }
}

void checkSectionStarts(const PackageFile& file, const PackageTrailer& trailer) {
    // The script is checked unconditionally, so a package cannot do without one. The other offsets
    // are looked at only when the trailer says that their section exists.
    checkSectionStart(file, "ScriptOffset", trailer.ScriptOffset);
    if (trailer.hasScene()) checkSectionStart(file, "SceneOffset", trailer.SceneOffset);
    if (trailer.hasPhysicsLibrary())
        checkSectionStart(file, "PhysicsLibraryOffset", trailer.PhysicsLibraryOffset);
    if (trailer.hasFileTable()) checkSectionStart(file, "FileTableOffset", trailer.FileTableOffset);
}

// Removes the temporary file of an extraction that did not finish.
class TemporaryFile {
  public:
    // The temporary file lies beside the destination and so on the same file system, as link()
    // requires. mkostemp replaces the X characters inside path_, which from then on holds the real
    // name. When this constructor throws, the destructor does not run, and there is no file to
    // remove.
    explicit TemporaryFile(const std::string& destination) : path_(destination + ".XXXXXX") {
        descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            throw PackageError(destination + ": cannot create the file: " + std::strerror(errno));
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Runs after a successful publish too: unlink then drops only the temporary name, and the data
    // stays reachable under the destination.
    ~TemporaryFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        ::unlink(path_.c_str());
    }

    void write(const char* bytes, std::size_t count, const std::string& destination) {
        // write() may take fewer bytes than offered. If it takes 600 of 1000, the next round
        // offers the other 400; an interrupted call is repeated with the same bytes.
        while (count > 0) {
            const ssize_t written = ::write(descriptor_, bytes, count);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw PackageError(destination + ": cannot write: " + std::strerror(errno));
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
    }

    // Links the finished file to `destination` unless a file appeared there meanwhile.
    bool publish(const std::string& destination) {
        // Closed before linking, because some write errors show up only at close and such a file
        // must not get the final name. descriptor_ is reset even on failure, so that the
        // destructor does not close the number again.
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        if (closed != 0) throw PackageError(destination + ": cannot write: " + std::strerror(errno));
        // Unlike rename(), link() never replaces an existing file; it fails with EEXIST.
        if (::link(path_.c_str(), destination.c_str()) == 0) return true;
        if (errno == EEXIST) return false;
        throw PackageError(destination + ": cannot create the file: " + std::strerror(errno));
    }

  private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace

std::optional<PackageTrailer> readTrailer(const PackageFile& file) {
    if (file.size() < kTrailerSize) return std::nullopt;
    std::array<std::uint8_t, kTrailerSize> bytes{};
    // The size check above keeps this subtraction from wrapping.
    file.readAt(file.size() - kTrailerSize, bytes.data(), bytes.size());
    return decodeTrailer(bytes);
}

Package OpenPackage(const std::string& path) {
    Package package;
    package.path_ = path;
    package.file_ = PackageFile::open(path);
    package.fileSize_ = package.file_->size();
    try {
        package.trailer_ = readTrailer(*package.file_).value_or(PackageTrailer{});
        // A file too small for a trailer arrives here as a default trailer. Validation comes
        // before checkSectionStarts, which casts the offsets to unsigned and reads at them.
        validateTrailer(package.trailer_, package.fileSize_);
        checkSectionStarts(*package.file_, package.trailer_);
    } catch (const PackageError& error) {
        invalidPackage(path, error);
    }
    if (package.trailer_.hasFileTable()) {
        DecompressionStream stream =
            package.OpenSectionStream(package.trailer_.FileTableOffset, "file table");
        package.fileTable_ = readFileTable(stream, package);
    }
    return package;
}

// After close() each call opens path_ anew and does not keep the result in file_, so the package
// stays closed between extractions. A relative path_ therefore needs the same working directory as
// in OpenPackage.
std::shared_ptr<const PackageFile> Package::file() const {
    return file_ ? file_ : PackageFile::open(path_);
}

// Must run before an offset is cast to unsigned, where -1 would become an enormous position.
void Package::checkOffset(std::int32_t offset, const std::string& label) const {
    if (!offsetInData(offset, dataSize())) {
        throw PackageError(path_ + ": " + offsetOutsideData(label + " offset", offset, dataSize()));
    }
}

std::string Package::ReadSection(std::int32_t offset, std::int32_t length, std::string label) const {
    // Refused here because the cast to size_t below would turn a negative length into a huge one.
    if (length < 0)
        throw PackageError(path_ + ": " + label + " length " + std::to_string(length) + " is negative");
    DecompressionStream stream = OpenSectionStream(offset, std::move(label));
    return stream.readExact(static_cast<std::size_t>(length));
}

DecompressionStream Package::OpenSectionStream(std::int32_t offset, std::string label) const {
    checkOffset(offset, label);
    DecompressionStream stream(file(), static_cast<std::uint64_t>(offset), dataSize());
    stream.setLabel(std::move(label));
    return stream;
}

bool Package::extractSection(std::int32_t offset, std::int32_t length, const std::string& path,
                             std::string label) const {
    // Saves the decompression when the file is there already; publish deals with one that appears
    // later.
    if (::access(path.c_str(), F_OK) == 0) return false;
    if (length < 0)
        throw PackageError(path_ + ": " + label + " length " + std::to_string(length) + " is negative");
    // Opened before the temporary file, so a bad offset leaves nothing on the disk.
    DecompressionStream stream = OpenSectionStream(offset, std::move(label));
    TemporaryFile output(path);
    std::vector<char> chunk(kCompressedChunkSize);
    auto remaining = static_cast<std::size_t>(length);
    // Holds one chunk in memory whatever the length: with chunks of 100 bytes, a length of 250
    // takes steps of 100, 100 and 50. Length 0 publishes an empty file. If a step throws, the
    // destructor of `output` removes the partial file.
    while (remaining > 0) {
        const std::size_t step = std::min(remaining, chunk.size());
        stream.readExact(chunk.data(), step);
        output.write(chunk.data(), step, path);
        remaining -= step;
    }
    return output.publish(path);
}

}  // namespace kx::package
