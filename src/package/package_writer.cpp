/*
 * Assembles the bytes of a package in memory. buildPackage first checks the media names, then
 * passes the sections in file order to a SectionWriter, which compresses them where needed and
 * returns the offsets that go into the trailer and file table. The table follows the media files
 * because its records need their offsets, and the trailer comes last because it needs everyone's.
 * Sizes and offsets are held to the signed 32-bit range on the way.
 */
#include "package/package_writer.h"

#include <bzlib.h>

#include <limits>

#include "package/package_error.h"
#include "package/package_file_table.h"
#include "package/package_trailer.h"

namespace kx::package {

namespace {

constexpr std::uint64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// Narrows a size or offset to the signed type of the trailer fields, throwing above 2,147,483,647
// instead of letting the value wrap to a negative one.
std::int32_t field(std::uint64_t value, const char* what) {
    if (value > kMaxField) {
        throw PackageError(std::string("the package is too large: ") + what + " " + std::to_string(value) +
                           " does not fit a 32-bit field");
    }
    return static_cast<std::int32_t>(value);
}

// Appends sections to the package and hands out their absolute offsets.
class SectionWriter {
  public:
    explicit SectionWriter(std::uint64_t imageSize) : imageSize_(imageSize) {}

    std::int32_t append(std::string_view bytes, const char* what) {
        // Checks the uncompressed size before any work is done; buildPackage relies on this when
        // it later casts the same size without a check.
        field(bytes.size(), what);
        return appendStored(compressSection(bytes), what);
    }

    // A section that is one compressed stream already.
    std::int32_t appendStored(std::string_view stored, const char* what) {
        // Taken before the bytes are added, so it is where the section starts. With an image of
        // 1,000 bytes and a first section of 300 stored bytes, the offsets are 1000 and 1300.
        const std::int32_t offset = field(imageSize_ + package_.size(), "offset");
        field(stored.size(), what);
        package_ += stored;
        lastStoredSize_ = stored.size();
        return offset;
    }

    // Refers to the latest section only, so it must be read before the next append.
    std::uint64_t lastStoredSize() const { return lastStoredSize_; }

    std::string finish(const PackageTrailer& trailer) {
        const auto bytes = encodeTrailer(trailer);
        package_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Gives the buffer away, so this has to be the last call on the writer.
        return std::move(package_);
    }

  private:
    std::uint64_t imageSize_;
    std::uint64_t lastStoredSize_ = 0;
    std::string package_;
};

std::string encodeTable(const std::vector<FileRecord>& table) {
    std::string bytes;
    for (const FileRecord& record : table) {
        const FileRecordBytes encoded = encodeFileRecord(record);
        bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    return bytes;
}

void checkMediaNames(const std::vector<PackageMedia>& media) {
    std::vector<FileRecord> seen;
    for (const PackageMedia& file : media) {
        // Using the table's own lookup means that names clash here exactly when a search could not
        // tell them apart, such as "Logo.png" and "logo.PNG".
        if (findFileRecord(seen, file.name) != nullptr) {
            throw PackageError("media name \"" + file.name + "\" is given twice (letter case is ignored)");
        }
        if (const std::string problem = fileNameProblem(file.name); !problem.empty()) {
            throw PackageError("media name \"" + file.name + "\" cannot be packaged: " + problem);
        }
        seen.push_back({file.name, 0, 0});
    }
    if (media.size() > static_cast<std::size_t>(kMaxFileCount)) {
        throw PackageError("a package holds at most " + std::to_string(kMaxFileCount) + " media files");
    }
}

}  // namespace

std::string compressSection(std::string_view bytes) {
    // This limit also keeps the unsigned int casts below exact: the largest input needs a buffer
    // of about 2.17 billion bytes, still under 2^32.
    field(bytes.size(), "section length");
    // The documented worst case of bzip2: 1% larger plus 600 bytes.
    std::string compressed(bytes.size() + bytes.size() / 100 + 600, '\0');
    // Holds the buffer's capacity going in and the real compressed size coming out, to which the
    // string is then cut.
    auto compressedSize = static_cast<unsigned int>(compressed.size());
    const int result =
        BZ2_bzBuffToBuffCompress(compressed.data(), &compressedSize, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned int>(bytes.size()), 9, 0, 0);
    if (result != BZ_OK) throw PackageError("bzip2 compression failed (code " + std::to_string(result) + ")");
    compressed.resize(compressedSize);
    return compressed;
}

std::string buildPackage(const PackageContents& contents, std::uint64_t imageSize) {
    checkMediaNames(contents.media);
    SectionWriter writer(imageSize);
    PackageTrailer trailer;

    trailer.ScriptOffset = writer.append(contents.script, "script length");
    trailer.ScriptLength = static_cast<std::int32_t>(contents.script.size());
    // A ready-made scene file takes precedence when both forms are set.
    if (contents.sceneFile) {
        trailer.SceneOffset = writer.appendStored(*contents.sceneFile, "scene file length");
        trailer.SceneLength = field(writer.lastStoredSize(), "stored scene length");
    } else if (contents.scene) {
        // Even empty content compresses to a non-empty stream, so SceneLength is above zero and
        // the scene counts as present.
        trailer.SceneOffset = writer.append(*contents.scene, "scene length");
        trailer.SceneLength = field(writer.lastStoredSize(), "stored scene length");
    }
    // A length of 0 in the trailer means no library, so an empty one is left out rather than
    // stored as a section that could not be recognised.
    if (contents.physicsLibrary && !contents.physicsLibrary->empty()) {
        trailer.PhysicsLibraryOffset = writer.append(*contents.physicsLibrary, "physics library length");
        trailer.PhysicsLibraryLength = static_cast<std::int32_t>(contents.physicsLibrary->size());
    }
    std::vector<FileRecord> table;
    for (const PackageMedia& file : contents.media) {
        const std::int32_t offset = writer.append(file.bytes, "media file length");
        table.push_back({file.name, offset, static_cast<std::int32_t>(file.bytes.size())});
    }
    // Without media, the table's offset and count keep their zero defaults, which readers take as
    // no table.
    if (!table.empty()) {
        trailer.FileTableOffset = writer.append(encodeTable(table), "file table length");
        trailer.FileCount = static_cast<std::int32_t>(table.size());
    }
    return writer.finish(trailer);
}

}  // namespace kx::package
