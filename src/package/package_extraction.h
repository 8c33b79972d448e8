// Files the player takes out of its package on demand: the physics library into the work folder, media
// files into the extraction folder (RESOURCEFILE), and the clean-up at shutdown. File-table names are
// plain file names (OpenPackage refuses any other), so nothing is written or deleted outside the folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "package/package.h"
#include "package/work_folder.h"

namespace kx::package {

inline constexpr std::string_view kPhysicsLibraryFileName = "ode_single.dll";

// With a physics library in the package: its path in the work folder, written there unless a file of
// that name exists already. Without one: nothing.
std::optional<std::string> ExtractPhysicsLibrary(const Package& package, const WorkFolder& folder);

// The path of the packaged file `name` (letter case ignored) in the current folder, extracted first
// when it is not there yet; the file keeps the letter case stored in the table. An empty string when
// the table has no such name. `afterExtraction` runs once a file was written (the player processes
// pending window messages there).
std::string ResourceFile(const Package& package, const WorkFolder& folder, std::string_view name,
                         const std::function<void()>& afterExtraction = {});

// Deletes the file of every table record from the current folder, then the folder itself; errors are
// ignored.
void DeleteExtractedFiles(const Package& package, WorkFolder& folder);

}  // namespace kx::package
