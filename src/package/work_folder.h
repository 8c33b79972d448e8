// The names a player derives from its own file, and the private work folder below which everything it
// extracts goes. The folders are checked before use: they must be real folders (not symbolic links),
// owned by the user and closed to everybody else, so whatever is found in them was put there by the
// player itself.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::package {

// Names derived from the executable or, with --package, from the package file, which then plays the
// executable's part.
struct PackageNames {
    std::string path;      // as given
    std::string folder;    // the folder part with its trailing '/', or empty for a bare file name
    std::string fileName;  // the file name with its extension
    std::string baseName;  // the file name without its extension: window caption, work folder name
};

// "game.bin" -> "game"; "game" -> "game"; ".game" -> ".game" (a leading dot starts no extension).
std::string baseNameOf(std::string_view fileName);
PackageNames packageNamesOf(std::string_view path);

// A work folder that fails its checks, with the reason; the player reports it and stops.
class WorkFolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The folder variable of the player: first the work folder, from the first activation on the extraction
// folder inside it. Always ends with '/'.
class WorkFolder {
  public:
    explicit WorkFolder(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // Extends the folder variable by "$" + the package's file name + "/" and creates that folder. An
    // existing one is used as it is (a run that crashed may have left it behind).
    void EnterExtractionFolder(const std::string& fileName);

    // Removes the trailing '/' and the folder itself when it is empty; errors are ignored.
    void removeFolder();

  private:
    std::string path_;
};

// The private root of all work folders: $XDG_RUNTIME_DIR when set, else /tmp/kxp-<uid>, which is
// created with mode 0700 when missing. Throws WorkFolderError when the folder fails the checks.
std::string privateTemporaryFolder();

// The work folder of one run: root + "$kxp" + baseName + "." + six random characters, created with
// mode 0700 and held under a lock while the run lasts, so two running copies of one package, or two
// packages of the same name, never share a file. The run's files (the physics library, the
// extraction folder) live inside it; it goes with everything in it when the object goes. A folder
// of that shape whose lock nobody holds was left by a run that died: the next start removes it.
class RunFolder {
  public:
    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&&) = delete;
    RunFolder(const RunFolder&) = delete;
    ~RunFolder();

    // With its trailing '/'.
    const std::string& path() const { return path_; }

  private:
    friend RunFolder PrepareWorkFolder(const std::string& baseName, const std::string& root);
    RunFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::string path_;
    int lock_ = -1;  // an open descriptor of the folder, locked
};

// Removes the work folders of runs that died, then creates this run's. `root` must end with '/'.
// Throws WorkFolderError when the folder cannot be made.
RunFolder PrepareWorkFolder(const std::string& baseName, const std::string& root);
RunFolder PrepareWorkFolder(const std::string& baseName);

}  // namespace kx::package
