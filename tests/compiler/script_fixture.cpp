#include "script_fixture.h"

#include "script/bridge/host_bridge.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace kx::compiler::testing {

namespace {

std::string* currentOutput = nullptr;

void collectLine(const std::string& text) {
    if (currentOutput) *currentOutput += text + "\n";
}

}  // namespace

const script::Registry& testRegistry() {
    static script::Registry* registry = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        r->function("WRITELN", collectLine, "procedure WriteLn(S: string);");
        return r;
    }();
    return *registry;
}

CompileResult compileText(std::string_view source) {
    return compile(source, "test.pas", testRegistry());
}

RunOutcome runText(std::string_view source) {
    RunOutcome out;
    CompileResult r = compileText(source);
    if (!r.bytes) {
        out.error = r.messages;
        return out;
    }
    out.compiled = true;
    script::TPSExec exec;
    script::HostBridge bridge(exec, testRegistry());
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(r.bytes->data()), r.bytes->size()))) {
        out.error = exec.lastErrorText();
        return out;
    }
    out.loaded = true;
    currentOutput = &out.output;
    out.ok = exec.run();
    currentOutput = nullptr;
    if (!out.ok) out.error = exec.lastErrorText();
    return out;
}

}  // namespace kx::compiler::testing
