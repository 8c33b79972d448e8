// Erroneous programs and the diagnostic each must produce: position and message. The
// compiler reports every error it can recover from; the table checks the first.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace kx::compiler::testing {
namespace {

// One row of the table: a whole program and the first error expected from it. The name becomes
// part of the test's name.
struct ErrorCase {
    const char* name;
    const char* source;
    // Lines and columns count from 1, and the severity word is part of the text because the test
    // puts it together the same way.
    const char* diagnostic;  // "line:col: error: message" (the file name left out)
};

class DiagnosticTest : public ::testing::TestWithParam<ErrorCase> {};

// Compiles one program, takes the first error in the order the compiler reported them and compares
// position and message as one string, so a wrong column fails as surely as a wrong text.
TEST_P(DiagnosticTest, ReportsPositionAndMessage) {
    const ErrorCase& c = GetParam();
    CompileResult r = compileText(c.source);
    // A program with an error must not yield bytecode, even if the compiler recovered and went on.
    EXPECT_FALSE(r.bytes.has_value());
    const Diagnostic* first = nullptr;
    // Warnings are passed over, so a row may cause some ahead of its error without affecting the
    // result.
    for (const Diagnostic& d : r.diagnostics)
        if (d.severity == Severity::Error && !first) first = &d;
    // Has to be an assertion that stops the test, since the pointer is dereferenced next.
    ASSERT_NE(first, nullptr) << r.messages;
    std::string got =
        std::to_string(first->pos.line) + ":" + std::to_string(first->pos.col) + ": error: " + first->message;
    EXPECT_EQ(got, c.diagnostic) << r.messages;
}

// Positions point at the token where the fault shows. A missing semicolon is reported at the next
// statement (3:3), an unterminated string at its opening quote (2:11), and an operator expression
// at its operator: in \"begin P(1 + 2)\" the plus is column 11. A missing final dot is placed just
// past the text, column 10 after nine characters. The byte order mark is a separate literal
// because the \"be\" of \"begin\" would otherwise be read as more hex digits of the last escape.
const ErrorCase kErrorCases[] = {
    {"MissingSemicolon", "begin\n  WriteLn('a')\n  WriteLn('b');\nend.",
     "3:3: error: ';' expected but identifier found"},
    {"UnknownIdentifier", "begin\n  Foo := 1;\nend.", "2:3: error: unknown identifier 'Foo'"},
    {"TypeMismatch", "var I: Integer;\nbegin\n  I := 'text';\nend.",
     "3:8: error: incompatible types: got String, expected Integer"},
    {"RealToInteger", "var I: Integer;\nbegin I := 2.5; end.",
     "2:12: error: incompatible types: got Single, expected Integer (use Round or Trunc)"},
    {"WrongArgumentCount", "procedure P(A, B: Integer); begin end;\nbegin\n  P(1);\nend.",
     "3:4: error: wrong number of arguments: expected 2, found 1"},
    {"VarArgumentNotVariable", "procedure P(var A: Integer); begin end;\nbegin P(1 + 2); end.",
     "2:11: error: argument 1 must be a variable (parameter 'A' is var)"},
    {"AssignToConstant", "const C = 5;\nbegin\n  C := 6;\nend.",
     "3:3: error: left side cannot be assigned to"},
    {"AssignToLoopVariable", "var I: Integer;\nbegin for I := 1 to 3 do I := 0; end.",
     "2:26: error: cannot assign to a constant or loop variable"},
    {"DuplicateIdentifier", "var A: Integer;\n    A: string;\nbegin end.",
     "2:5: error: duplicate identifier 'A'"},
    {"BreakOutsideLoop", "begin\n  Break;\nend.", "2:3: error: 'Break' is allowed only inside a loop"},
    {"UnterminatedString", "begin\n  WriteLn('abc);\nend.", "2:11: error: unterminated string"},
    {"UnterminatedComment", "begin { never closed\nend.", "1:7: error: unterminated comment"},
    {"ConstantOutOfRange", "var B: Byte;\nbegin B := 256; end.",
     "2:12: error: constant 256 is out of range for Byte"},
    {"StaticIndexOutOfRange", "var A: array[1..3] of Integer;\nbegin A[4] := 0; end.",
     "2:9: error: index out of range: 4"},
    {"DivisionByZeroConstant", "const X = 10 div 0;\nbegin end.", "1:14: error: division by zero"},
    {"MissingFinalDot", "begin end", "1:10: error: '.' expected after the main block"},
    {"NotAType", "var V: WriteLn;\nbegin end.", "1:8: error: 'WriteLn' is not a type"},
    {"ForwardWithoutBody", "procedure P; forward;\nbegin end.",
     "1:11: error: forward declaration of 'P' has no body"},
    {"UnknownExceptionClass", "begin try except on EFoo do ; end; end.",
     "1:21: error: unknown exception class 'EFoo'"},
    {"RaiseNeedsAClass", "begin raise 5; end.",
     "1:7: error: raise needs an exception class's Create(Message), or no argument inside an except block"},
    {"ConditionNotBoolean", "var I: Integer;\nbegin if I then; end.",
     "2:10: error: Boolean expected but Integer found"},
    {"NoSuchField", "type R = record X: Integer; end;\nvar V: R;\nbegin V.Y := 1; end.",
     "3:9: error: record R has no field 'Y'"},
    {"NoSuchMember", "var L: TStringList;\nbegin L.Frobnicate; end.",
     "2:9: error: class TSTRINGLIST has no member 'Frobnicate'"},
    {"NestedProcValue",
     "type TP = procedure;\nprocedure Outer;\n  procedure Inner; begin end;\nvar P: TP;\nbegin P := @Inner; end;\n"
     "begin end.",
     "5:12: error: the nested routine 'Inner' cannot be a procedure value"},
    {"GotoRejected", "begin\n  goto 10;\nend.", "2:3: error: labels and goto are not supported"},
    {"WidthOutsideWrite", "var S: string;\nbegin S := IntToStr(5:3); end.",
     "2:22: error: width and precision are allowed only in Write and WriteLn"},
    {"StrayCharacter", "begin\n  ?\nend.", "2:3: error: unexpected character '?'"},
    {"ScriptClass", "type\n  TFoo = class(TObject)\n    X: Integer;\n  end;\nbegin end.",
     "2:10: error: classes declared in scripts are not supported"},
    {"MethodBody", "procedure TFoo.Bar;\nbegin end;\nbegin end.",
     "1:15: error: methods of classes declared in scripts are not supported"},
    {"PointerType", "type PInt = ^Integer;\nbegin end.", "1:13: error: pointer types are not supported"},
    {"AddressOfVariable", "var I: Integer;\nbegin\n  WriteLn(@I);\nend.",
     "3:11: error: the address of a variable is not supported (no pointers); '@' applies to procedures and "
     "functions"},
    {"FileType", "var F: file of Integer;\nbegin end.", "1:8: error: files are not supported"},
    {"Unit", "unit Tools;\ninterface\nimplementation\nend.", "1:1: error: units are not supported"},
    {"Assembler", "begin\n  asm nop end;\nend.", "2:3: error: assembler is not supported"},
    {"UnclosedIf", "{$IFDEF FPC}\nbegin end.", "1:1: error: $IF without $ENDIF"},
    {"ErrorInActiveBranchOnly", "{$IFDEF NOTDEFINED} ? {$ELSE}\nbegin ? end.{$ENDIF}",
     "2:7: error: unexpected character '?'"},
    {"CrOnlyLineEnds", "begin\r  Foo := 1;\rend.", "2:3: error: unknown identifier 'Foo'"},
    {"ByteOrderMark", "\xEF\xBB\xBF" "begin\n  Foo := 1;\nend.", "2:3: error: unknown identifier 'Foo'"},
    {"NoOverloadFits", "procedure P(X: Integer); overload; begin end;\nprocedure P(S: string); overload; begin end;\n"
                       "begin\n  P(1, 2);\nend.",
     "4:4: error: no overload of 'P' takes these arguments"},
};

INSTANTIATE_TEST_SUITE_P(Programs, DiagnosticTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) {
                             // GoogleTest needs these names to be unique and made of letters and
                             // digits, so a new row must not reuse a name or put spaces in it.
                             return std::string(p.param.name);
                         });

