// Script procedures run by native code (event procedures, the change events of a string list):
// what they leave of the run they interrupt.
#include <gtest/gtest.h>

#include "pascal_run.h"

namespace kx::script {
namespace {

using testing::runPascal;

// L.Add runs the OnChange procedure while the finally or except block has the error pending.
TEST(ScriptCallback, AnEventProcedureInsideFinallyOrExceptLeavesThePendingErrorAlone) {
    const auto outcome = runPascal(
        "var L: TStringList;\n"
        "procedure Changed(Sender: TObject); begin WriteLn('changed'); end;\n"
        "begin L := TStringList.Create; L.OnChange := @Changed;\n"
        "  try\n"
        "    try raise Exception.Create('boom');\n"
        "    finally L.Add('x'); end;\n"
        "  except WriteLn('caught ' + ExceptionParam); end;\n"
        "  try\n"
        "    try raise Exception.Create('again');\n"
        "    except L.Add('y'); WriteLn('handler sees ' + ExceptionParam); raise; end;\n"
        "  except WriteLn('re-raised ' + ExceptionParam); end;\n"
        "end.");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output,
              "changed\ncaught boom\nchanged\nhandler sees again\nre-raised again\n");
}

}  // namespace
}  // namespace kx::script
