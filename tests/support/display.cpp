// Starts and stops the private Xvfb behind ensureDisplay().
#include "support/display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kx::testing {
namespace {

// Limits a single poll in readDisplayNumber(), so the wait starts afresh for each byte and after
// an interrupted call.
constexpr int kStartTimeoutMs = 15000;
constexpr const char* kScreen = "1280x1024x24";

// Outcome of the one attempt per process: once tried is set, either name is filled or error says
// why not. serverPid is positive only while this process has a server of its own to stop.
struct DisplayState {
    bool tried = false;
    pid_t serverPid = -1;
    std::string name;
    std::string error;

    ~DisplayState() { stopServer(); }

    void stopServer() {
        // A pid of zero or below must not reach kill(), which would signal a whole group of
        // processes. Resetting it to -1 below makes a second call harmless.
        if (serverPid <= 0) return;
        kill(serverPid, SIGTERM);
        waitpid(serverPid, nullptr, 0);
        serverPid = -1;
    }
};

// The function-local static is destroyed at normal process exit, and its destructor stops the
// server.
DisplayState& state() {
    static DisplayState instance;
    return instance;
}

// Runs in the forked child and either becomes the server or exits. The write end of the pipe stays
// open across the exec, so its number is still valid for -displayfd.
[[noreturn]] void execServer(int writeFd) {
    // The server must not outlive a test process that crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    std::string fd = std::to_string(writeFd);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", kScreen, "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only when the exec failed. _exit skips the static destructors and buffers copied
    // from the test process, and the closing pipe tells the parent.
    _exit(127);
}

// Reads the display number the server writes to the pipe once it accepts connections.
std::string readDisplayNumber(int readFd, std::string& error) {
    std::string digits;
    pollfd waiting{readFd, POLLIN, 0};
    while (true) {
        int ready = poll(&waiting, 1, kStartTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            error = "Xvfb did not report a display within the time limit";
            return {};
        }
        char c = 0;
        ssize_t got = read(readFd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // End of file, a read error or the newline ends the number, so "99\n" gives "99"; with no
        // digits it counts as a failed start.
        if (got <= 0 || c == '\n') break;
        digits.push_back(c);
    }
    if (digits.empty()) error = "Xvfb exited without reporting a display (is it installed?)";
    return digits;
}

void startServer(DisplayState& s) {
    int fds[2];
    if (pipe(fds) != 0) {
        s.error = std::string("pipe failed: ") + std::strerror(errno);
        return;
    }
    pid_t pid = fork();
    if (pid < 0) {
        s.error = std::string("fork failed: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        execServer(fds[1]);
    }
    // While the parent held the write end, a server that died would never show as end of file, and
    // the read would last until the timeout.
    close(fds[1]);
    // Stored before the wait so that stopServer() can end and reap the child when no number
    // arrives.
    s.serverPid = pid;
    std::string number = readDisplayNumber(fds[0], s.error);
    close(fds[0]);
    if (number.empty()) {
        s.stopServer();
        return;
    }
    s.name = ":" + number;
    setenv("DISPLAY", s.name.c_str(), 1);
}

}  // namespace

const std::string& ensureDisplay() {
    DisplayState& s = state();
    if (s.tried) return s.name;
    // Set before the attempt, so a failed start is not repeated: later tests get the empty name
    // and the same error at once.
    s.tried = true;
    const char* existing = std::getenv("DISPLAY");
    if (existing != nullptr && *existing != '\0') {
        s.name = existing;
        return s.name;
    }
    startServer(s);
    return s.name;
}

const std::string& displayError() {
    return state().error;
}

}  // namespace kx::testing