// Checks recovery: an error in one statement must not hide those in the statements after it.
TEST(DiagnosticsTest, ReportsSeveralErrorsInOneRun) {
    CompileResult r = compileText("var A: Integer;\nbegin\n  A := 'x';\n  B := 2;\n  A := A + nil;\nend.");
    int errors = 0;
    // The comparison adds 1 for an error and 0 for anything else, so warnings do not count.
    for (const Diagnostic& d : r.diagnostics)
        errors += d.severity == Severity::Error;
    // The exact count also catches follow-on errors, where one mistake would be reported twice.
    EXPECT_EQ(errors, 3) << r.messages;
    // The middle error is checked with its file name, which the formatted messages carry and the
    // table above leaves out.
    EXPECT_NE(r.messages.find("test.pas:4:3: error: unknown identifier 'B'"), std::string::npos)
        << r.messages;
}

// Deep nesting is refused, never a crash of the compiler: a long chain of operators, routines
// declared inside each other, parentheses in a constant.
TEST(DiagnosticsTest, RefusesNestingTooDeep) {
    // The three programs are well formed apart from their depth, so the nesting limit is the
    // reason left for refusing them. This one has no brackets: its depth comes from 20000 chained
    // additions.
    std::string chain = "var X: Integer;\nbegin X := 0";
    for (int i = 0; i < 20000; ++i)
        chain += " + 1";
    chain += "; end.";
    std::string routines;
    // A header followed directly by another header declares the second inside the first, so P4999
    // ends up 5000 levels deep.
    for (int i = 0; i < 5000; ++i)
        routines += "procedure P" + std::to_string(i) + ";\n";
    // One body per header, closing the routines from the innermost outwards; the main block
    // follows.
    for (int i = 0; i < 5000; ++i)
        routines += "begin end;\n";
    routines += "begin end.";
    // The parentheses balance, 3000 on each side, and sit in a constant declaration, so constant
    // expressions are covered as well as statements.
    std::string parens = "const C = " + std::string(3000, '(') + "1" + std::string(3000, ')') + ";\nbegin end.";
    for (const std::string& source : {chain, routines, parens}) {
        CompileResult r = compileText(source);
        EXPECT_FALSE(r.bytes.has_value());
        // Looks for the message anywhere in the output, as its position is not the point here. The
        // failure text is cut to 200 characters.
        EXPECT_NE(r.messages.find("error: nesting too deep"), std::string::npos) << r.messages.substr(0, 200);
    }
}

