/*
 * Puts packaged files on disk under the work folder's path and returns where they are. Paths are
 * joined by plain concatenation, so the separator has to come with folder.path(). A file already
 * present is kept and its path returned just the same.
 */
#include "package/package_extraction.h"

#include <unistd.h>

namespace kx::package {

std::optional<std::string> ExtractPhysicsLibrary(const Package& package, const WorkFolder& folder) {
    const PackageTrailer& trailer = package.trailer();
    if (!trailer.hasPhysicsLibrary()) return std::nullopt;
    std::string path = folder.path() + std::string(kPhysicsLibraryFileName);
    package.extractSection(trailer.PhysicsLibraryOffset, trailer.PhysicsLibraryLength, path,
                           "physics library section");
    return path;
}

std::string ResourceFile(const Package& package, const WorkFolder& folder, std::string_view name,
                         const std::function<void()>& afterExtraction) {
    const FileRecord* record = package.findFile(name);
    if (record == nullptr) return {};
    std::string path = folder.path() + record->Name;
    const bool extracted =
        package.extractSection(record->Offset, record->Length, path, "section of \"" + printableName(record->Name) + "\"");
    // The second test matters because calling an empty std::function throws.
    if (extracted && afterExtraction) afterExtraction();
    return path;
}

void DeleteExtractedFiles(const Package& package, WorkFolder& folder) {
    // Goes by the table, not by what was extracted: for a file never written, unlink merely fails.
    for (const FileRecord& record : package.fileTable())
        ::unlink((folder.path() + record.Name).c_str());
    folder.removeFolder();
}

}  // namespace kx::package
