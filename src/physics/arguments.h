// Checks of script arguments before they reach ODE, which would crash or abort on them.
#pragma once

#include <string>

#include "physics/physics_error.h"

namespace kx::physics {

// An object argument that must not be nil.
template <typename T>
T& required(T* object, const char* what) {
    if (object == nullptr) throw PhysicsError(std::string(what) + " is nil");
    return *object;
}

}  // namespace kx::physics
