// Runs Pascal against the registry the player builds for physics: the built-in library, meshes,
// scene objects, the math library, the physics classes and functions, WriteLn into a string and Report(V)
// into a list of vectors. WORLD, SPACE and CONTACTGROUP are published when the script declares them, and its
// OnPhysContact is connected, as the player does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/types.h"

namespace kx::physics::testing {

struct ScriptRun {
    bool ok = false;
    std::string error;  // the compiler's messages or the engine's error text
    std::string output;
    std::vector<math::TVec3f> reports;
};

// Physics starts afresh (PhysicInitialize) before the script runs.
ScriptRun runPhysicsScript(std::string_view source);

// The program text around a body of statements, with the process-wide objects declared.
std::string program(std::string_view declarations, std::string_view statements);

}  // namespace kx::physics::testing
