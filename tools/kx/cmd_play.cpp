// kx play: the development loop in one step. Compiles the script (errors as file:line:col), packs
// it with the scene and media files into a package in a scratch folder and runs the kxplayer that
// sits beside this kx on it, with the player options given; the scratch folder goes afterwards.
// With LOG the player's log is copied beside the source. The exit code is the player's, or 2 when
// the script does not compile (1 for files that cannot be packed).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "compiler/compiler.h"
#include "input_file.h"
#include "package/package_error.h"
#include "package/package_file_table.h"
#include "package/package_writer.h"
#include "player_names.h"
#include "scene_check.h"
#include "script/bridge/registry.h"

// POSIX leaves this declaration to the program. runPlayer hands it to posix_spawn so that the
// player gets the same environment as kx.
extern char** environ;

namespace {

using kx::tool::escaped;
using kx::tool::ToolError;

constexpr std::string_view kUsage =
    "kx play GAME.pas [--scene FILE] [--media FILE]... [LOG] [--frames N] [--screenshot FILE.png] "
    "[--timeout SECONDS]";

// LOG is kept twice: as a word in player, so that kxplayer sees it, and as the log flag, which
// tells play to fetch the log afterwards.
struct PlayOptions {
    std::string source;
    std::optional<std::string> scene;
    std::vector<std::string> media;
    std::vector<std::string> player;  // passed on to kxplayer as they are
    bool log = false;
};

bool isLogWord(std::string_view word) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, L (0x4C) into l (0x6C), so
    // LOG, Log and log all match. The size test comes first and guards the three index reads.
    return word.size() == 3 && (word[0] | 0x20) == 'l' && (word[1] | 0x20) == 'o' && (word[2] | 0x20) == 'g';
}

std::optional<PlayOptions> parseOptions(int argc, char** argv) {
    PlayOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Both groups need a value, but --scene and --media are used here while the others are
        // only passed on. Their values aren't checked here; that is left to the player.
        const bool ownValue = arg == "--scene" || arg == "--media";
        const bool playerValue = arg == "--frames" || arg == "--screenshot" || arg == "--timeout";
        if (ownValue || playerValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kx play: %s needs a value\n", argv[i]);
                return std::nullopt;
            }
            const std::string value = argv[++i];
            if (arg == "--scene") options.scene = value;
            if (arg == "--media") options.media.push_back(value);
            if (playerValue) options.player.insert(options.player.end(), {std::string(arg), value});
        } else if (isLogWord(arg)) {
            options.log = true;
            options.player.emplace_back(arg);
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "kx play: unknown option %s\nusage: %.*s\n", escaped(arg).c_str(),
                         static_cast<int>(kUsage.size()), kUsage.data());
            return std::nullopt;
        } else if (options.source.empty()) {
            options.source = arg;
        } else {
            std::fprintf(stderr, "kx play: more than one script (%s)\n", escaped(arg).c_str());
            return std::nullopt;
        }
    }
    if (options.source.empty()) {
        std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
        return std::nullopt;
    }
    return options;
}

// The script's compiled bytes; nothing (after the compiler's messages) when it does not compile.
std::optional<std::string> compiledScript(const std::string& path) {
    std::string text = kx::tool::readInputFile(path, "script", kx::tool::kMaxScriptBytes);
    // A file with the compiled signature is used as it is, so no compiler or registry is needed
    // for it.
    if (text.starts_with("IFPS")) return text;
    kx::script::Registry registry;
    kx::tool::registerPlayerNames(registry);
    kx::compiler::CompileResult result = kx::compiler::compile(text, path, registry);
    // Printed before the result is tested, so messages that come with a successful compile are
    // shown too.
    std::fputs(result.messages.c_str(), stderr);
    if (!result.bytes) return std::nullopt;
    return std::string(result.bytes->begin(), result.bytes->end());
}

// The script is moved in, so the caller gives up its copy. Each media file is stored under its
// bare file name, and a name the file table can't hold stops the run before that file is read.
kx::package::PackageContents contentsOf(const PlayOptions& options, std::string script) {
    kx::package::PackageContents contents;
    contents.script = std::move(script);
    if (options.scene) {
        contents.sceneFile = kx::tool::readInputFile(*options.scene, "scene", kx::tool::kMaxPackagedFileBytes);
        kx::tool::checkStoredSceneFile(*options.scene);
    }
    for (const std::string& path : options.media) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (const std::string problem = kx::package::fileNameProblem(name); !problem.empty())
            throw ToolError(escaped(path) + ": cannot be packaged: " + problem);
        contents.media.push_back({name, kx::tool::readInputFile(path, "media file", kx::tool::kMaxPackagedFileBytes)});
    }
    return contents;
}

