// Checks every registration of a Registry against its C++ signature.
//
// A declaration that disagrees with the C++ function it describes would let a script pass the
// wrong number of values, a copy where the native writes through a reference, or a record of
// the wrong size. Each subsystem's tests run this over their own registrations:
//     EXPECT_EQ(kx::script::declarationProblems(reg), std::vector<std::string>{});
#pragma once

#include <string>
#include <vector>

#include "script/bridge/registry.h"

namespace kx::script {

// Registration problems, then every disagreement between a declaration and its signature:
// name, parameter count, value or by reference, parameter and result types, record sizes,
// property readers and writers. Empty when everything matches.
std::vector<std::string> declarationProblems(const Registry& registry);

}  // namespace kx::script
