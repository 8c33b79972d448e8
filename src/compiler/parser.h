// Recursive-descent parser from tokens to the syntax tree. Reports every syntax error it
// can recover from and never loops or recurses without bound, whatever the input.
#pragma once

#include <string_view>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"

namespace kx::compiler {

// Parses a whole program. The result is always a tree; with errors it may be partial.
Program parseProgram(std::string_view source, Diagnostics& diags);

}  // namespace kx::compiler
