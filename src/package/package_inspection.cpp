/*
 * Checks a package from end to end and gathers the results in one report. inspectPackage fills in
 * the file size and trailer, opens the package, and has checkSections decompress the sections one
 * after another through checkSection. The report is filled step by step and the first PackageError
 * ends the run, so whatever was stored before it stays available beside the problem text.
 */
#include "package/package_inspection.h"

#include <string_view>

#include "package/package.h"
#include "package/package_error.h"

namespace kx::package {

namespace {

constexpr std::string_view kScriptSignature = "IFPS";

[[noreturn]] void sectionProblem(const Package& package, const SectionReport& section,
                                 const std::string& problem) {
    throw PackageError(package.path() + ": " + section.name + " section at offset " +
                       std::to_string(section.offset) + ": " + problem);
}

// Decompresses the section to its end. With `expectedLength`, its decompressed size must match it.
SectionReport checkSection(const Package& package, std::string name, std::int32_t offset,
                           std::optional<std::uint64_t> expectedLength, std::string* head = nullptr) {
    SectionReport section{std::move(name), offset, 0, 0};
    DecompressionStream stream = package.OpenSectionStream(offset, section.name + " section");
    // The buffer shrinks to what was really read, so a two-byte script leaves a two-character
    // head, which cannot equal the four-character signature.
    if (head != nullptr) {
        head->resize(kScriptSignature.size());
        head->resize(stream.read(head->data(), head->size()));
    }
    // The returned position counts from the start of the section, so bytes already read into head
    // are included.
    section.length = stream.skipToEnd();
    // Only at the end of the stream does this count equal the section's stored size, so it has to
    // follow skipToEnd.
    section.storedBytes = stream.compressedBytesConsumed();
    if (expectedLength && section.length != *expectedLength) {
        sectionProblem(package, section,
                       "decompresses to " + std::to_string(section.length) + " bytes, the package states " +
                           std::to_string(*expectedLength));
    }
    return section;
}

void checkSections(const Package& package, PackageInspection& report) {
    const PackageTrailer& trailer = package.trailer();
    std::string head;
    report.sections.push_back(checkSection(package, "script", trailer.ScriptOffset,
                                           static_cast<std::uint64_t>(trailer.ScriptLength), &head));
    // An empty script passes without a signature: with ScriptLength 0, checkSection has just
    // confirmed that the section decompresses to nothing.
    if (head != kScriptSignature && trailer.ScriptLength > 0) {
        sectionProblem(package, report.sections.back(), "not a compiled script (no \"IFPS\" signature)");
    }
    if (trailer.hasScene()) {
        // The trailer gives the scene's compressed size, so there is no decompressed length to
        // pass, and storedBytes is compared afterwards instead.
        report.sections.push_back(checkSection(package, "scene", trailer.SceneOffset, std::nullopt));
        const SectionReport& scene = report.sections.back();
        if (scene.storedBytes != static_cast<std::uint64_t>(trailer.SceneLength)) {
            sectionProblem(package, scene,
                           "holds " + std::to_string(scene.storedBytes) +
                               " compressed bytes, SceneLength states " +
                               std::to_string(trailer.SceneLength));
        }
    }
    if (trailer.hasPhysicsLibrary()) {
        report.sections.push_back(checkSection(package, "physics library", trailer.PhysicsLibraryOffset,
                                               static_cast<std::uint64_t>(trailer.PhysicsLibraryLength)));
    }
    if (trailer.hasFileTable()) {
        // Three records, for example, must decompress to 3 * 256 = 768 bytes.
        report.sections.push_back(
            checkSection(package, "file table", trailer.FileTableOffset,
                         static_cast<std::uint64_t>(trailer.FileCount) * kFileRecordSize));
    }
    for (const FileRecord& record : package.fileTable()) {
        report.sections.push_back(
            checkSection(package, printableName(record.Name), record.Offset, static_cast<std::uint64_t>(record.Length)));
    }
}

}  // namespace

PackageInspection inspectPackage(const std::string& path) {
    PackageInspection report;
    try {
        const auto file = PackageFile::open(path);
        report.fileSize = file->size();
        report.trailer = readTrailer(*file);
        // The trailer is stored before this call, so it is still reported when OpenPackage throws.
        const Package package = OpenPackage(path);
        report.fileTable = package.fileTable();
        checkSections(package, report);
    } catch (const PackageError& error) {
        report.problem = error.what();
    }
    return report;
}

}  // namespace kx::package
