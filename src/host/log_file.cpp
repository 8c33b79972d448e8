/*
 * Decides from the command line whether to log, derives the log's path from the package names and
 * appends lines to that file. An empty path is the only mark of logging being off, so a LogFile
 * holds no open handle and can be copied freely.
 */
#include "host/log_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx::host {

bool isLogSwitch(std::string_view argument) {
    constexpr std::string_view kSwitch = "LOG";
    return argument.size() == kSwitch.size() &&
           std::equal(argument.begin(), argument.end(), kSwitch.begin(),
                      [](char c, char upper) { return (c == upper) || (c == upper - 'A' + 'a'); });
}

std::string logFilePath(const PackageNames& names) {
    return names.folder + names.baseName + ".log";
}

// ReadCommandLine truncates the log without calling this, so the check has to come first.
// Comparing device and inode also catches two different paths to one file, such as a link; if
// either file cannot be examined, the answer is false.
bool logFileIsPackage(const PackageNames& names) {
    const std::string log = logFilePath(names);
    if (log == names.path) return true;
    struct stat logStatus {}, packageStatus {};
    return ::stat(log.c_str(), &logStatus) == 0 && ::stat(names.path.c_str(), &packageStatus) == 0 &&
           logStatus.st_dev == packageStatus.st_dev && logStatus.st_ino == packageStatus.st_ino;
}

void LogFile::WRITELN(std::string_view line) const {
    if (!enabled()) return;
    std::FILE* file = std::fopen(path_.c_str(), "a");
    if (file == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputs("\r\n", file);
    std::fclose(file);
}

LogFile ReadCommandLine(std::span<const std::string> arguments, const PackageNames& names) {
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const std::string& a) { return isLogSwitch(a); })) {
        return {};
    }
    LogFile log(logFilePath(names));
    // Mode "w" empties an existing log; WRITELN then opens with "a" to keep earlier lines.
    std::FILE* file = std::fopen(log.path().c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "log file %s cannot be created: %s\n", log.path().c_str(), std::strerror(errno));
    } else {
        std::fclose(file);
    }
    return log;
}

}  // namespace kx::host
