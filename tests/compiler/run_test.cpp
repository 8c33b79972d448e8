// Programs run end to end: each case is a program and the exact output it must print.
#include <gtest/gtest.h>

#include "script_fixture.h"

namespace kx::compiler::testing {
namespace {

// Compiles and runs complete scripts and compares everything they print with a fixed text. Each
// table entry becomes its own test: the source goes through runText, and the outcome is checked
// stage by stage, first compiling, then loading, then running, and last the output. The fixture
// class holds no state of its own; a test gets its entry from the test parameter.
struct RunCase {
    // Becomes the last part of the test's name, so it must be unique within the table and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Adjacent C++ literals join without a separator, so a script line ends only where \n is
    // written. Several entries break a long statement across two literals for width, and the
    // compiler under test sees one line there. The text is zero-terminated, so a script cannot
    // contain a zero byte.
    const char* source;
    // The whole text has to match, spaces and line ends included. WriteFormatsLikeFreePascal ends
    // with two Write calls and no WriteLn, yet its expected text closes with a newline, so a new
    // entry ending in Write needs one as well.
    const char* output;
};

// TestWithParam supplies GetParam, so an empty body is enough. Anything added here would be
// created afresh for each entry, since GoogleTest builds a new fixture object per test.
class RunTest : public ::testing::TestWithParam<RunCase> {};

// The order of the checks matters: each stage depends on the one before it, and the same error
// text is printed for whichever stage fails. A failure therefore names the stage through the flag
// that was false and the reason through r.error.
TEST_P(RunTest, PrintsExpectedOutput) {
    const RunCase& c = GetParam();
    RunOutcome r = runText(c.source);
    // Stops the test here, because a script that did not compile has nothing to load and comparing
    // its output would only add noise to the compiler's message.
    ASSERT_TRUE(r.compiled) << r.error;
    ASSERT_TRUE(r.loaded) << r.error;
    // Unlike the two checks above, this one lets the test go on, so a script that stops halfway
    // also shows how far its output got. Errors that the script handles itself must still end with
    // ok set. In FailedOperationLeavesTargetUnchanged the division by zero is caught and N keeps
    // 5; then N := N + N * 2 turns 1 into 3, and 'ab' doubled gives abab.
    EXPECT_TRUE(r.ok) << r.error;
    // Output is often the only evidence of evaluation order. In ConditionsJumpOnTheirOperands, I =
    // 0 skips Check and counts through the right side of the or, while 1, 2 and 3 print c1 c2 c3.
    // Check(1) is false, so Count ends at 3. The word short then appears only if 10 div Zero is
    // never evaluated. The final 7 comes from the while loop stopping at 4, when Done becomes
    // true, and the repeat loop counting on to 7.
    EXPECT_EQ(r.output, c.output);
}

// Expected values follow the script's types, so work them out by hand when adding an entry. Bytes
// wrap: (200 + 100) + 1 is 301 and is stored as 45, and passing 250 + 10 to a Byte parameter gives
// 4. Formatted output rounds halves away from zero, so 2.5:0:0 prints 3, whereas Round(-2.5) goes
// to the even neighbour, -2. Aliased var parameters see each other's writes: Twice(X, X) with X =
// 1 first stores 3, then doubles it to 6.
const RunCase kRunCases[] = {
    {"ProgramNamesShadowHostNames",
     "function IntToStr(I: Integer): string; begin Result := 'mine'; end;\n"
     "begin WriteLn(IntToStr(5)); end.",
     "mine\n"},
    {"InitialisedVariablesAndTypedConstants",
     "type TP = record X, Y: Integer; end;\n"
     "const P: TP = (X: 3; Y: 4); A: array[0..2] of string = ('a', 'b', 'c');\n"
     "var N: Integer = 7; G: array[1..2, 1..2] of Integer = ((1, 2), (3, 4));\n"
     "begin WriteLn(P.X * P.Y + N, A[2], G[2, 1]); end.",
     "19c3\n"},
    {"ForwardDeclarationsAndMutualRecursion",
     "function IsOdd(N: Integer): Boolean; forward;\n"
     "function IsEven(N: Integer): Boolean; begin if N = 0 then Result := True else Result := IsOdd(N - 1); "
     "end;\n"
     "function IsOdd(N: Integer): Boolean; begin if N = 0 then Result := False else Result := IsEven(N - 1); "
     "end;\n"
     "begin WriteLn(IsEven(10), ' ', IsOdd(7), ' ', IsOdd(4)); end.",
     "TRUE TRUE FALSE\n"},
    {"ProcedureValuesAsCallbacks",
     "type TOp = function(A, B: Integer): Integer;\n"
     "function Add(A, B: Integer): Integer; begin Result := A + B; end;\n"
     "function Mul(A, B: Integer): Integer; begin Result := A * B; end;\n"
     "function Apply(F: TOp; A, B: Integer): Integer; begin Result := F(A, B); end;\n"
     "var Op: TOp;\n"
     "begin Op := @Add; WriteLn(Apply(Op, 3, 4), ' ', Apply(@Mul, 3, 4));\n"
     "  Op := nil; WriteLn(Assigned(Op)); Op := Mul; WriteLn(Op(5, 6), ' ', Assigned(Op)); end.",
     "7 12\nFALSE\n30 TRUE\n"},
    {"ParameterlessProcedureValues",
     "type TProc = procedure;\n"
     "var P: TProc; N: Integer;\n"
     "procedure Bump; begin Inc(N); end;\n"
     "begin P := Bump; P; P(); WriteLn(N); end.",
     "2\n"},
    {"CaseWithRangesStringsAndElse",
     "var I: Integer; S: string;\n"
     "begin for I := 0 to 12 do case I of 0: Write('z'); 1..3, 5: Write('a'); 10..11: Write('t'); else "
     "Write('.'); end;\n"
     "  WriteLn; S := 'beta';\n"
     "  case S of 'alpha': WriteLn(1); 'beta', 'gamma': WriteLn(2); end; end.",
     "zaaa.a....tt.\n2\n"},
    {"SetsWithRunTimeElements",
     "type TDigits = set of 0..9;\n"
     "var S: TDigits; I, Lo, Hi: Integer;\n"
     "begin Lo := 2; Hi := 4; I := 7; S := [Lo..Hi, I, 9];\n"
     "  for I := 0 to 9 do if I in S then Write(I); WriteLn;\n"
     "  S := S - [3]; S := S * [0..4]; for I := 0 to 9 do if I in S then Write(I); WriteLn;\n"
     "  I := 1000; WriteLn(I in S, ' ', -1 in S); end.",
     "23479\n24\nFALSE FALSE\n"},
    {"IncludeAndExclude",
     "type TS = set of 0..20; TC = set of Char;\n"
     "var S: TS; C: TC; I: Integer; Ch: Char;\n"
     "begin S := []; for I := 1 to 5 do Include(S, I * 3); Exclude(S, 6); Exclude(S, 7);\n"
     "  for I := 0 to 20 do if I in S then Write(I, ' '); Ch := 'q'; Include(C, Ch); Include(C, 'a');\n"
     "  WriteLn(Ch in C, ' ', 'a' in C, ' ', 'b' in C); end.",
     "3 9 12 15 TRUE TRUE FALSE\n"},
    {"StringIndexingAndBuiltins",
     "var S: string; I: Integer; C: Char;\n"
     "begin S := 'abc'; S[2] := 'X'; C := S[3]; WriteLn(S, C, Length(S));\n"
     "  Delete(S, 1, 1); Insert('-', S, 2); WriteLn(S, ' ', UpperCase('mixed'), ' ', Pos('c', 'abc'));\n"
     "  S := ''; for I := 1 to 3 do S := S + Chr(Ord('a') + I); WriteLn(S); end.",
     "aXcc3\nX-c MIXED 3\nbcd\n"},
    {"WithStatementOnNestedRecords",
     "type TIn = record A, B: Integer; end; TOut = record I: TIn; C: Integer; end;\n"
     "var R: TOut; Arr: array[1..2] of TOut;\n"
     "begin with R, I do begin A := 1; B := 2; C := 3; end;\n"
     "  Arr[2] := R; with Arr[2].I do A := A + 10;\n"
     "  WriteLn(R.I.A, R.I.B, R.C, ' ', Arr[2].I.A); end.",
     "123 11\n"},
    {"TypecastsBetweenOrdinals",
     "type TColor = (Red, Green, Blue);\n"
     "var B: Byte; C: TColor; I: Integer;\n"
     "begin I := 300; B := Byte(I); C := TColor(2); WriteLn(B, ' ', Ord(C), ' ', Integer('A'), ' ', "
     "Char(66), ' ', C); end.",
     "44 2 65 B Blue\n"},
    {"LeavingProtectedBlocksFromLoopsAndFunctions",
     "function F(N: Integer): Integer;\n"
     "begin Result := 0;\n"
     "  try if N > 0 then begin Result := 10 div (N - N); end; except Result := -1; Exit; end;\n"
     "  Result := 99; end;\n"
     "var I, J: Integer;\n"
     "begin WriteLn(F(0), ' ', F(1));\n"
     "  for I := 1 to 3 do begin try try if I = 2 then Break; Write(I); finally Write('f'); end; except end; "
     "end;\n"
     "  WriteLn; J := 0;\n"
     "  while J < 5 do begin Inc(J); try if J mod 2 = 0 then Continue; Write(J); except end; end; WriteLn; "
     "end.",
     "99 -1\n1ff\n135\n"},
    {"ExceptionsCrossProceduresAndReraise",
     "procedure Inner; begin RaiseException(ecCustomError, 'deep'); end;\n"
     "procedure Middle; begin try Inner; finally WriteLn('cleanup'); end; end;\n"
     "begin try try Middle; except WriteLn('first ', ExceptionParam); raise; end;\n"
     "  except WriteLn('second ', ExceptionParam); end; WriteLn('type after ', Ord(ExceptionType)); end.",
     "cleanup\nfirst deep\nsecond deep\ntype after 0\n"},
    {"WriteFormatsLikeFreePascal",
     "var D: Double; S: Single; I: Integer; B: Boolean;\n"
     "begin D := -0.1; S := 2.5; I := 42; B := False;\n"
     "  WriteLn(D); WriteLn(S); WriteLn(D:10:3, '|', I:5, '|', B:6, '|', 'x':3);\n"
     "  WriteLn(123.456:0:1, ' ', 0.125:0:2, ' ', 2.5:0:0, ' ', D:12);\n"
     "  Write('no '); Write('newline'); end.",
     "-1.0000000000000001E-001\n 2.500000000E+00\n    -0.100|   42| FALSE|  x\n123.5 0.13 3 -1.0000E-001\nno "
     "newline\n"},
    {"IntegerArithmeticWrapsLikeTheEngine",
     "var B: Byte; S: ShortInt; I: Integer; C: Cardinal; L: Int64;\n"
     "begin B := 250; B := B + 10; S := 127; S := S + 1; I := -7;\n"
     "  C := 4000000000; L := C; L := L * 4;\n"
     "  WriteLn(B, ' ', S, ' ', I div 2, ' ', I mod 2, ' ', C, ' ', L, ' ', High(Integer), ' ', "
     "Low(ShortInt)); end.",
     "4 -128 -3 -1 4000000000 16000000000 2147483647 -128\n"},
    {"ForLoopsOverCharsEnumsAndDownto",
     "type TDay = (Mon, Tue, Wed);\n"
     "var C: Char; D: TDay; B: Byte;\n"
     "begin for C := 'a' to 'e' do Write(C); for D := Wed downto Mon do Write(Ord(D));\n"
     "  for B := 253 to 255 do Write(' ', B); WriteLn; end.",
     "abcde210 253 254 255\n"},
    {"NestedRoutinesAndLocalConstants",
     "function Outer(N: Integer): Integer;\n"
     "  const K = 3;\n"
     "  function Twice(X: Integer): Integer; begin Result := 2 * X; end;\n"
     "begin Result := Twice(N) + K; end;\n"
     "begin WriteLn(Outer(5)); end.",
     "13\n"},
    {"DynamicArrayIsNilWhenEmpty",
     "var A: array of Integer;\n"
     "begin WriteLn(A = nil, Assigned(A)); SetLength(A, 2); WriteLn(A = nil, A <> nil, Assigned(A)); end.",
     "TRUEFALSE\nFALSETRUETRUE\n"},
    {"DynamicArraysShareUntilResized",
     "var A, B: array of Integer;\n"
     "begin SetLength(A, 3); A[0] := 1; B := A; B[0] := 5; Write(A[0]); SetLength(B, 4); B[0] := 9;\n"
     "  WriteLn(' ', A[0], ' ', Length(B), ' ', High(A)); A := nil; WriteLn(Length(A)); end.",
     "5 5 4 2\n0\n"},
    {"ObjectsOfTheHost",
     "var L: TStringList; O: TObject;\n"
     "begin L := TStringList.Create; L.Add('b'); L.Add('a'); L.Sorted := True;\n"
     "  O := L; WriteLn(L.Count, L[0], L.Strings[1], ' ', O is TStringList, ' ', (O as TStrings).Count);\n"
     "  L.Sorted := False; L.Strings[0] := 'z'; WriteLn(L.CommaText); L.Free; L := nil; WriteLn(L = nil, ' "
     "', Assigned(L)); end.",
     "2ab TRUE 2\nz,b\nTRUE FALSE\n"},
    {"ShortCircuitEvaluation",
     "var L: TStringList; Calls: Integer;\n"
     "function Touch: Boolean; begin Inc(Calls); Result := True; end;\n"
     "begin L := nil; if (L <> nil) and (L.Count > 0) then WriteLn('never');\n"
     "  if True or Touch then; if False and Touch then; if Touch or Touch then; WriteLn(Calls); end.",
     "1\n"},
    {"MathIntrinsics",
     "var X: Double;\n"
     "begin X := 2.75; WriteLn(Frac(X):0:2, ' ', Abs(-3.5):0:1, ' ', Sqr(1.5):0:2, ' ', Odd(7), ' ', "
     "Round(Exp(1) * 1000), ' ', Round(Ln(10) * 1000));\n"
     "  WriteLn(Trunc(-2.5), ' ', Round(-2.5), ' ', Succ('a'), Pred(10), ' ', SizeOf(Integer), "
     "SizeOf(Double)); end.",
     "0.75 3.5 2.25 TRUE 2718 2303\n-2 -2 b9 48\n"},
    {"FailedOperationLeavesTargetUnchanged",
     "var N, Zero: Integer; S: string;\n"
     "begin N := 5; Zero := 0; try N := 10 div Zero; except end; WriteLn(N);\n"
     "  N := 1; N := N + N * 2; S := 'b'; S := 'a' + S; S := S + S; WriteLn(N, ' ', S); end.",
     "5\n3 abab\n"},
    {"OnExceptionHandlerSeesTheMessage",
     "var I, K: Integer;\n"
     "begin for I := 1 to 2 do begin K := I * 10;\n"
     "  try if I = 2 then raise Exception.Create('second'); K := 0; except on E: Exception do "
     "WriteLn(E.Message, K); end; end;\n"
     "  WriteLn(K); end.",
     "second20\n20\n"},
    {"OperatorsComputingIntoTheTarget",
     "var X, I, Zero: Integer; B: Byte; D: Double; S: string;\n"
     "begin X := 3; X := (X * 2) + X; I := 5; X := (X xor I) + I; Write(X, ' ');\n"
     "  B := 200; B := (B + 100) + 1; D := 1; D := (D / 4) + I; S := 'b'; S := (S + 'a') + S;\n"
     "  Zero := 0; X := 7; try X := (X + 1) div Zero; except end;\n"
     "  WriteLn(B, ' ', D:0:2, ' ', S, ' ', X); end.",
     "17 45 5.25 bab 7\n"},
    {"FieldsElementsAndParametersUpdatedInPlace",
     "type TR = record X, Y: Integer; Z: Double; S: string; end;\n"
     "var R: TR; A: array[1..3] of Integer; I, X, Zero: Integer;\n"
     "procedure Twice(var P, Q: Integer); begin P := (P + 1) + Q; Q := Q + Q; end;\n"
     "procedure Fields(var T: TR); begin T.X := T.X + T.Y; T.S := T.S + T.S; end;\n"
     "begin R.X := 2; R.Y := 5; R.X := R.X + R.X; R.Y := R.X - R.Y; R.Z := 0.5; R.Z := R.Z * R.Y;\n"
     "  R.S := 'ab'; Fields(R); Zero := 0; try R.Y := R.Y div Zero; except end;\n"
     "  WriteLn(R.X, ' ', R.Y, ' ', R.Z:0:1, ' ', R.S);\n"
     "  for I := 1 to 3 do A[I] := I; I := 2; A[I] := A[I] * A[I]; A[3] := A[3] + A[I];\n"
     "  X := 1; Twice(X, X); WriteLn(A[1], A[2], A[3], ' ', X); end.",
     "3 -1 -0.5 abab\n147 6\n"},
    {"ConditionsJumpOnTheirOperands",
     "var I, Zero, Count: Integer; Done: Boolean;\n"
     "function Check(N: Integer): Boolean; begin Write('c', N, ' '); Result := N > 1; end;\n"
     "function Fib(N: Integer): Integer;\n"
     "begin if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2); end;\n"
     "procedure Flag(var F: Boolean; N: Integer); begin if not F and (N mod 2 = 0) then F := True; end;\n"
     "begin Zero := 0; Count := 0;\n"
     "  for I := 0 to 3 do if (I > 0) and Check(I) or (I = 0) then Count := Count + 1;\n"
     "  WriteLn(Count);\n"
     "  if (Count > 0) or (10 div Zero = 1) then WriteLn('short');\n"
     "  if not ((Count = 3) and not (Fib(10) <> 55)) then WriteLn('no') else WriteLn('yes');\n"
     "  Done := False; I := 0; while not Done and (I < 10) do begin I := I + 1; Done := I mod 4 = 0; end;\n"
     "  repeat I := I + 1; until (I >= 7) or Done and (I > 100);\n"
     "  Done := False; Flag(Done, 3); Write(Done, ' '); Flag(Done, 4); WriteLn(Done, ' ', I);\n"
     "  for I := 1 to 3 do for Count := I to 3 do case I * Count of 1, 4: Write('s'); 2..3: Write('r'); "
     "else Write('x'); end;\n"
     "  WriteLn; end.",
     "c1 c2 c3 3\nshort\nyes\nFALSE TRUE 7\nsrrsxx\n"},
    {"TemporariesOfPureExpressionsAndComputedArguments",
     "var A: array[1..6] of Integer; I, N: Integer; X, Y: Double; B: Byte; Big: Int64;\n"
     "function Sum(P: Integer; Q: Double; R: Byte; S: Int64): Double; begin Result := P + Q + R + S; end;\n"
     "function Depth(K: Integer): Integer;\n"
     "begin if K * 2 - 1 <= 1 then Result := K else Result := K * 10 + Depth(K - 1) - (K - 1) * 10; end;\n"
     "begin X := 3; Y := 4; X := (X / 2) + (Y / 8) * (X - Y); WriteLn(X:0:2);\n"
     "  for I := 1 to 6 do A[I] := I; I := 2; A[I + 1] := A[I + 1] + A[I * 2] * A[I - 1]; WriteLn(A[3]);\n"
     "  if (A[3] / 2 > 3.0) and (A[I * 3] - A[I] < 10) then WriteLn('both');\n"
     "  N := 7; B := 250; Big := 5000000000; Y := 0.5;\n"
     "  WriteLn(Sum(N - 1, Y * 4, B + 10, Big * 2):0:1, ' ', Sum(N * N, Y - Y, B, N + N):0:1, ' ', "
     "Depth(4)); "
     "end.",
     "1.00\n7\nboth\n10000000012.0 313.0 31\n"},
    {"ArrayOfConstArguments",
     "type TR = record N: Integer; end;\n"
     "var I: Integer; S: string; D: Double; B: Boolean; L: TStringList; R: TR; Big: Int64;\n"
     "procedure Show(K: Integer; const T: string); begin WriteLn(DescribeItems([K, T, K * 2])); end;\n"
     "begin I := 7; S := 'str'; D := 2.5; B := True; R.N := 4; Big := 5000000000;\n"
     "  WriteLn(DescribeItems([I, S, D, B, 'c', 'text', 12, 1.25, nil, L, R.N, I + 1, Big]));\n"
     "  WriteLn(DescribeItems([])); Show(3, 'p'); end.",
     "I7 Sstr R2.50 I1 C99 Stext I12 R1.25 N O0 I4 L8 L5000000000 \n\nI3 Sp L6 \n"},
    {"LastStatementsOfRoutinesReturnDirectly",
     "type TR = record A, B: Integer; end;\n"
     "function Grade(N: Integer): string;\n"
     "begin if N > 95 then Result := 'A' + IntToStr(N) else case N div 10 of\n"
     "  9: Result := 'A'; 7, 8: if Odd(N) then Result := 'B odd' else Result := 'B' + Copy('even', 1, 2);\n"
     "  else begin Result := 'C'; Result := Result + IntToStr(N mod 10); end; end; end;\n"
     "procedure Tally(var T: Integer; N: Integer); begin T := T + N * 2 + 1; if T > 100 then T := 0; end;\n"
     "function Guarded(N: Integer): Integer; begin try Result := 100 div N; except Result := -1; end; end;\n"
     "procedure Fill(var R: TR; N: Integer); begin with R do begin A := N; B := N * N; end; end;\n"
     "var I, T, G: Integer; S: string; R: TR;\n"
     "begin T := 0; G := 0; S := '';\n"
     "  for I := 0 to 40 do begin Tally(T, I); G := G + Guarded(I mod 5); S := Grade(I * 3 - 20); end;\n"
     "  Fill(R, 7); WriteLn(T, ' ', G, ' ', S, ' ', Grade(99), Grade(78), Grade(81), Grade(42), ' ', R.B); "
     "end.",
     "0 1655 A100 A99BevB oddC2 49\n"},
    {"StrAndVal",
     "var S: string; I, Code: Integer; R: Double;\n"
     "begin Str(42:5, S); WriteLn('[', S, ']'); Str(3.14159:0:2, S); WriteLn(S);\n"
     "  Val('123', I, Code); WriteLn(I, ' ', Code); Val('12x', I, Code); WriteLn(Code <> 0);\n"
     "  Val('2.5e1', R, Code); WriteLn(R:0:1, ' ', Code); end.",
     "[   42]\n3.14\n123 0\nTRUE\n25.0 0\n"},
};

// Registers one test per table entry, so adding an entry to kRunCases is all a new program needs.
// The names read Programs/RunTest.PrintsExpectedOutput/ followed by the entry's name, which a test
// filter can select. LastStatementsOfRoutinesReturnDirectly shows how one entry can cover many
// paths: Guarded gives -1, 100, 50, 33 and 25 for remainders 0 to 4, which is 207 a round; eight
// rounds make 1656, and I = 40 adds the last -1 for 1655.
INSTANTIATE_TEST_SUITE_P(Programs, RunTest, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& p) {
                             // Without this function GoogleTest would number the tests by
                             // position, and inserting an entry would rename those after it.
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace kx::compiler::testing
