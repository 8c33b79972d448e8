/*
 * Turns a script's file name into a path on disk, correcting letter case one component at a time.
 * Each corrected component becomes part of the folder in which the next is looked up.
 */
#include "core/file_names.h"

#include <filesystem>
#include <system_error>

#include "core/text_case.h"

namespace kx::core {
namespace {

namespace fs = std::filesystem;

// The entry of `folder` whose name equals `component` ignoring case, or nothing.
std::string matchInFolder(const fs::path& folder, const std::string& component) {
    std::error_code error;
    const std::string key = ansiUpperCase(component);
    // An empty folder means a relative name's first component, looked up in the current directory.
    // A folder that cannot be listed sets the error and ends the search without a match.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (ansiUpperCase(name) == key) return name;
    }
    return {};
}

}  // namespace

std::string resolveFileName(std::string_view name) {
    std::string converted(name);
    for (char& c : converted) {
        if (c == '\\') c = '/';
    }
    std::error_code error;
    if (converted.empty() || fs::exists(converted, error)) return converted;
    fs::path resolved;
    for (const fs::path& part : fs::path(converted)) {
        const std::string component = part.string();
        // Components that exist as written are kept, so an exact match wins over one differing in
        // case.
        if (component.empty() || component == "/" || component == "." || component == ".." ||
            fs::exists(resolved / part, error)) {
            resolved /= part;
            continue;
        }
        const std::string match = matchInFolder(resolved, component);
        // An unmatched component stays as written.
        resolved /= match.empty() ? part : fs::path(match);
    }
    return resolved.string();
}

}  // namespace kx::core
