#include "package/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kx::package {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw WorkFolderError("work folder " + path + " is not used: " + reason);
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Opens `path` as a folder that only we can reach, creating it first when `create` is set. Checking
// the open descriptor rather than the name leaves no gap between check and use.
int openPrivateFolder(const std::string& path, bool create) {
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        refuse(path, std::string("cannot create it: ") + std::strerror(errno));
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const std::string reason = std::string("cannot open it: ") + std::strerror(errno);
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) refuse(path, "it is a symbolic link");
        if (::lstat(path.c_str(), &link) == 0 && !S_ISDIR(link.st_mode)) refuse(path, "it is not a folder");
        refuse(path, reason);
    }
    struct stat status {};
    std::string problem;
    if (::fstat(descriptor, &status) != 0) {
        problem = std::string("cannot read its status: ") + std::strerror(errno);
    } else if (status.st_uid != ::geteuid()) {
        problem = "it belongs to user " + std::to_string(status.st_uid) + ", not to user " +
                  std::to_string(::geteuid());
    } else if ((status.st_mode & 077) != 0) {
        problem = "its mode is " + octal(status.st_mode) + ", other users can reach it (0700 needed)";
    }
    if (!problem.empty()) {
        ::close(descriptor);
        refuse(path, problem);
    }
    return descriptor;
}

// Folders are removed at most this deep: the player makes two levels (the run folder and its
// extraction folder).
constexpr int kMaxRemovalDepth = 8;

// Deletes everything inside the folder, never following a symbolic link; failures are ignored.
// Takes over the descriptor.
void removeContents(int folder, int depth) {
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(status.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        if (depth >= kMaxRemovalDepth) continue;
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        removeContents(inner, depth + 1);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(listing);
}

bool isWorkFolderName(const std::string& name) {
    return name.rfind("$kxp", 0) == 0;
}

// Removes every work folder below the root whose lock no run holds. Folders that are not ours, or
// are links, are left alone.
void removeAbandonedWorkFolders(int root) {
    DIR* listing = ::fdopendir(::dup(root));
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isWorkFolderName(name)) continue;
        const int folder = ::openat(root, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat status {};
        const bool ours = ::fstat(folder, &status) == 0 && status.st_uid == ::geteuid();
        if (!ours || ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
            ::close(folder);
            continue;
        }
        removeContents(::dup(folder), 0);
        ::unlinkat(root, name.c_str(), AT_REMOVEDIR);
        ::close(folder);
    }
    ::closedir(listing);
}

}  // namespace

std::string baseNameOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

PackageNames packageNamesOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    PackageNames names;
    names.path = std::string(path);
    names.folder = std::string(path.substr(0, nameStart));
    names.fileName = std::string(path.substr(nameStart));
    names.baseName = baseNameOf(names.fileName);
    return names;
}

void WorkFolder::EnterExtractionFolder(const std::string& fileName) {
    path_ += "$" + fileName;
    ::mkdir(path_.c_str(), 0700);  // failure (it exists) is ignored; the work folder is private
    path_ += "/";
}

void WorkFolder::removeFolder() {
    if (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    ::rmdir(path_.c_str());
}

std::string privateTemporaryFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool useRuntime = runtime != nullptr && runtime[0] == '/';
    const std::string root = useRuntime ? runtime : "/tmp/kxp-" + std::to_string(::geteuid());
    ::close(openPrivateFolder(root, !useRuntime));
    return root.back() == '/' ? root : root + "/";
}

RunFolder::RunFolder(RunFolder&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    other.lock_ = -1;
}

RunFolder::~RunFolder() {
    if (lock_ < 0) return;
    removeContents(::dup(lock_), 0);
    ::rmdir(path_.c_str());
    ::close(lock_);
}

RunFolder PrepareWorkFolder(const std::string& baseName, const std::string& root) {
    // Starting runs take turns: none may take another's new, not yet locked folder for abandoned.
    struct Turn {
        int folder;
        ~Turn() { ::close(folder); }  // closing ends the turn
    } turn{openPrivateFolder(root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root, false)};
    ::flock(turn.folder, LOCK_EX);
    removeAbandonedWorkFolders(turn.folder);
    std::string path = root + "$kxp" + baseName + ".XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) refuse(path, std::string("cannot create it: ") + std::strerror(errno));
    const int lock = openPrivateFolder(path, false);
    ::flock(lock, LOCK_EX);
    return RunFolder(path + "/", lock);
}

RunFolder PrepareWorkFolder(const std::string& baseName) {
    return PrepareWorkFolder(baseName, privateTemporaryFolder());
}

}  // namespace kx::package
