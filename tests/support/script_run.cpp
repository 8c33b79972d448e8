/*
 * Takes a Pascal program through compiling, loading and running inside the test process, and
 * reports the first stage that fails in a ScriptRun. Tests fill the registry beforehand, with
 * registerWriteLn() if they want output, because the compiler and the bridge both work from it.
 */
#include "support/script_run.h"

#include "compiler/compiler.h"
#include "script/bridge/host_bridge.h"
#include "script/line_info.h"

namespace kx::testing {

ScriptRun runScript(std::string_view source, const std::string& fileName, const script::Registry& registry,
                    const std::function<void(script::TPSExec&)>& beforeRun) {
    ScriptRun result;
    const compiler::CompileResult compiled = compiler::compile(source, fileName, registry);
    if (!compiled.bytes) {
        result.error = "compile: " + compiled.messages;
        return result;
    }
    script::TPSExec exec;
    // Attached before the load, and declared after exec so that it is destroyed first.
    script::HostBridge bridge(exec, registry);
    const auto& bytes = *compiled.bytes;
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        result.error = "load: " + exec.lastErrorText();
        return result;
    }
    if (beforeRun) beforeRun(exec);
    result.ok = exec.run();
    if (!result.ok) {
        result.error = exec.lastErrorText();
        result.place = script::errorPlace(exec);
    }
    return result;
}

std::string& scriptOutput() {
    // One text for the whole process, so output adds up across runs until cleared.
    static std::string text;
    return text;
}

void registerWriteLn(script::Registry& registry) {
    registry.function(
        "WRITELN", [](const std::string& text) { scriptOutput() += text + "\n"; }, "procedure WriteLn(S: string);");
}

std::string withFolder(std::string source, const std::string& folder) {
    // Each search starts again from the beginning, so folder must not itself contain "%DIR%" or
    // the loop would not end.
    for (std::size_t at; (at = source.find("%DIR%")) != std::string::npos;)
        source.replace(at, 5, folder);
    return source;
}

}  // namespace kx::testing
