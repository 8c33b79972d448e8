// Objects used after they were freed: every way a script can reach a freed object is an engine
// error at the script's line, which an except block catches; nothing reaches native code.
#include <gtest/gtest.h>

#include "pascal_run.h"

namespace kx::script {
namespace {

using testing::runPascal;

// Each case frees an object on one line and uses it on the next, and the expected text pins which
// entry reports the failure. Calls through a member name the class that declares it, so a
// TStringList reports TSTRINGS.ADD and TOBJECT.FREE. A freed object passed as an argument is
// reported with its argument number, while is and as carry the plain Exception prefix.
TEST(ObjectLifetime, EveryUseOfAFreedObjectIsAnErrorAtItsLine) {
    const struct {
        const char* name;
        const char* body;  // line 3 of the program frees what line 4 uses
        const char* error;
    } cases[] = {
        {"method", "L.Free;\n  L.Add('x');", "test.pas:4: TSTRINGS.ADD: Object already freed"},
        {"property read", "L.Free;\n  N := L.Count;", "test.pas:4: TSTRINGS.COUNT: Object already freed"},
        {"property write", "L.Free;\n  L.Text := 'a';", "test.pas:4: TSTRINGS.TEXT: Object already freed"},
        {"Free twice", "L.Free;\n  L.Free;", "test.pas:4: TOBJECT.FREE: Object already freed"},
        {"argument", "L.Free;\n  M.AddStrings(L);",
         "test.pas:4: TSTRINGS.ADDSTRINGS: argument 1: Object already freed"},
        {"argument by reference", "L.Free;\n  M.Objects[0] := L;",
         "test.pas:4: TSTRINGS.OBJECTS: argument 2: Object already freed"},
        {"is", "L.Free;\n  if L is TStringList then N := 1;", "test.pas:4: Exception: Object already freed"},
        {"as", "L.Free;\n  M := L as TStringList;", "test.pas:4: Exception: Object already freed"},
        {"component of a freed owner", "O.Free;\n  N := C.ComponentCount;",
         "test.pas:4: TCOMPONENT.COMPONENTCOUNT: Object already freed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source =
            "var L, M: TStringList; O, C: TComponent; N: Integer;\n"
            "begin L := TStringList.Create; M := TStringList.Create; M.Add('m'); O := TComponent.Create(nil); "
            "C := TComponent.Create(O);\n  " +
            std::string(c.body) + "\nend.";
        const auto outcome = runPascal(source);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
    }
}

// A caught error leaves L holding the freed object, so the second use fails again; once L is nil,
// Free does nothing. The text in ExceptionParam has no "test.pas:4: " prefix, since runPascalOnce
// adds the place only to an error that ends the run.
TEST(ObjectLifetime, TheErrorIsCaughtByAnExceptBlock) {
    const auto outcome = runPascal(
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Free;\n"
        "  try L.Add('x'); except WriteLn('caught ' + ExceptionParam); end;\n"
        "  try L.Free; except WriteLn('again ' + ExceptionParam); end;\n"
        "  L := nil; L.Free; WriteLn('nil is fine');\n"
        "end.");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output,
              "caught TSTRINGS.ADD: Object already freed\n"
              "again TOBJECT.FREE: Object already freed\n"
              "nil is fine\n");
}

// The list's own handlers free it or empty it before the change they announce.
TEST(ObjectLifetime, ChangeHandlersThatFreeOrShrinkTheListStopTheChange) {
    const struct {
        const char* name;
        const char* handler;  // the OnChanging handler's body
        // The index fits the two-item list when the call starts and no longer fits once the
        // handler has cleared it. Add is given no index, yet its error names 2, the position the
        // new item would have had after 'a' and 'b'.
        const char* change;
        const char* error;
    } cases[] = {
        {"Sender.Free", "Sender.Free;", "L.Delete(0);", "The list was freed by its OnChanging handler"},
        {"shrunk before Delete", "L.Clear;", "L.Delete(1);", "List index out of bounds (1)"},
        {"shrunk before Insert", "L.Clear;", "L.Insert(2, 'x');", "List index out of bounds (2)"},
        {"shrunk before Strings[i] :=", "L.Clear;", "L.Strings[1] := 'x';", "List index out of bounds (1)"},
        {"shrunk before Objects[i] :=", "L.Clear;", "L.Objects[1] := L;", "List index out of bounds (1)"},
        {"shrunk before Add", "L.Clear;", "L.Add('z');", "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the list inside the handler can announce a change of its own, so Busy makes a
        // nested call return at once instead of recursing. The handler is attached after both Add
        // calls, so filling the list does not trigger it.
        const std::string source =
            "var L: TStringList; Busy: Boolean;\n"
            "procedure Changing(Sender: TObject);\n"
            "begin if Busy then Exit; Busy := True; " +
            std::string(c.handler) +
            " Busy := False; end;\n"
            "begin L := TStringList.Create; L.Add('a'); L.Add('b'); L.OnChanging := @Changing;\n"
            "  try " +
            c.change + " except WriteLn(ExceptionParam); end;\nend.";
        const auto outcome = runPascal(source);
        // The script catches the error itself, so the run must succeed; a change that went through
        // unstopped would print nothing and fail the output check below.
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.output, std::string(c.error) + "\n");
    }
}

// L.Objects[0] still refers to M when M is freed. Reading that slot gives nil rather than an
// error, unlike using the variable M directly.
TEST(ObjectLifetime, AnAttachedObjectThatWasFreedReadsAsNil) {
    const auto outcome = runPascal(
        "var L, M: TStringList;\n"
        "begin L := TStringList.Create; M := TStringList.Create; L.Add('a'); L.Objects[0] := M;\n"
        "  M.Free; if L.Objects[0] = nil then WriteLn('nil'); end.");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output, "nil\n");
}

}  // namespace
}  // namespace kx::script
