// Compiles Pascal source against a registry (the built-in library plus a WRITELN that collects
// lines) and runs it on both interpreter tiers: byte interpreter and pre-decoded procedures.
// Each run reports its output and, when it ends with an engine error, the error's text with the
// source line in front ("test.pas:4: ...").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "script/line_info.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace kx::script::testing {

struct PascalOutcome {
    bool ok = false;
    std::string output;  // WRITELN lines, each ending in "\n"
    std::string error;   // "test.pas:LINE: text", or the compiler's messages
};

inline std::string*& pascalOutput() {
    static std::string* output = nullptr;
    return output;
}

// The built-ins and WRITELN; `extra` adds the names a test needs.
template <typename Extra>
const Registry& pascalRegistry(Extra extra) {
    static Registry* registry = [&] {
        auto* r = new Registry;
        registerBuiltins(*r);
        r->function(
            "WRITELN", [](const std::string& text) {
                if (pascalOutput()) *pascalOutput() += text + "\n";
            },
            "procedure WriteLn(S: string);");
        extra(*r);
        return r;
    }();
    return *registry;
}

inline const Registry& pascalRegistry() {
    return pascalRegistry([](Registry&) {});
}

inline PascalOutcome runPascalOnce(std::string_view source, const Registry& registry, bool predecoding) {
    PascalOutcome out;
    compiler::CompileResult compiled = compiler::compile(source, "test.pas", registry);
    if (!compiled.bytes) {
        out.error = compiled.messages;
        return out;
    }
    TPSExec exec;
    exec.setPredecoding(predecoding);
    HostBridge bridge(exec, registry);
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(compiled.bytes->data()), compiled.bytes->size()))) {
        out.error = exec.lastErrorText();
        return out;
    }
    pascalOutput() = &out.output;
    out.ok = exec.run();
    pascalOutput() = nullptr;
    if (!out.ok) out.error = errorPlace(exec) + exec.lastErrorText();
    return out;
}

// Runs on both tiers, expects them to agree, and answers the outcome.
inline PascalOutcome runPascal(std::string_view source, const Registry& registry = pascalRegistry()) {
    const PascalOutcome plain = runPascalOnce(source, registry, false);
    const PascalOutcome fast = runPascalOnce(source, registry, true);
    EXPECT_EQ(plain.ok, fast.ok);
    EXPECT_EQ(plain.output, fast.output);
    EXPECT_EQ(plain.error, fast.error);
    return fast;
}

}  // namespace kx::script::testing
