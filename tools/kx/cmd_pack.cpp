// kx pack: a player executable with an appended package, or the package alone. The script may be
// a compiled file or Pascal source, which is compiled on the way.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "input_file.h"
#include "package/package_error.h"
#include "package/package_file_table.h"
#include "package/package_writer.h"
#include "scene_check.h"

namespace kx::tool {
// Declared here so that compileSource can look up another command by name while running. This file
// then needs no direct reference to the compile command, and a kx without it still packs compiled
// scripts.
std::vector<Command>& commandTable();
}

namespace {

using kx::package::PackageError;

constexpr std::string_view kUsage =
    "kx pack --script FILE [--scene FILE] [--media FILE]... [--physics-library FILE] "
    "[--player FILE | --package-only] -o OUT";
// The first four bytes of a compiled script; compiledScript treats a file that starts with
// anything else as Pascal source.
constexpr std::string_view kCompiledSignature = "IFPS";

// An empty script or output means the option was not given, and parseOptions refuses both. With
// neither player nor packageOnly set, playerImage looks for the player beside kx.
struct PackOptions {
    std::string script;
    std::optional<std::string> scene;
    std::optional<std::string> physicsLibrary;
    std::vector<std::string> media;
    std::optional<std::string> player;
    bool packageOnly = false;
    std::string output;
};

// The script did not compile; the compiler has printed why.
struct CompileFailed {};

// The default limit suits the scene, the media, the physics library and the player; the script
// callers pass the script limit instead.
std::string readWholeFile(const std::string& path, std::string_view what,
                          std::uint64_t limit = kx::tool::kMaxPackagedFileBytes) {
    return kx::tool::readInputFile(path, what, limit);
}

// Parses the options; answers nothing (after a message) when they are unusable.
std::optional<PackOptions> parseOptions(int argc, char** argv) {
    PackOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i only when there is a next argument. On failure i still points at the option,
        // which is why the message below can print argv[i] as the option's name.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* given = nullptr;
        // The one option without a value has to leave the loop here, since the code below takes a
        // file name for every option it knows.
        if (arg == "--package-only") {
            options.packageOnly = true;
            continue;
        }
        if (arg == "--script" || arg == "--scene" || arg == "--media" || arg == "--physics-library" ||
            arg == "--player" || arg == "-o") {
            given = value();
            if (given == nullptr) {
                std::fprintf(stderr, "kx pack: %s needs a file name\n", argv[i]);
                return std::nullopt;
            }
        } else {
            std::fprintf(stderr, "kx pack: unknown option '%s'\nusage: %.*s\n", argv[i],
                         static_cast<int>(kUsage.size()), kUsage.data());
            return std::nullopt;
        }
        // arg still views the option, though i has moved on to its value. A repeated option
        // replaces the earlier value, except --media, which collects them in the order given.
        if (arg == "--script") options.script = given;
        if (arg == "--scene") options.scene = given;
        if (arg == "--media") options.media.emplace_back(given);
        if (arg == "--physics-library") options.physicsLibrary = given;
        if (arg == "--player") options.player = given;
        if (arg == "-o") options.output = given;
    }
    if (options.script.empty() || options.output.empty()) {
        std::fprintf(stderr, "kx pack: --script and -o are required\nusage: %.*s\n",
                     static_cast<int>(kUsage.size()), kUsage.data());
        return std::nullopt;
    }
    if (options.packageOnly && options.player) {
        std::fprintf(stderr, "kx pack: --player and --package-only exclude each other\n");
        return std::nullopt;
    }
    return options;
}

// Pascal source goes through `kx compile`, in this process, into a private scratch folder; the
// compiler prints its own diagnostics.
std::string compileSource(const std::string& path) {
    const auto& commands = kx::tool::commandTable();
    const auto compile = std::find_if(commands.begin(), commands.end(), [](const kx::tool::Command& command) {
        return command.name == "compile";
    });
    if (compile == commands.end()) {
        throw PackageError(path +
                           ": not a compiled script, and this kx has no compiler; pass a compiled file");
    }
    // mkdtemp replaces the six X characters in place and creates the folder with access for its
    // owner only, so the string must be writable and holds the real path afterwards.
    std::string scratch = (std::filesystem::temp_directory_path() / "kx-pack-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        throw PackageError("cannot create a scratch folder for compiling: " +
                           std::string(std::strerror(errno)));
    }
    const std::string compiled = scratch + "/script.kxs";
    // run takes char**, so the words need writable storage that lives through the call. The first
    // word is the command name, which the commands skip by starting at index 1; the closing null
    // is not part of the count of 4.
    std::string arguments[] = {"compile", path, "-o", compiled};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(),
                    nullptr};
    const int status = compile->run(4, argv);
    std::string bytes;
    // The compiled bytes have to be read before the folder is removed, and the status is acted on
    // only after that, so a script that doesn't compile leaves no folder behind.
    if (status == 0) bytes = readWholeFile(compiled, "compiled script", kx::tool::kMaxScriptBytes);
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, so it can't replace the
    // result of the compile.
    std::filesystem::remove_all(scratch, ignored);
    if (status != 0) throw CompileFailed{};
    return bytes;
}

