// Pascal compiled against a registry and run in-process, as the player runs it, for the suites
// that test what scripts see of a subsystem: one compile-load-run routine, a WRITELN that collects
// lines, and the scratch folder written into a program's text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/bridge/registry.h"
#include "script/exec.h"

namespace kx::testing {

struct ScriptRun {
    bool ok = false;    // compiled, loaded and ran to its end without an engine error
    std::string error;  // "compile: " and the compiler's messages, "load: " and the loader's text,
                        // or the engine's error text; empty when ok
    std::string place;  // "file:line: " of the engine's error, when the run raised one
};

// Compiles `source` as `fileName` against `registry` and runs it with the registry's natives
// attached; `beforeRun` sees the loaded executer first (to publish globals, connect events).
ScriptRun runScript(std::string_view source, const std::string& fileName, const script::Registry& registry,
                    const std::function<void(script::TPSExec&)>& beforeRun = {});

// Registers WRITELN(S), which appends S and "\n" to scriptOutput(); the test clears it.
void registerWriteLn(script::Registry& registry);
std::string& scriptOutput();

// The source with every "%DIR%" replaced by `folder`.
std::string withFolder(std::string source, const std::string& folder);

}  // namespace kx::testing
