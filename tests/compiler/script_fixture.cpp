/*
 * Compiles script text against one shared registry and runs the result in a fresh engine,
 * gathering what it prints. Source passes through compileText to bytes, then runText loads and
 * runs them, returning at the first stage that fails. Printed lines reach the outcome through a
 * file-level pointer, because the native that collects them is registered once, apart from any
 * run.
 */
#include "script_fixture.h"

#include <span>

#include "script/bridge/host_bridge.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace kx::compiler::testing {

namespace {

std::string* currentOutput = nullptr;

void collectLine(const std::string& text) {
    if (currentOutput) *currentOutput += text + "\n";
}

// A native taking an `array of const`: each item as its kind letter and value.
std::string describeItems(std::span<const script::TaggedItem> items) {
    // Indexed by the numeric value of the kind, so the letters must stay in the enumerators'
    // order.
    static constexpr const char* kLetters = "NIRSPLCO";
    std::string out;
    for (const script::TaggedItem& item : items) {
        out += kLetters[static_cast<int>(item.kind)];
        // Four characters are kept and the rest cut, not rounded: 1.5 becomes 1.500000, then 1.50.
        if (item.kind == script::TaggedItem::Kind::Real)
            out += std::to_string(static_cast<double>(item.real)).substr(0, 4);
        else if (!item.text.empty())
            out += item.text;
        else if (item.kind == script::TaggedItem::Kind::Object)
            out += item.object ? "1" : "0";
        else if (item.kind != script::TaggedItem::Kind::Null)
            out += std::to_string(item.integer);
        out += " ";
    }
    return out;
}

}  // namespace

const script::Registry& testRegistry() {
    // Built on the first call and never deleted, so the reference stays valid even during static
    // destruction.
    static script::Registry* registry = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        r->function("WRITELN", collectLine, "procedure WriteLn(S: string);");
        r->function("DESCRIBEITEMS", describeItems,
                    "function DescribeItems(const Items: array of const): string;");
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
    // Points into a local, so it must be null again before this function returns.
    currentOutput = &out.output;
    out.ok = exec.run();
    currentOutput = nullptr;
    if (!out.ok) out.error = exec.lastErrorText();
    return out;
}

}  // namespace kx::compiler::testing
