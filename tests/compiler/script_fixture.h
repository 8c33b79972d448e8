// Compiles and runs script source in-process: the built-in library plus a WRITELN that
// collects lines, the same names `kx run` offers apart from the math library, and
// DescribeItems(const Items: array of const): string, which lists each item's kind and value.
#pragma once

#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "script/bridge/registry.h"

namespace kx::compiler::testing {

struct RunOutcome {
    bool compiled = false;
    bool loaded = false;
    bool ok = false;     // the run ended without an engine error
    std::string output;  // WRITELN lines, each ending in "\n"
    std::string error;   // engine error text, or the compiler's messages
};

const script::Registry& testRegistry();
CompileResult compileText(std::string_view source);
RunOutcome runText(std::string_view source);

}  // namespace kx::compiler::testing
