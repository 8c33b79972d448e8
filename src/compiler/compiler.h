// The script compiler: Pascal source in, compiled script file out.
//
//     kx::script::Registry host;            // what the player registers
//     registerEverything(host);
//     kx::compiler::CompileResult r = kx::compiler::compile(source, "game.pas", host);
//     if (!r.bytes) std::cerr << r.messages;  // "game.pas:3:5: error: ..."
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "script/bridge/registry.h"
#include "script/writer.h"

namespace kx::compiler {

struct CompileResult {
    std::optional<script::Bytes> bytes;   // absent when there were errors
    std::vector<Diagnostic> diagnostics;  // errors and warnings in source order of discovery
    std::string messages;                 // the same, formatted one per line
};

// Compiles a whole program. `fileName` appears in messages and in the line information of the
// compiled file. Host names (functions, classes, types, constants) come from `host`.
CompileResult compile(std::string_view source, const std::string& fileName, const script::Registry& host);

}  // namespace kx::compiler
