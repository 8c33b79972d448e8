// Loads arbitrary bytes as a compiled script and runs what loads, within an instruction budget.
// A few natives of each shape are registered so that imports resolve and calls reach native
// code, including one that runs a script procedure re-entrantly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "script/exec.h"

namespace {

using namespace kx::script;

constexpr int kInstructionBudget = 20000;

struct Budget {
    int left = kInstructionBudget;
};

void countInstructions(TPSExec& exec, void* data) {
    if (--static_cast<Budget*>(data)->left <= 0) exec.stop();
}

bool succeed(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    return true;
}
bool failWithoutError(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    return false;
}
bool writeTop(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    stack.setInt(-1, 7);  // raises "Type mismatch" for a top cell that takes no integer
    return true;
}
bool runFirstExport(TPSExec& exec, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    static int depth = 0;
    if (depth > 4 || stack.count() == 0) return true;
    for (uint32_t p = 0; p < exec.procCount(); ++p) {
        if (exec.proc(p)->isExternal) continue;
        TPSCell* top = stack.top();
        TPSValueRef param{top->data(), top->type};
        ++depth;
        std::size_t barrier = exec.pushBarrierFrame();
        exec.runProc(p, std::span(&param, 1));
        exec.removeBarrierFrame(barrier);
        --depth;
        break;
    }
    return true;
}
bool acceptAll(TPSExec&, TPSExternalProcRec& proc, void*) {
    proc.handler = succeed;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TPSExec exec;
    exec.registerNative("NATIVE", succeed, nullptr, nullptr);
    exec.registerNative("FAILS", failWithoutError, nullptr, nullptr);
    exec.registerNative("WRITETOP", writeTop, nullptr, nullptr);
    exec.registerNative("CALLBACK", runFirstExport, nullptr, nullptr);
    exec.addSpecialImport("class", acceptAll, nullptr);
    Budget budget;
    exec.setRunLineHook(countInstructions, &budget);
    if (exec.load(std::string_view(reinterpret_cast<const char*>(data), size))) {
        exec.run();
        exec.lastErrorText();
        exec.resetGlobals();
        exec.run();  // a second run, or a continuation after a pause
    }
    return 0;
}
