// The names a routine's text mentions, in its body and in the routines nested in it. A nested
// routine reaches the variables of the routines around it through hidden var parameters, one
// per variable it may use; these sets say which (a name it mentions may mean such a variable).
#pragma once

#include <string>
#include <unordered_set>

#include "compiler/ast.h"

namespace kx::compiler {

void collectUsedNames(const ProcDecl& proc, std::unordered_set<std::string>& names);

}  // namespace kx::compiler