// Reads the file to look at its signature. Source bytes are then dropped: the compile command gets
// the path and reads the file itself.
std::string compiledScript(const std::string& path) {
    std::string bytes = readWholeFile(path, "script", kx::tool::kMaxScriptBytes);
    if (std::string_view(bytes).starts_with(kCompiledSignature)) return bytes;
    return compileSource(path);
}

// The player image: --player, else the kxplayer that sits beside this kx.
std::string playerImage(const PackOptions& options) {
    // An empty image makes the package start at offset 0, and writeOutput then writes the package
    // alone.
    if (options.packageOnly) return {};
    if (options.player) return readWholeFile(*options.player, "player");
    std::error_code error;
    // On Linux this link names the running executable, so the player is found whatever the current
    // folder is and however kx was started.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw PackageError("cannot locate the kx executable: " + error.message() + "; use --player FILE");
    return readWholeFile((self.parent_path() / "kxplayer").string(), "player");
}

// Loads every input into memory before anything is written. Each unusable input ends the work with
// an exception, so run never reaches writeOutput with partial contents.
kx::package::PackageContents gatherContents(const PackOptions& options) {
    kx::package::PackageContents contents;
    contents.script = compiledScript(options.script);
    if (options.scene) {
        // The scene file is the scene section already: stored as it is, once the loader accepts it.
        contents.sceneFile = readWholeFile(*options.scene, "scene");
        kx::tool::checkStoredSceneFile(*options.scene);
    }
    if (options.physicsLibrary) contents.physicsLibrary = readWholeFile(*options.physicsLibrary, "physics library");
    for (const std::string& path : options.media) {
        // The table keeps the file name only; the player finds media by that name.
        const std::string name = std::filesystem::path(path).filename().string();
        // The name is checked before the file is read. For "art/logo.png" the name checked and
        // stored is "logo.png".
        if (const std::string problem = kx::package::fileNameProblem(name); !problem.empty()) {
            throw PackageError(path + ": cannot be packaged: " + problem);
        }
        contents.media.push_back({name, readWholeFile(path, "media file")});
    }
    return contents;
}

// 0, or the errno of the write that failed.
int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with the
        // remaining 6. A call interrupted by a signal before writing anything is simply repeated.
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 sets no errno, so EIO stands in for it; otherwise the loop could spin
        // forever or a failure could be reported as 0.
        if (count <= 0) return count < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// Writes beside the destination and renames, so OUT is never left half written and a player being
// packed into its own path is read before it is replaced.
void writeOutput(const std::string& path, const std::string& image, const std::string& package,
                 bool executable) {
    // The temporary file lies in the same folder as OUT because rename can't move a file to
    // another file system.
    std::string temporary = path + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) throw PackageError(path + ": cannot create: " + std::strerror(errno));
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file created by another thread in between would get the wrong mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file with mode 0600, so the usual permissions have to be set by hand.
    // With a umask of 022 a player gets 0755 and a bare package 0644.
    int error = ::fchmod(descriptor, (executable ? 0777 : 0666) & ~mask) == 0 ? 0 : errno;
    // The image must come first, as the package was built for the offset image.size(). From here
    // each step runs only while error is 0, so the first failure is the one reported.
    if (error == 0) error = writeAll(descriptor, image);
    if (error == 0) error = writeAll(descriptor, package);
    // close can report a write error that came late, so it counts as a failure, but it must not
    // hide an earlier one.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    // The rename is the last step and replaces OUT in one go. After a failure in any step the
    // temporary file is removed and the old OUT is still in place.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw PackageError(path + ": cannot write: " + std::strerror(error));
    }
}

// The output may replace the player it is packed from, never the script, scene or a media file.
void checkOutput(const PackOptions& options) {
    // The player is left out of this list on purpose, as packing a player into its own path is
    // allowed.
    std::vector<std::string> inputs = options.media;
    inputs.push_back(options.script);
    if (options.scene) inputs.push_back(*options.scene);
    if (options.physicsLibrary) inputs.push_back(*options.physicsLibrary);
    for (const std::string& input : inputs) {
        // Equal text is caught directly; sameFile is asked about paths that are spelled
        // differently.
        if (input == options.output || kx::tool::sameFile(input, options.output))
            throw kx::tool::ToolError(kx::tool::escaped(options.output) + ": the output would overwrite an input");
    }
}

int run(int argc, char** argv) {
    const std::optional<PackOptions> options = parseOptions(argc, argv);
    if (!options) return 2;
    try {
        // Runs before any input is read or compiled, so a wrong -o is reported at once.
        checkOutput(*options);
        const kx::package::PackageContents contents = gatherContents(*options);
        const std::string image = playerImage(*options);
        // The package follows the player image in the output, so buildPackage is given the image
        // size as the place where the package starts.
        const std::string package = kx::package::buildPackage(contents, image.size());
        writeOutput(options->output, image, package, !options->packageOnly);
    } catch (const CompileFailed&) {
        // No message here, because the compiler has printed its own; the exit code alone tells
        // this case from the other failures, which answer 1.
        return kx::tool::kExitCompileError;
    } catch (const kx::tool::ToolError& error) {
        std::fprintf(stderr, "kx pack: %s\n", error.what());
        return 1;
    } catch (const PackageError& error) {
        std::fprintf(stderr, "kx pack: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

KX_COMMAND(pack, kUsage, "a player with the script, scene and media files appended, or the package alone",
           run);
