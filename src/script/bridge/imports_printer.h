// Prints a registry as Pascal declarations: the types and records, the classes with their
// parents and members, the constants and the functions, in registration order (parents always
// come before their classes). `kx imports` prints this text.
#pragma once

#include <string>

#include "script/bridge/registry.h"

namespace kx::script {

std::string formatImports(const Registry& registry);

}  // namespace kx::script
