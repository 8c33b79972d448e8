// The built-in library as the host registers it: the built-in procedures, the standard classes
// (objects, components, string lists, streams), dates and times, points and rectangles.
#pragma once

namespace kx::script {

class Registry;

// Without file access the stream classes and LOADFROMFILE / SAVETOFILE are not registered.
enum class FileAccess { Denied, Allowed };

void registerBuiltins(Registry& registry, FileAccess fileAccess = FileAccess::Allowed);

}  // namespace kx::script
