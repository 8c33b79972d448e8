/*
 * Runs the player in a child process on a copy of an application source and gathers its exit
 * status, log, console output and last frame in memory. playApp empties the running test's folder,
 * fills it, blocks until the child has ended and then reads back what it left. Since the folder is
 * named after the test, a second playApp in the same test erases the files of the first, whose
 * results live on in the returned PlayedApp.
 */
#include "app_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kx::integration {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing log gives no log lines.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// <build>/test-output/integration/<Suite>_<Test>, empty.
fs::path freshFolder() {
    // GoogleTest gives null here when no test is running, so playApp must be called from within a
    // test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path folder = fs::path(KX_BINARY_DIR) / "test-output" / "integration" / name;
    // Leftovers must go first, or a player that dies early would seem to have written the log and
    // frame of an earlier run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Returns the exit code, 128 plus the signal number after a fatal signal (SIGSEGV, 11, gives 139),
// or -1 if the child could not be started or awaited.
int run(std::vector<std::string> argv, const fs::path& errors) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(126);
        // Both streams share one open file and thus one offset; opened twice, they would overwrite
        // each other's text.
        dup2(fd, STDERR_FILENO);
        dup2(fd, STDOUT_FILENO);
        std::vector<char*> raw;
        for (std::string& word : argv)
            raw.push_back(word.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    int status = 0;
    // The test of pid comes first because waitpid(-1) would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

PlayedApp playApp(const std::string& app, int frames, const std::vector<MediaFile>& media) {
    kx::testing::ensureDisplay();
    const fs::path folder = freshFolder();
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "tests" / "integration" / "apps" / (app + ".pas"),
                  folder / (app + ".pas"));
    std::vector<std::string> argv{std::string(KX_BINARY_DIR) + "/bin/kx", "play",
                                  (folder / (app + ".pas")).string()};
    for (const MediaFile& file : media) {
        writeFile(folder / file.name, file.bytes);
        argv.insert(argv.end(), {"--media", (folder / file.name).string()});
    }
    const fs::path shot = folder / "frame.png";
    argv.insert(argv.end(), {"LOG", "--frames", std::to_string(frames), "--screenshot", shot.string(),
                             "--timeout", "30"});
    PlayedApp played;
    played.status = run(argv, folder / "stderr.txt");
    played.log = linesOf(readFile(folder / (app + ".log")));
    played.errors = readFile(folder / "stderr.txt");
    played.frame = kx::testing::readPng(shot.string());
    return played;
}

MediaFile pngFile(const std::string& name, const kx::testing::Image& picture) {
    // The process id keeps test programs running side by side from using the same scratch file.
    const fs::path scratch =
        fs::temp_directory_path() / ("kx-integration-" + std::to_string(getpid()) + ".png");
    kx::testing::writePng(scratch.string(), picture);
    MediaFile file{name, readFile(scratch)};
    fs::remove(scratch);
    return file;
}

kx::testing::Image plainPicture(int size, kx::testing::Rgba colour) {
    kx::testing::Image picture{size, size, {}};
    for (int i = 0; i < size * size; ++i)
        picture.rgba.insert(picture.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    return picture;
}

}  // namespace kx::integration
