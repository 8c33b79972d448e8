// Loads arbitrary bytes as a compiled script and runs what loads, within a budget of hook calls.
// A few natives of each shape are registered so that imports resolve and calls reach native
// code, including one that runs a script procedure re-entrantly. Every input runs with pre-decoded
// procedures and through the byte interpreter alone, the two of which must end alike: once with
// a hook before every instruction (which runs everything through the byte interpreter) and once
// with a polling hook, always due, which counts the safe points.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "script/exec.h"

namespace {

using namespace kx::script;

constexpr int kInstructionBudget = 20000;
// Safe points come at least every few hundred instructions in inputs of fuzzing size.
constexpr int kSafePointBudget = 2000;

struct Budget {
    int left;
};

void spendBudget(TPSExec& exec, void* data) {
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

// What a run leaves behind that both interpreters must agree on.
std::string outcome(bool predecoding, bool polling, const uint8_t* data, std::size_t size) {
    TPSExec exec;
    exec.setPredecoding(predecoding);
    exec.registerNative("NATIVE", succeed, nullptr, nullptr);
    exec.registerNative("FAILS", failWithoutError, nullptr, nullptr);
    exec.registerNative("WRITETOP", writeTop, nullptr, nullptr);
    exec.registerNative("CALLBACK", runFirstExport, nullptr, nullptr);
    exec.addSpecialImport("class", acceptAll, nullptr);
    Budget budget{polling ? kSafePointBudget : kInstructionBudget};
    std::atomic<bool> due{true};
    exec.setRunLineHook(spendBudget, &budget, polling ? &due : nullptr);
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(data), size))) return exec.lastErrorText();
    std::string result;
    for (int run = 0; run < 2; ++run) {  // a second run, or a continuation after a pause
        bool ok = exec.run();
        result += std::to_string(ok) + " " + exec.lastErrorText() + " " +
                  std::to_string(exec.lastErrorProc()) + " " + std::to_string(exec.lastErrorPosition()) +
                  " " + std::to_string(static_cast<int>(exec.status())) + " " + std::to_string(budget.left) +
                  " " + std::to_string(exec.stack().count()) + ";";
        exec.resetGlobals();
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    for (bool polling : {false, true}) {
        std::string fast = outcome(true, polling, data, size);
        std::string plain = outcome(false, polling, data, size);
        if (fast != plain) {
            std::fprintf(stderr, "%s hook\npre-decoded run: %s\nbyte interpreter: %s\n",
                         polling ? "polling" : "per-instruction", fast.c_str(), plain.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