// A scratch folder that goes with everything in it.
class ScratchFolder {
  public:
    // mkdtemp writes the real name into path_. If it fails, the constructor throws and the
    // destructor never runs, so nothing is removed under the unfilled name.
    ScratchFolder() : path_((std::filesystem::temp_directory_path() / "kx-play-XXXXXX").string()) {
        if (::mkdtemp(path_.data()) == nullptr)
            throw ToolError("cannot create a scratch folder: " + std::string(std::strerror(errno)));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // An exception leaving a destructor would end the program, so a failed removal is ignored
        // through the error_code form.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would make two objects own one folder, and the first to go would delete it under the
    // other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Answers the path only; whether a player exists there shows when runPlayer starts it.
std::string playerBesideKx() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw ToolError("cannot locate the kx executable: " + error.message());
    return (self.parent_path() / "kxplayer").string();
}

// Runs the player and answers its exit code (128 + the signal when a signal ended it).
int runPlayer(const std::string& player, const std::vector<std::string>& arguments) {
    // argv points into these strings, so the list must be complete before the pointers are taken:
    // a later insert could move the strings and leave the pointers dangling.
    std::vector<std::string> words{player};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno. It takes the path as given
    // and doesn't search PATH.
    if (const int error = ::posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
        throw ToolError(escaped(player) + ": cannot start the player: " + std::strerror(error));
    int status = 0;
    // A signal can interrupt the wait while the player still runs, so only that case is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A player ended by signal 11 gives 128 + 11 = 139, the way a shell reports it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int play(const PlayOptions& options) {
    const std::optional<std::string> script = compiledScript(options.source);
    if (!script) return kx::tool::kExitCompileError;
    const kx::package::PackageContents contents = contentsOf(options, *script);
    const std::string player = playerBesideKx();
    // Created only after the script, the other inputs and the player path are settled, so a
    // failure there makes no folder. It lives to the end of this function, past the player's run
    // and the copying of the log.
    ScratchFolder scratch;
    // "games/pong.pas" gives "pong", so the package is pong.kxp in the scratch folder and the log
    // is looked for as pong.log beside it.
    const std::string base = std::filesystem::path(options.source).stem().string();
    const std::string package = scratch.path() + "/" + base + ".kxp";
    // The offset is 0 because no player image stands before this package. The stream is a
    // temporary that closes at the end of the statement, so the buffered bytes are written out
    // before the player opens the file.
    std::ofstream(package, std::ios::binary) << kx::package::buildPackage(contents, 0);
    std::vector<std::string> arguments{"--package", package};
    arguments.insert(arguments.end(), options.player.begin(), options.player.end());
    const int status = runPlayer(player, arguments);
    if (options.log) {
        // The log lies beside the package; it is worth more beside the source.
        const auto log = std::filesystem::path(options.source).replace_filename(base + ".log");
        std::error_code error;
        // Has to happen before the return, when the scratch folder and the log in it are removed.
        // A log from an earlier run is overwritten.
        std::filesystem::copy_file(scratch.path() + "/" + base + ".log", log,
                                   std::filesystem::copy_options::overwrite_existing, error);
        // A log that can't be copied is only reported; the exit code stays the player's.
        if (error) std::fprintf(stderr, "kx play: the log cannot be kept as %s: %s\n", log.c_str(), error.message().c_str());
    }
    return status;
}

int run(int argc, char** argv) {
    const std::optional<PlayOptions> options = parseOptions(argc, argv);
    if (!options) return 2;
    try {
        // An exception from play unwinds through its ScratchFolder, so the folder is removed by
        // the time the message is printed.
        return play(*options);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "kx play: %s\n", error.what());
        return 1;
    } catch (const kx::package::PackageError& error) {
        std::fprintf(stderr, "kx play: %s\n", error.what());
        return 1;
    }
}

}  // namespace

KX_COMMAND(play, kUsage, "compile, pack and run a script in the player in one step", run);
