/*
 * Keeps the run-time support routines as source text in the compiled language and turns a routine
 * into a Procedure of the current compilation when its name is first requested. The text covers
 * number formatting and parsing, decimal rounding, unsigned 64-bit division, string trimming and
 * random numbers. The first request parses the whole text into prelude_ and indexes its top-level
 * routines in preludeDecls_; later requests are answered from preludeProcs_ or from that index. A
 * newly requested routine gets a signature, a procedure number and a place in pendingPrelude_, but
 * its body is not compiled here. Routines that are not requested get no number.
 */
#include "compiler/prelude.h"

#include "compiler/compilation.h"
#include "compiler/parser.h"

namespace kx::compiler {

// The support library: routines the generated code calls, written in the dialect itself.
// Reals are formatted from their exact decimal digits, which a native gives.
const char* preludeSource() {
    // The text holds declarations only, with helpers placed before the routines that call them,
    // and must not contain the sequence that closes this raw string. Real output runs from
    // __RealStr to __FixedStr or __SciStr and on to __RoundDigits. For example, 0.05 as a Double
    // with Prec 1 has E = -2, so Count = -2 + 1 + 1 = 0. __RoundDigits then looks at the first
    // digit, 5, and carries: the digits become '1' and E becomes -1. __FixedStr puts -E - 1 = 0
    // zeros in front and returns '0.1'.
    return R"PAS(
function __BoolStr(B: Boolean): string;
begin
  if B then Result := 'TRUE' else Result := 'FALSE';
end;

function __UpCase(C: Char): Char;
begin
  if (C >= 'a') and (C <= 'z') then Result := Chr(Ord(C) - 32) else Result := C;
end;

function __SpecialStr(X: Extended; var S: string): Boolean;
begin
  Result := True;
  if X <> X then S := 'Nan'
  else if X - X <> 0 then
  begin
    if X > 0 then S := '+Inf' else S := '-Inf';
  end
  else Result := False;
end;

// Count significant digits of |X| and in E the exponent of the first one, rounded the way
// Free Pascal rounds: the value is first rounded to Reliable digits (the type's dependable
// precision), or to Shown digits (the most it prints) when more are asked for, and that is
// rounded half away from zero; past Shown digits come zeros. With Count 0 the digit before
// the first one is rounded.
function __RoundDigits(X: Extended; Count, Reliable, Shown: Integer; var E: Integer): string;
var S: string; P, I, N: Integer; Carry: Boolean;
begin
  if Count > Reliable then N := Shown else N := Reliable;
  S := __DecimalDigits(X, N);
  P := Pos('|', S);
  E := StrToInt(Copy(S, P + 1, Length(S) - P));
  S := Copy(S, 1, P - 1);
  if Count >= N then
  begin
    Result := S + StringOfChar('0', Count - N);
    Exit;
  end;
  Carry := S[Count + 1] >= '5';
  Result := Copy(S, 1, Count);
  I := Count;
  while Carry and (I > 0) do
  begin
    if Result[I] = '9' then Result[I] := '0'
    else begin Result[I] := Chr(Ord(Result[I]) + 1); Carry := False; end;
    I := I - 1;
  end;
  // 9.99 rounded up is 10.0: a new first digit, one place higher.
  if Carry then
  begin
    Result := '1' + Copy(Result, 1, Count - 1);
    E := E + 1;
  end;
end;

function __FixedStr(X: Extended; Prec, Reliable, Shown: Integer): string;
var E, Count: Integer; D, IntPart, FracPart: string;
begin
  // The place of the first digit of the value itself, before any rounding.
  D := __DecimalDigits(X, 40);
  E := StrToInt(Copy(D, Pos('|', D) + 1, 10));
  Count := E + 1 + Prec;
  if Count < 0 then begin D := ''; E := -Prec - 1; end
  else
  begin
    D := __RoundDigits(X, Count, Reliable, Shown, E);
    // Rounding up may have added a place in front: one digit more of the same value.
    if Length(D) < E + 1 + Prec then D := D + '0';
  end;
  // D holds the digits from the place 10^E down to 10^-Prec.
  if E >= 0 then
  begin
    IntPart := Copy(D, 1, E + 1);
    FracPart := Copy(D, E + 2, Prec);
  end
  else
  begin
    IntPart := '0';
    FracPart := Copy(StringOfChar('0', -E - 1) + D + StringOfChar('0', Prec), 1, Prec);
  end;
  if Prec > 0 then Result := IntPart + '.' + FracPart else Result := IntPart;
end;

function __SciStr(X: Extended; Frac, ExpDigits, Reliable, Shown: Integer): string;
var E: Integer; D, ES: string;
begin
  D := __RoundDigits(X, Frac + 1, Reliable, Shown, E);
  if X = 0 then E := 0;
  if E < 0 then begin ES := '-'; E := -E; end else ES := '+';
  Result := Copy(D, 1, 1) + '.' + Copy(D, 2, Frac) + 'E' + ES + PadZ(IntToStr(E), ExpDigits);
end;

// The text of a real as Write prints it. Kind: 0 Single, 1 Double, 2 Extended, 3 Currency,
// 4 Comp.
function __RealStr(X: Extended; Width, Prec, Kind: Integer): string;
var Digits, ExpDigits, Reliable, Shown, F: Integer; Neg: Boolean;
begin
  case Kind of
    0: begin Digits := 9; ExpDigits := 2; Reliable := 10; Shown := 10; end;
    2: begin Digits := 20; ExpDigits := 4; Reliable := 19; Shown := 21; end;
    3: begin Digits := 18; ExpDigits := 2; Reliable := 19; Shown := 19; end;
    4: begin Digits := 18; ExpDigits := 4; Reliable := 19; Shown := 19; end;
  else
    begin Digits := 16; ExpDigits := 3; Reliable := 15; Shown := 17; end;
  end;
  if __SpecialStr(X, Result) then
  begin
    if (Prec < 0) and (Width < 0) then Width := Digits + ExpDigits + 5;
    Result := PadL(Result, Width);
    Exit;
  end;
  Neg := (X < 0) or ((X = 0) and (1 / X < 0));
  if Neg then X := -X;
  // Fixed text longer than a short string falls back to the exponent form.
  if Prec >= 0 then
  begin
    Result := __FixedStr(X, Prec, Reliable, Shown);
    if Neg then Result := '-' + Result;
    if Length(Result) > 255 then Prec := -1;
  end;
  if Prec < 0 then
  begin
    if Width < 0 then F := Digits else F := Width - ExpDigits - 5;
    if F < 1 then F := 1;
    if F > Digits then F := Digits;
    Result := __SciStr(X, F, ExpDigits, Reliable, Shown);
    if Neg then Result := '-' + Result else Result := ' ' + Result;
  end;
  Result := PadL(Result, Width);
end;

function __Trim(const S: string; Left, Right: Boolean): string;
var First, Last: Integer;
begin
  First := 1;
  Last := Length(S);
  if Left then while (First <= Last) and (S[First] <= ' ') do First := First + 1;
  if Right then while (Last >= First) and (S[Last] <= ' ') do Last := Last - 1;
  Result := Copy(S, First, Last - First + 1);
end;

function __IntPower(Base: Extended; Exponent: Integer): Extended;
var I: Integer;
begin
  Result := 1;
  if (Base = 0) and (Exponent = 0) then Exit;
  // A negative power is the positive power of the reciprocal, rounded as Free Pascal does.
  if Exponent < 0 then Base := 1 / Base;
  I := Abs(Exponent);
  while I > 0 do
  begin
    while not Odd(I) do begin I := I shr 1; Base := Base * Base; end;
    I := I - 1;
    Result := Result * Base;
  end;
end;

function __Power(Base, Exponent: Extended): Extended;
begin
  if Exponent = 0 then Result := 1
  else if (Base = 0) and (Exponent > 0) then Result := 0
  else if (Abs(Exponent) <= 2147483647) and (Frac(Exponent) = 0) then
    Result := __IntPower(Base, Trunc(Exponent))
  else Result := Exp(Exponent * Ln(Base));
end;

// The decimal text of a whole number 0 <= X < 2^64 (exact in Extended).
function __WholeText(X: Extended): string;
var S: string; P, E: Integer;
begin
  if X < 1 then begin Result := '0'; Exit; end;
  S := __DecimalDigits(X, 20);
  P := Pos('|', S);
  E := StrToInt(Copy(S, P + 1, Length(S) - P));
  Result := Copy(S, 1, E + 1);
end;

// A QWord is kept in an Int64: those that look negative are 2^63 and up.
function __QWordStr(X: Int64): string;
var R: Extended;
begin
  if X >= 0 then Result := Int64ToStr(X)
  else
  begin
    R := X;
    Result := __WholeText(R + 18446744073709551616.0);
  end;
end;

// Division and remainder of QWords (kept in Int64s), bit by bit.
function __QWordDivMod(A, B: Int64; WantRemainder: Boolean): Int64;
var Q, R: Int64; I: Integer;
begin
  if B = 0 then begin Result := A div B; Exit; end;
  if (A >= 0) and (B > 0) then
  begin
    if WantRemainder then Result := A mod B else Result := A div B;
    Exit;
  end;
  Q := 0;
  R := 0;
  for I := 63 downto 0 do
  begin
    R := (R shl 1) or ((A shr I) and 1);
    Q := Q shl 1;
    if (R xor $8000000000000000) >= (B xor $8000000000000000) then
    begin
      R := R - B;
      Q := Q or 1;
    end;
  end;
  if WantRemainder then Result := R else Result := Q;
end;

function __RoundEven(X: Extended): Extended;
var D: Extended;
begin
  Result := Int(X);
  D := X - Result;
  if (D > 0.5) or ((D = 0.5) and (Frac(Result / 2) <> 0)) then Result := Result + 1
  else if (D < -0.5) or ((D = -0.5) and (Frac(Result / 2) <> 0)) then Result := Result - 1;
end;

// Hi and Lo take the upper and lower half of a value of Size bytes (of a byte: its nibbles).
function __HalfOf(X: Int64; Size: Integer; Upper: Boolean): Int64;
var Bits: Integer; Mask: Int64;
begin
  Bits := Size * 4;
  Mask := (Int64(1) shl Bits) - 1;
  if Upper then Result := (X shr Bits) and Mask else Result := X and Mask;
end;

// Swap exchanges the two halves of a value of Size bytes.
function __SwapHalves(X: Int64; Size: Integer): Int64;
begin
  if Size = 1 then Result := X
  else Result := (__HalfOf(X, Size, False) shl (Size * 4)) or __HalfOf(X, Size, True);
end;

// An array of characters holds a string padded with #0; as a string it ends at the first #0.
procedure __CharsFromString(var A: array of Char; const S: string);
var I: Integer;
begin
  for I := 0 to High(A) do
    if I < Length(S) then A[I] := S[I + 1] else A[I] := #0;
end;

function __CharsToString(const A: array of Char): string;
var I: Integer;
begin
  Result := '';
  I := 0;
  while (I <= High(A)) and (A[I] <> #0) do
  begin
    Result := Result + A[I];
    I := I + 1;
  end;
end;

function __HexText(X: Extended; Digits: Integer): string;
var D: Integer; Q: Extended;
begin
  Result := '';
  repeat
    Q := Int(X / 16);
    D := Round(X - Q * 16);
    Result := Copy('0123456789ABCDEF', D + 1, 1) + Result;
    X := Q;
  until X < 1;
  while Length(Result) < Digits do Result := '0' + Result;
end;

// Digits with thousands separators: 1234567.5 -> 1,234,567.5
function __Thousands(const S: string): string;
var P, I: Integer;
begin
  P := Pos('.', S);
  if P = 0 then P := Length(S) + 1;
  Result := Copy(S, P, Length(S) - P + 1);
  I := P - 1;
  while I > 3 do
  begin
    Result := ',' + Copy(S, I - 2, 3) + Result;
    I := I - 3;
  end;
  Result := Copy(S, 1, I) + Result;
end;

// General form: the shortest of fixed and exponent text for Prec significant digits.
function __GeneralText(X: Extended; Prec: Integer): string;
var D, M: string; E, K: Integer;
begin
  if X = 0 then begin Result := '0'; Exit; end;
  D := __RoundDigits(X, Prec, 19, 21, E);
  K := Length(D);
  while (K > 1) and (D[K] = '0') do K := K - 1;
  D := Copy(D, 1, K);
  if (E >= Prec) or (E < -5) then
  begin
    M := Copy(D, 1, 1);
    if K > 1 then M := M + '.' + Copy(D, 2, K - 1);
    Result := M + 'E' + IntToStr(E);
  end
  else if E < 0 then Result := '0.' + StringOfChar('0', -E - 1) + D
  else if K <= E + 1 then Result := D + StringOfChar('0', E + 1 - K)
  else Result := Copy(D, 1, E + 1) + '.' + Copy(D, E + 2, K - E - 1);
end;

procedure __FormatError(const Fmt: string);
begin
  raise Exception.Create('Invalid argument index in format "' + Fmt + '"');
end;

// Format(Fmt, [Args]): each argument comes as its text, its value as a real and its kind:
// 0 Integer, 1 Cardinal, 2 Int64, 10..13 a real (Single, Double, Extended, Currency),
// 20 a string or character, 30 a Boolean.
function __Format(const Fmt: string; const Texts: array of string; const Reals: array of Extended;
  const Kinds: array of Integer): string;
var I, N, Arg, Width, Prec, K, E: Integer; Left, Neg: Boolean; C: Char; S: string; X: Extended;

  function Number(var Value: Integer): Boolean;
  begin
    Result := False;
    if (I <= N) and (Fmt[I] = '*') then
    begin
      if (Arg > High(Kinds)) or (Kinds[Arg] > 2) then __FormatError(Fmt);
      Value := Trunc(Reals[Arg]);
      Arg := Arg + 1;
      I := I + 1;
      Result := True;
      Exit;
    end;
    while (I <= N) and (Fmt[I] >= '0') and (Fmt[I] <= '9') do
    begin
      if not Result then Value := 0;
      Value := Value * 10 + Ord(Fmt[I]) - 48;
      I := I + 1;
      Result := True;
    end;
  end;

begin
  Result := '';
  N := Length(Fmt);
  I := 1;
  Arg := 0;
  while I <= N do
  begin
    C := Fmt[I];
    I := I + 1;
    if (C <> '%') then begin Result := Result + C; Continue; end;
    if (I <= N) and (Fmt[I] = '%') then begin Result := Result + '%'; I := I + 1; Continue; end;
    Width := -1;
    Prec := -1;
    K := -1;
    if Number(K) and (I <= N) and (Fmt[I] = ':') then
    begin
      Arg := K;
      I := I + 1;
    end
    else if K >= 0 then Width := K;
    Left := (I <= N) and (Fmt[I] = '-');
    if Left then I := I + 1;
    if Width < 0 then Number(Width);
    if (I <= N) and (Fmt[I] = '.') then
    begin
      I := I + 1;
      Prec := 0;
      Number(Prec);
    end;
    if I > N then __FormatError(Fmt);
    C := UpCase(Fmt[I]);
    I := I + 1;
    if Arg > High(Kinds) then __FormatError(Fmt);
    K := Kinds[Arg];
    X := Reals[Arg];
    Arg := Arg + 1;
    Neg := X < 0;
    case C of
      'D', 'U', 'X', 'P':
        begin
          if K > 2 then __FormatError(Fmt);
          if Neg and (C <> 'D') then
          begin
            if K = 2 then X := X + 18446744073709551616.0 else X := X + 4294967296.0;
          end;
          if C = 'D' then S := __WholeText(Abs(X))
          else if C = 'U' then S := __WholeText(X)
          else if C = 'X' then S := __HexText(X, 1)
          else S := __HexText(X, 16);
          if (C <> 'P') and (Prec > Length(S)) then S := StringOfChar('0', Prec - Length(S)) + S;
          if Neg and (C = 'D') then S := '-' + S;
        end;
      'F', 'N', 'M', 'E', 'G':
        begin
          if (K < 10) or (K > 13) then
            if K > 2 then __FormatError(Fmt);
          if Neg then X := -X;
          if C = 'E' then
          begin
            if Prec < 0 then Prec := 17;
            if Prec < 2 then Prec := 2;
            S := __RoundDigits(X, Prec, 19, 21, E);
            if X = 0 then E := 0;
            S := Copy(S, 1, 1) + '.' + Copy(S, 2, Prec - 1) + 'E';
            if E < 0 then S := S + '-' else S := S + '+';
            S := S + PadZ(IntToStr(Abs(E)), 3);
          end
          else if C = 'G' then
          begin
            if Prec <= 0 then Prec := 17;
            S := __GeneralText(X, Prec);
          end
          else
          begin
            if Prec < 0 then Prec := 2;
            if Prec > 18 then Prec := 18;
            S := __FixedStr(X, Prec, 19, 21);
            if C <> 'F' then S := __Thousands(S);
            if C = 'M' then S := S + '$';
          end;
          if Neg then S := '-' + S;
        end;
      'S':
        begin
          if K <> 20 then __FormatError(Fmt);
          S := Texts[Arg - 1];
          if (Prec >= 0) and (Prec < Length(S)) then S := Copy(S, 1, Prec);
        end;
    else
      raise Exception.Create('Invalid format specifier "' + C + '" in format "' + Fmt + '"');
    end;
    if Left then S := PadR(S, Width) else S := PadL(S, Width);
    Result := Result + S;
  end;
end;

// Random numbers as Free Pascal draws them: a Mersenne twister seeded from RandSeed whenever
// RandSeed changed (which then holds its complement). State: 624 words, the index of the next
// one, the seed they came from.
function __RandomWord(var State: array of Int64; var Seed: Cardinal): Int64;
var I: Integer; Y, Z: Int64;
begin
  if (Seed <> State[625]) or (State[624] > 624) then
  begin
    State[0] := Seed;
    for I := 1 to 623 do
    begin
      Y := State[I - 1] xor (State[I - 1] shr 30);
      State[I] := (Y * 1812433253 + I) and $FFFFFFFF;
    end;
    Seed := not Seed;
    State[625] := Seed;
    State[624] := 624;
  end;
  if State[624] >= 624 then
  begin
    for I := 0 to 623 do
    begin
      Y := (State[I] and $80000000) or (State[(I + 1) mod 624] and $7FFFFFFF);
      Z := State[(I + 397) mod 624] xor (Y shr 1);
      if Odd(Y) then Z := Z xor $9908B0DF;
      State[I] := Z;
    end;
    State[624] := 0;
  end;
  I := State[624];
  Y := State[I];
  State[624] := I + 1;
  Y := Y xor (Y shr 11);
  Y := Y xor ((Y shl 7) and $9D2C5680);
  Y := Y xor ((Y shl 15) and $EFC60000);
  Y := Y xor (Y shr 18);
  Result := Y and $FFFFFFFF;
end;

function __RandomInt(var State: array of Int64; var Seed: Cardinal; L: Integer): Integer;
var W: Int64;
begin
  if L < 0 then L := L + 1;
  W := __RandomWord(State, Seed) * L;
  if W >= 0 then Result := W shr 32 else Result := -((-W + 4294967295) shr 32);
end;

function __RandomInt64(var State: array of Int64; var Seed: Cardinal; L: Int64): Int64;
var Low: Int64;
begin
  Low := __RandomWord(State, Seed);
  Result := ((__RandomWord(State, Seed) shl 32) or Low) and $7FFFFFFFFFFFFFFF;
  if L > 0 then Result := Result mod L else Result := 0;
end;

function __RandomReal(var State: array of Int64; var Seed: Cardinal): Extended;
begin
  Result := __RandomWord(State, Seed);
  Result := Result / 4294967296.0;
end;

// Val for integers as Free Pascal reads them: blanks first, a sign, a $, %, & or 0x prefix;
// Code is the position of the first character that does not belong, 0 when all do.
function __ValInt(const S: string; var Code: Integer): Int64;
var I, N, Base, D: Integer; Neg, Any: Boolean; V: Int64; C: Char;
begin
  Result := 0;
  N := Length(S);
  I := 1;
  while (I <= N) and ((S[I] = ' ') or (S[I] = #9)) do I := I + 1;
  Neg := False;
  if (I <= N) and ((S[I] = '-') or (S[I] = '+')) then begin Neg := S[I] = '-'; I := I + 1; end;
  Base := 10;
  if (I <= N) and (S[I] = '$') then begin Base := 16; I := I + 1; end
  else if (I <= N) and (S[I] = '%') then begin Base := 2; I := I + 1; end
  else if (I <= N) and (S[I] = '&') then begin Base := 8; I := I + 1; end
  else if (I < N) and (S[I] = '0') and ((S[I + 1] = 'x') or (S[I + 1] = 'X')) then begin Base := 16; I := I + 2; end;
  V := 0;
  Any := False;
  while I <= N do
  begin
    C := UpCase(S[I]);
    if (C >= '0') and (C <= '9') then D := Ord(C) - 48
    else if (C >= 'A') and (C <= 'F') then D := Ord(C) - 55
    else D := 99;
    if D >= Base then begin Code := I; Exit; end;
    V := V * Base + D;
    Any := True;
    I := I + 1;
  end;
  if not Any then begin Code := I; Exit; end;
  Code := 0;
  if Neg then V := -V;
  Result := V;
end;

function __ValReal(const S: string; var Code: Integer): Extended;
var I, N: Integer; Text, Digits: string; Any: Boolean;

  function Run: string;
  begin
    Result := '';
    while (I <= N) and (S[I] >= '0') and (S[I] <= '9') do begin Result := Result + S[I]; I := I + 1; end;
  end;

begin
  Result := 0;
  N := Length(S);
  I := 1;
  while (I <= N) and ((S[I] = ' ') or (S[I] = #9)) do I := I + 1;
  Text := '';
  if (I <= N) and ((S[I] = '-') or (S[I] = '+')) then begin Text := S[I]; I := I + 1; end;
  Digits := Run;
  Any := Digits <> '';
  if Digits = '' then Digits := '0';
  Text := Text + Digits + '.';
  if (I <= N) and (S[I] = '.') then
  begin
    I := I + 1;
    Digits := Run;
    Any := Any or (Digits <> '');
    Text := Text + Digits;
  end;
  Text := Text + '0';
  if not Any then begin Code := I; Exit; end;
  if (I <= N) and ((S[I] = 'e') or (S[I] = 'E')) then
  begin
    I := I + 1;
    Text := Text + 'E';
    if (I <= N) and ((S[I] = '-') or (S[I] = '+')) then begin Text := Text + S[I]; I := I + 1; end;
    Digits := Run;
    if Digits = '' then begin Code := I; Exit; end;
    Text := Text + Digits;
  end;
  if I <= N then begin Code := I; Exit; end;
  Code := 0;
  Result := StrToFloat(Text);
end;
)PAS";
}

// Returns the Procedure for a support routine, or nullptr if the library has no top-level routine
// of that name. The name must be spelled as the tree's name.upper, because both maps are keyed by
// it. A first request changes procs_, writer_, preludeProcs_ and pendingPrelude_; a repeated one
// changes nothing and gives the same pointer. Only the named routine is registered: asking for
// __RealStr does not bring in __FixedStr or __SciStr, which it calls, so those need requests of
// their own. scopes_ must hold at least the system scope at its front.
Procedure* Compilation::preludeProcedure(const std::string& upper) {
    // The lookup uses find, not the index operator, which would insert a null entry for an unknown
    // name and make the next request look like a hit.
    auto found = preludeProcs_.find(upper);
    // Returning early here keeps one Procedure and one number for each routine. Without it a
    // second use of the same routine would register it again and queue its body twice.
    if (found != preludeProcs_.end()) return found->second;
    // The parse is put off until a support routine is first needed and is done once per
    // Compilation. prelude_ then has to stay as it is, because preludeDecls_ and the decl field of
    // registered procedures hold raw pointers into its tree.
    if (!prelude_) {
        // A separate collector keeps messages about the library text out of the diagnostics of the
        // user's program, where their positions would refer to source the user did not write.
        Diagnostics preludeDiags("<support>");
        // parseProgram expects a whole program, while the library is only a run of declarations,
        // so an empty main block is added to complete it. The joined string is a temporary that
        // dies at the end of this statement, and parseProgram receives only a view of it, so the
        // tree must not keep views into the source.
        prelude_ = std::make_unique<Program>(
            parseProgram(std::string(preludeSource()) + "begin end.", preludeDiags));
        // Only the outermost declarations are indexed. Number inside __Format and Run inside
        // __ValReal are nested, so they cannot be requested by name and exist only as part of the
        // routine around them. The index holds one declaration per name: if the library declared a
        // name twice, the later one would replace the earlier, so support routines cannot be
        // overloaded.
        for (const Decl& d : prelude_->block.decls)
            if (d.kind == Decl::Proc) preludeDecls_[d.procDecl->name.upper] = d.procDecl.get();
    }
    // This index covers all top-level routines of the library, while preludeProcs_ covers only
    // those already registered. Reaching this point means the routine either has not been used yet
    // or does not exist.
    auto it = preludeDecls_.find(upper);
    // An unknown name leaves before anything is registered, so no number is spent and the scopes
    // are untouched. The caller has to handle the null result.
    if (it == preludeDecls_.end()) return nullptr;
    // A reference is enough, since the declaration belongs to the tree in prelude_ and stays in
    // place after this call.
    const ProcDecl& decl = *it->second;
    // Signatures of the support routines use only predefined types: resolve them in the
    // system scope so that the program's names cannot interfere.
    std::vector<std::unordered_map<std::string, Symbol>> saved;
    // Swapping with an empty vector moves the whole scope stack aside without copying it. With a
    // stack of system, program and local scopes, scopes_ is empty after this line and holds just a
    // copy of the system scope after the next. From here to the swap back there must be no early
    // return, or the compilation would go on without the program's scopes.
    saved.swap(scopes_);
    // The front scope is copied, not moved, because saved has to be put back complete once the
    // signature is resolved. If a program declared its own type named Integer, the Digits
    // parameter of __HexText would still get the predefined one.
    scopes_.push_back(saved.front());
    // The address of this new element is kept in preludeProcs_ and pendingPrelude_ and returned to
    // the caller, so procs_ must be a container that does not move its elements when it grows.
    procs_.emplace_back();
    Procedure* p = &procs_.back();
    p->name = decl.name.name;
    p->upper = upper;
    // The declaration carries the parameters and the body, so the queued Procedure has all that is
    // needed to compile the routine later.
    p->decl = &decl;
    // The routine counts as defined from the start because its body is already in the parsed tree,
    // even though only a placeholder has been emitted for it when this method returns.
    p->defined = true;
    p->isPrelude = true;
    // One Param is a group of names that share a mode and a type, while the signature needs one
    // entry per name. __RoundDigits declares three groups, X, then Count, Reliable and Shown, then
    // var E, which become five entries. The order of declaration must be kept, since it gives each
    // parameter its position in the signature.
    for (const Param& prm : decl.params) {
        // The type is resolved once per group, while scopes_ holds only the system scope. A
        // support routine whose signature used a type declared elsewhere could not be resolved
        // here.
        const Type* pt = resolveType(prm.type.get());
        // For an open array the declared type is that of the element, so the parameter's own type
        // has to be built from it: "array of Char" in __CharsToString first gives Char and then
        // the open array of Char. The null test keeps an unresolved element type from being
        // wrapped.
        if (prm.openArray && pt) pt = types_.openArrayOf(pt);
        for (const Ident& n : prm.names) {
            // A fresh entry is made for each name because the previous one has been moved into the
            // signature.
            ParamInfo info;
            info.name = n.name;
            info.upper = n.upper;
            // The signature knows two cases here: var parameters keep their mode, and the rest,
            // const ones included, become Value. In __ValInt, "const S" is therefore Value and
            // "var Code" is Var, which lets the routine hand the error position back to its
            // caller.
            info.mode = prm.mode == ParamMode::Var ? PassMode::Var : PassMode::Value;
            info.type = pt;
            p->sig.params.push_back(std::move(info));
        }
    }
    // Procedures such as __FormatError and __CharsFromString declare no result, and for them
    // sig.result keeps its initial value. The result type is a name like those of the parameters,
    // so it has to be resolved before the program's scopes return.
    if (decl.result) p->sig.result = resolveType(decl.result.get());
    // This puts the program's scopes back exactly as they were. The temporary stack ends up in
    // saved and is destroyed when the method returns.
    scopes_.swap(saved);
    // The number is needed now, so that calls can refer to the routine before its code exists.
    // Until a real body takes its place, the number stands for a procedure of a single Ret
    // instruction. Numbers therefore follow the order of first requests, not the order of the
    // library text.
    p->number = writer_.addProc(script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)});
    // The entry is made only once the signature and the number are complete, so a later hit at the
    // top of this method gives a Procedure that is ready to be called.
    preludeProcs_[upper] = p;
    // Queuing the routine rather than compiling it here keeps this method from starting on another
    // body while its caller may be in the middle of one. The early return for known names ensures
    // that a routine enters the queue once.
    pendingPrelude_.push_back(p);
    return p;
}

}  // namespace kx::compiler