// Checks that a flood of errors is cut off and that the compiler says so.
TEST(DiagnosticsTest, SaysWhenItStopsCountingErrors) {
    std::string source = "begin\n";
    // Gives 80 independent errors, one per line, from Unknown0 to Unknown79.
    for (int i = 0; i < 80; ++i)
        source += "  Unknown" + std::to_string(i) + " := 1;\n";
    source += "end.";
    CompileResult r = compileText(source);
    EXPECT_NE(r.messages.find("error: too many errors"), std::string::npos) << r.messages;
    // Unknown70 is the 71st error, so its absence shows that reporting stopped before it. The
    // exact limit is left open, and a change to it passes as long as it stays at 70 or below.
    EXPECT_EQ(r.messages.find("Unknown70"), std::string::npos) << r.messages;
}

// Covers the warnings, which must leave the program compilable.
TEST(DiagnosticsTest, WarnsAboutUnusedVariablesAndIgnoredDirectives) {
    // The two directives differ on purpose: one is expected to draw a warning and the other to be
    // accepted in silence.
    CompileResult r = compileText("{$frobnicate on}{$mode objfpc}\nvar Unused: Integer;\nbegin end.");
    // Warnings alone must not withhold the bytecode; if it is missing, the checks below would say
    // little, so the test stops.
    ASSERT_TRUE(r.bytes.has_value()) << r.messages;
    // The quotes belong to the search, as a warning names its directive in quotes; this keeps
    // other uses of the word from matching.
    EXPECT_EQ(r.messages.find("'mode'"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("test.pas:1:1: warning: directive 'frobnicate' ignored"), std::string::npos)
        << r.messages;
    // Column 5 is the variable's name after \"var \", not the start of the declaration.
    EXPECT_NE(r.messages.find("test.pas:2:5: warning: variable 'Unused' is declared but never used"),
              std::string::npos)
        << r.messages;
}

}  // namespace
}  // namespace kx::compiler::testing
