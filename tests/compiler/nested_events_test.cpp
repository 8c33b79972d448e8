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
    ASSERT_TRUE(exec.load(std::string_view(reinterpret_cast<const char*>(compiled.bytes->data()),
                                           compiled.bytes->size())))
        << exec.lastErrorText();
    const int64_t tick = exec.findProc("ONTICK");
    ASSERT_GT(tick, 0);
    NestedRun nested{&exec, static_cast<uint32_t>(tick)};
    exec.setRunLineHook(runEventBeforeEachInstruction, &nested);
    ASSERT_TRUE(exec.run()) << exec.lastErrorText();
    EXPECT_EQ(globalInt(exec, "X"), 2 * 3 + 4 * 5 - (2 + 3) * (4 - 5));
    EXPECT_EQ(globalInt(exec, "Y"), 20000);
}

}  // namespace
}  // namespace kx::compiler::testing
