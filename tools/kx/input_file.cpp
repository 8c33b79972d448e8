/*
 * Loads a command-line input whole into memory, or throws a ToolError that begins with its escaped
 * path. readInputFile opens first and then examines the open descriptor, so the kind and size it
 * checks belong to the very file it reads. Problems found after the open are kept as text and
 * thrown through refuse only once the descriptor is closed. sameFile compares files by identity,
 * not by spelling.
 */
#include "input_file.h"

#include "package/package_file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx::tool {
namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& problem) {
    throw ToolError(escaped(path) + ": " + problem);
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string readInputFile(const std::string& path, std::string_view what, std::uint64_t limit) {
    // Without blocking, so a pipe nobody writes to cannot hold kx up before it is refused.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) refuse(path, "cannot read the " + std::string(what) + ": " + std::strerror(errno));
    struct stat status {};
    std::string problem;
    if (::fstat(descriptor, &status) != 0) {
        problem = std::string("cannot read its status: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = "is " + kindOf(status.st_mode) + ", not a " + std::string(what) + " file";
    } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
        problem = "has " + std::to_string(status.st_size) + " bytes, more than the " + std::to_string(limit) +
                  " a " + std::string(what) + " may have";
    }
    std::string bytes;
    if (problem.empty()) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        // One read may return fewer bytes than asked, so the loop goes on until the size taken by
        // fstat is reached. Bytes appended to the file after that are not read.
        while (done < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                problem = got < 0 ? std::string("cannot read: ") + std::strerror(errno) : "it shrank while it was read";
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(descriptor);
    if (!problem.empty()) refuse(path, problem);
    return bytes;
}

// A path that stat cannot resolve matches nothing, not even itself, so an output that does not
// exist yet counts as different from every input.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string escaped(std::string_view text) {
    return package::printableName(text);
}

}  // namespace kx::tool
