// How much script storage follows an address the script handed to native code.
#include "script/bridge/script_storage.h"

#include <gtest/gtest.h>

#include "pascal_run.h"
#include "script/bridge/marshal.h"

namespace kx::script {
namespace {

// Both natives take their argument as a var address and return the byte count that scriptBytesFrom
// finds from there, so a script can print how much storage follows a variable.
const Registry& storageRegistry() {
    return testing::pascalRegistry([](Registry& reg) {
        reg.function(
            "BYTESFROMINT", [](VarAddress<std::int32_t>& x) { return static_cast<std::int32_t>(scriptBytesFrom(x.address)); },
            "function BytesFromInt(var X: Integer): Integer;");
        reg.function(
            "BYTESFROMSINGLE", [](VarAddress<float>& x) { return static_cast<std::int32_t>(scriptBytesFrom(x.address)); },
            "function BytesFromSingle(var X: Single): Integer;");
    });
}

TEST(ScriptStorage, AVariableEndsAtItsCellAndBeforeAnyWordThatHoldsAnAddress) {
    const auto outcome = testing::runPascal(
        "type TMixed = record A, B: Integer; S: string; C: Integer; end;\n"
        "  TNamed = record X: Single; Name: string; end;\n"
        "var I, J: Integer; M: TMixed; Pairs: array[0..1] of TNamed; Plain: array[0..3] of Single;\n"
        "  Dyn: array of Integer;\n"
        "procedure Local; var K: Integer; begin WriteLn(IntToStr(BytesFromInt(K))); end;\n"
        "begin\n"
        "  WriteLn(IntToStr(BytesFromInt(I)));\n"
        "  WriteLn(IntToStr(BytesFromInt(M.A)) + ' ' + IntToStr(BytesFromInt(M.B)) + ' ' + IntToStr(BytesFromInt(M.C)));\n"
        "  WriteLn(IntToStr(BytesFromSingle(Pairs[0].X)) + ' ' + IntToStr(BytesFromSingle(Pairs[1].X)));\n"
        "  WriteLn(IntToStr(BytesFromSingle(Plain[1])));\n"
        "  Local;\n"
        "  SetLength(Dyn, 10); WriteLn(IntToStr(BytesFromInt(Dyn[9])));\n"
        "end.",
        storageRegistry());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output, "4\n8 4 4\n4 4\n12\n4\n4\n");
}

// A C++ local and a null pointer give 0 bytes instead of failing, so a caller has to treat 0 as
// not being script storage.
TEST(ScriptStorage, AddressesOutsideScriptStorageHaveNone) {
    int native = 0;
    EXPECT_EQ(scriptBytesFrom(&native), 0u);
    EXPECT_EQ(scriptBytesFrom(nullptr), 0u);
}

}  // namespace
}  // namespace kx::script
