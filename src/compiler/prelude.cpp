#include "compiler/prelude.h"

#include "compiler/compilation.h"
#include "compiler/parser.h"

namespace kx::compiler {

// The support library: routines the generated code calls, written in the dialect itself.
// Reals are formatted from their exact decimal digits, which a native gives.
const char* preludeSource() {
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
  __RoundDigits(X, Reliable, Reliable, Shown, E);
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

// The text of a real as Write prints it. Kind: 0 Single, 1 Double, 2 Extended, 3 Currency.
function __RealStr(X: Extended; Width, Prec, Kind: Integer): string;
var Digits, ExpDigits, Reliable, Shown, F: Integer; Neg: Boolean;
begin
  case Kind of
    0: begin Digits := 9; ExpDigits := 2; Reliable := 10; Shown := 10; end;
    2: begin Digits := 20; ExpDigits := 4; Reliable := 19; Shown := 21; end;
    3: begin Digits := 18; ExpDigits := 2; Reliable := 19; Shown := 19; end;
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

function __ValInt(S: string; var Code: Integer): Int64;
begin
  Code := 0;
  Result := StrToIntDef(S, 0);
  if Result <> StrToIntDef(S, 1) then Code := 1;
end;

function __ValReal(S: string; var Code: Integer): Extended;
var I, N: Integer; C: Char; Digits: Boolean;
begin
  // Accept what StrToFloat accepts without letting it raise: sign, digits, point, exponent.
  Code := 0;
  N := Length(S);
  Digits := False;
  for I := 1 to N do
  begin
    C := S[I];
    if (C >= '0') and (C <= '9') then Digits := True
    else if not ((C = '.') or (C = 'e') or (C = 'E') or (((C = '+') or (C = '-')) and
      ((I = 1) or (S[I - 1] = 'e') or (S[I - 1] = 'E')))) then
    begin
      Code := I;
      Result := 0;
      Exit;
    end;
  end;
  if not Digits then begin Code := 1; Result := 0; Exit; end;
  Result := StrToFloat(S);
end;
)PAS";
}

Procedure* Compilation::preludeProcedure(const std::string& upper) {
    auto found = preludeProcs_.find(upper);
    if (found != preludeProcs_.end()) return found->second;
    if (!prelude_) {
        Diagnostics preludeDiags("<support>");
        prelude_ = std::make_unique<Program>(
            parseProgram(std::string(preludeSource()) + "begin end.", preludeDiags));
        for (const Decl& d : prelude_->block.decls)
            if (d.kind == Decl::Proc) preludeDecls_[d.procDecl->name.upper] = d.procDecl.get();
    }
    auto it = preludeDecls_.find(upper);
    if (it == preludeDecls_.end()) return nullptr;
    const ProcDecl& decl = *it->second;
    // Signatures of the support routines use only predefined types: resolve them in the
    // system scope so that the program's names cannot interfere.
    std::vector<std::unordered_map<std::string, Symbol>> saved;
    saved.swap(scopes_);
    scopes_.push_back(saved.front());
    procs_.emplace_back();
    Procedure* p = &procs_.back();
    p->name = decl.name.name;
    p->upper = upper;
    p->decl = &decl;
    p->defined = true;
    p->isPrelude = true;
    for (const Param& prm : decl.params) {
        const Type* pt = resolveType(prm.type.get());
        for (const Ident& n : prm.names) {
            ParamInfo info;
            info.name = n.name;
            info.upper = n.upper;
            info.mode = prm.mode == ParamMode::Var ? PassMode::Var : PassMode::Value;
            info.type = pt;
            p->sig.params.push_back(std::move(info));
        }
    }
    if (decl.result) p->sig.result = resolveType(decl.result.get());
    scopes_.swap(saved);
    p->number = writer_.addProc(script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)});
    preludeProcs_[upper] = p;
    pendingPrelude_.push_back(p);
    return p;
}

}  // namespace kx::compiler
