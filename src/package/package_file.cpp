/*
 * Wraps a read-only descriptor of a regular file. open() closes the descriptor itself when a check
 * fails; once constructed, the object owns it until the destructor. The size is taken once, at
 * opening, and readAt changes no member.
 */
#include "package/package_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "package/package_error.h"

namespace kx::package {

namespace {

[[noreturn]] void systemError(const std::string& path, const char* action) {
    throw PackageError(path + ": cannot " + action + ": " + std::strerror(errno));
}

}  // namespace

std::shared_ptr<const PackageFile> PackageFile::open(const std::string& path) {
    // Without blocking: a pipe is refused below instead of waiting for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) systemError(path, "open");
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // close() may overwrite errno, from which systemError builds its message.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        systemError(path, "read the file status");
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw PackageError(path + ": not a regular file");
    }
    // std::make_shared cannot reach the private constructor.
    return std::shared_ptr<const PackageFile>(
        new PackageFile(path, descriptor, static_cast<std::uint64_t>(status.st_size)));
}

PackageFile::PackageFile(std::string path, int descriptor, std::uint64_t size)
    : path_(std::move(path)), descriptor_(descriptor), size_(size) {}

PackageFile::~PackageFile() {
    ::close(descriptor_);
}

std::size_t PackageFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    // pread may return less than asked, so reading goes on behind the bytes already there. Zero
    // means the end of the file: 4 bytes asked at offset 98 of a 100-byte file give 2.
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            systemError(path_, "read");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace kx::package
