// The error a physics call raises when it cannot be carried out: an object whose ODE side is
// gone, a call that ODE would refuse, arguments of the wrong size. Scripts receive it as a
// catchable engine error.
#pragma once

#include <stdexcept>
#include <string>

namespace kx::physics {

class PhysicsError : public std::runtime_error {
  public:
    explicit PhysicsError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kx::physics
