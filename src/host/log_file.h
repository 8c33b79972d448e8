// The optional log file: switched on by the word "LOG" (any letter case, any position) on the command
// line, kept beside the executable (or package file) as <base name>.log, truncated at start and then
// appended to line by line. Every line is written through a fresh open and close, so the log is complete
// at any moment, even after a crash.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "package/work_folder.h"

namespace kx::host {

using package::PackageNames;

bool isLogSwitch(std::string_view argument);
// The folder of the package's file + its base name + ".log".
std::string logFilePath(const PackageNames& names);
// Whether that path names the package file itself (a package called game.log): the log would
// replace the package.
bool logFileIsPackage(const PackageNames& names);

class LogFile {
  public:
    LogFile() = default;  // logging off
    explicit LogFile(std::string path) : path_(std::move(path)) {}

    bool enabled() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Appends `line` and a line end (CR LF, as the log format has it) when logging is on; does
    // nothing, and reports nothing, otherwise or when the file cannot be opened.
    void WRITELN(std::string_view line) const;

  private:
    std::string path_;
};

// Looks for the log switch among `arguments` (the command line without the program name). When it is
// there, creates the log file empty and returns a LogFile that writes to it; a file that cannot be
// created is reported on standard error once and logging stays on (later lines are lost quietly).
LogFile ReadCommandLine(std::span<const std::string> arguments, const PackageNames& names);

}  // namespace kx::host
