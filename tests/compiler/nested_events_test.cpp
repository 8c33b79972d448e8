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

// Runs a program whose procedure `eventName` the hook runs before every instruction.
class NestedEventTest : public ::testing::Test {
  protected:
    void runWithEventBeforeEachInstruction(std::string_view source, const char* eventName) {
        CompileResult compiled = compileText(source);
        ASSERT_TRUE(compiled.bytes) << compiled.messages;
        ASSERT_TRUE(exec_.load(
            std::string_view(reinterpret_cast<const char*>(compiled.bytes->data()), compiled.bytes->size())))
            << exec_.lastErrorText();
        const int64_t event = exec_.findProc(eventName);
        ASSERT_GT(event, 0);
        nested_ = NestedRun{&exec_, static_cast<uint32_t>(event)};
        exec_.setRunLineHook(runEventBeforeEachInstruction, &nested_);
        ASSERT_TRUE(exec_.run()) << exec_.lastErrorText();
    }
    int32_t global(const char* name) {
        int32_t value = 0;
        std::memcpy(&value, exec_.global(static_cast<uint32_t>(exec_.findVar(name)))->data(), sizeof value);
        return value;
    }

    script::TPSExec exec_;
    script::HostBridge bridge_{exec_, testRegistry()};
    NestedRun nested_{};
};

TEST_F(NestedEventTest, AnEventRunBetweenInstructionsLeavesTheMainExpressionsIntact) {
    runWithEventBeforeEachInstruction(
        "var A, B, C, D, X, P, Q, R, S, Y: Integer; F, G: Double;\n"
        "procedure OnTick; begin Y := P * Q + R * S - (P + Q) * (R - S); G := P / 3 + Q / 7; end;\n"
        "begin A := 2; B := 3; C := 4; D := 5; P := 100; Q := 100; R := 100; S := 100;\n"
        "  X := A * B + C * D - (A + B) * (C - D); F := A / 4 + B / 8;\n"
        "  if F <> 0.875 then X := -1; end.",
        "ONTICK");
    EXPECT_EQ(global("X"), 2 * 3 + 4 * 5 - (2 + 3) * (4 - 5));
    EXPECT_EQ(global("Y"), 20000);
}

// The routine the event runs is the one it interrupts: each activation has its own cells for
// conditions and temporaries.
TEST_F(NestedEventTest, AnEventRunningTheInterruptedRoutineKeepsItsCellsApart) {
    runWithEventBeforeEachInstruction(
        "var N, Total, Calls: Integer; F: Double;\n"
        "procedure Work;\n"
        "var K: Integer; D: Double;\n"
        "begin if N = 10 then Calls := Calls + 1; D := 0;\n"
        "  for K := 1 to N do if (K mod 3 = 0) or (K * 2 > N + 4) then D := D + K / 2 + K * 0.25;\n"
        "  Total := Total + Round(D * 4); F := D; end;\n"
        "begin N := 10; Work; end.",
        "WORK");
    // Globals start at zero; runs before N is set add nothing. K in 3, 6, 8, 9, 10: D = 36 * 0.75
    // = 27 in every run with N = 10, so Total is 108 per such call.
    const int32_t calls = global("CALLS");
    EXPECT_GT(calls, 1);
    EXPECT_EQ(global("TOTAL"), 108 * calls);
}

}  // namespace
}  // namespace kx::compiler::testing
