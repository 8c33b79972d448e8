// kx inspect: lists a package (the trailer, its sections and the file table) and checks all of it.
#include <cstdio>
#include <string>
#include <string_view>

#include "command.h"
#include "package/package_inspection.h"

namespace {

using kx::package::PackageInspection;

// Prints the numbers as stored, without judging them. They are signed 32-bit values, so a damaged
// trailer can show negative offsets or lengths here; the verdict comes from run.
void printTrailer(const kx::package::PackageTrailer& trailer) {
    const std::pair<const char*, std::int32_t> fields[] = {
        {"FileTableOffset", trailer.FileTableOffset},
        {"FileCount", trailer.FileCount},
        {"ScriptOffset", trailer.ScriptOffset},
        {"SceneOffset", trailer.SceneOffset},
        {"PhysicsLibraryOffset", trailer.PhysicsLibraryOffset},
        {"ScriptLength", trailer.ScriptLength},
        {"SceneLength", trailer.SceneLength},
        {"PhysicsLibraryLength", trailer.PhysicsLibraryLength},
    };
    std::printf("trailer:\n");
    // The name column is 22 wide, which leaves two spaces after the longest label,
    // PhysicsLibraryOffset with 20 characters.
    for (const auto& [name, value] : fields)
        std::printf("  %-22s %d\n", name, value);
}

// Prints only the parts the inspection filled in: without a trailer, or with an empty section list
// or file table, that heading is left out too. This lets run print the report of a damaged package
// as well.
void printReport(const std::string& path, const PackageInspection& report) {
    std::printf("package: %s (%llu bytes)\n", path.c_str(), static_cast<unsigned long long>(report.fileSize));
    if (report.trailer) printTrailer(*report.trailer);
    if (!report.sections.empty()) {
        std::printf("sections:\n  %-24s %12s %12s %12s\n", "name", "offset", "stored", "length");
        for (const auto& section : report.sections) {
            // The casts make the arguments match %llu whatever integer type the sizes have on this
            // platform; a mismatch would be undefined behaviour.
            std::printf("  %-24s %12d %12llu %12llu\n", section.name.c_str(), section.offset,
                        static_cast<unsigned long long>(section.storedBytes),
                        static_cast<unsigned long long>(section.length));
        }
    }
    if (!report.fileTable.empty()) {
        std::printf("file table:\n  %-24s %12s %12s\n", "Name", "Offset", "Length");
        for (const auto& record : report.fileTable) {
            // The name goes through printableName instead of straight to printf. The string it
            // answers is a temporary that lives until the end of this statement, long enough for
            // c_str().
            std::printf("  %-24s %12d %12d\n", kx::package::printableName(record.Name).c_str(), record.Offset,
                        record.Length);
        }
    }
}

int run(int argc, char** argv) {
    // Takes exactly one argument. A leading dash is read as an option, and there are none, so a
    // file whose name starts with a dash has to be given as ./-name.
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fprintf(stderr, "usage: kx inspect FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    const PackageInspection report = kx::package::inspectPackage(path);
    // The report comes before the verdict, so a damaged package still shows what could be read.
    // The listing goes to stdout and the problem to stderr, which keeps them apart when the output
    // is redirected.
    printReport(path, report);
    if (!report.sound()) {
        std::fprintf(stderr, "kx inspect: %s\n", report.problem.c_str());
        return 1;
    }
    std::printf("the package is sound\n");
    return 0;
}

}  // namespace

KX_COMMAND(inspect, "kx inspect FILE", "list a package and check its trailer, sections and file table", run);
