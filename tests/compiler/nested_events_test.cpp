// Event procedures run between any two instructions of the main procedure (the player's
// per-instruction hook pumps window and timer events). Whatever the compiler keeps in hidden
// storage across instructions must survive such a nested run.
#include <gtest/gtest.h>

#include <cstring>

#include "script/bridge/host_bridge.h"
#include "script/exec.h"
#include "script_fixture.h"

namespace kx::compiler::testing {
namespace {

struct NestedRun {
    script::TPSExec* exec;
    uint32_t proc;
    bool inside = false;
};

// Runs the event procedure before every instruction of the outer run.
void runEventBeforeEachInstruction(script::TPSExec& exec, void* data) {
    auto& nested = *static_cast<NestedRun*>(data);
    if (nested.inside) return;
    nested.inside = true;
    exec.runProc(nested.proc, {});
    nested.inside = false;
}

int32_t globalInt(script::TPSExec& exec, const char* name) {
    int32_t value = 0;
    std::memcpy(&value, exec.global(static_cast<uint32_t>(exec.findVar(name)))->data(), sizeof value);
    return value;
}

TEST(NestedEventTest, AnEventRunBetweenInstructionsLeavesTheMainExpressionsIntact) {
    CompileResult compiled = compileText(
        "var A, B, C, D, X, P, Q, R, S, Y: Integer; F, G: Double;\n"
        "procedure OnTick; begin Y := P * Q + R * S - (P + Q) * (R - S); G := P / 3 + Q / 7; end;\n"
        "begin A := 2; B := 3; C := 4; D := 5; P := 100; Q := 100; R := 100; S := 100;\n"
        "  X := A * B + C * D - (A + B) * (C - D); F := A / 4 + B / 8;\n"
        "  if F <> 0.875 then X := -1; end.");
    ASSERT_TRUE(compiled.bytes) << compiled.messages;
    script::TPSExec exec;
    script::HostBridge bridge(exec, testRegistry());
    ASSERT_TRUE(exec.load(
        std::string_view(reinterpret_cast<const char*>(compiled.bytes->data()), compiled.bytes->size())))
        << exec.lastErrorText();
    const int64_t tick = exec.findProc("ONTICK");
    ASSERT_GT(tick, 0);
    NestedRun nested{&exec, static_cast<uint32_t>(tick)};
    exec.setRunLineHook(runEventBeforeEachInstruction, &nested);
    ASSERT_TRUE(exec.run()) << exec.lastErrorText();
    EXPECT_EQ(globalInt(exec, "X"), 2 * 3 + 4 * 5 - (2 + 3) * (4 - 5));
    EXPECT_EQ(globalInt(exec, "Y"), 20000);
}

// The routine the event runs is the one it interrupts: each activation has its own cells for
// conditions and temporaries.
TEST(NestedEventTest, AnEventRunningTheInterruptedRoutineKeepsItsCellsApart) {
    CompileResult compiled = compileText(
        "var N, Total, Calls: Integer; F: Double;\n"
        "procedure Work;\n"
        "var K: Integer; D: Double;\n"
        "begin if N = 10 then Calls := Calls + 1; D := 0;\n"
        "  for K := 1 to N do if (K mod 3 = 0) or (K * 2 > N + 4) then D := D + K / 2 + K * 0.25;\n"
        "  Total := Total + Round(D * 4); F := D; end;\n"
        "begin N := 10; Work; end.");
    ASSERT_TRUE(compiled.bytes) << compiled.messages;
    script::TPSExec exec;
    script::HostBridge bridge(exec, testRegistry());
    ASSERT_TRUE(exec.load(
        std::string_view(reinterpret_cast<const char*>(compiled.bytes->data()), compiled.bytes->size())))
        << exec.lastErrorText();
    const int64_t work = exec.findProc("WORK");
    ASSERT_GT(work, 0);
    NestedRun nested{&exec, static_cast<uint32_t>(work)};
    exec.setRunLineHook(runEventBeforeEachInstruction, &nested);
    ASSERT_TRUE(exec.run()) << exec.lastErrorText();
    // Globals start at zero; runs before N is set add nothing. K in 3, 6, 8, 9, 10: D = 36 * 0.75
    // = 27 in every run with N = 10, so Total is 108 per such call.
    const int32_t calls = globalInt(exec, "CALLS");
    EXPECT_GT(calls, 1);
    EXPECT_EQ(globalInt(exec, "TOTAL"), 108 * calls);
}

}  // namespace
}  // namespace kx::compiler::testing
