#include "compiler/prelude.h"

#include "compiler/compilation.h"
#include "compiler/parser.h"

namespace kx::compiler {

// Reals are formatted from their exact digits: the value is scaled by a power of ten (exact
// up to 10^27 in Extended) and rounded once, so a Double prints the same 17 digits as Free
// Pascal prints. Fixed notation rounds half away from zero, as Free Pascal does.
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

function __Pow10(N: Integer): Extended;
var I: Integer;
begin
  Result := 1;
  for I := 1 to N do Result := Result * 10;
end;

function __Digits(V: Extended; Count: Integer): string;
var Q: Extended; D: Integer;
begin
  Result := '';
  while (Count > 0) or (V >= 1) do
  begin
    Q := Int(V / 10);
    D := Round(V - Q * 10);
    if D < 0 then D := 0;
    if D > 9 then D := 9;
    Result := Chr(48 + D) + Result;
    V := Q;
    Count := Count - 1;
  end;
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

function __FixedStr(X: Extended; Prec, Significant: Integer): string;
var Neg: Boolean; V: Extended; S: string; L: Integer;
begin
  Neg := X < 0;
  if Neg then X := -X;
  V := Int(X * __Pow10(Prec) + 0.5);
  S := __Digits(V, Prec + 1);
  L := Length(S);
  // Digits beyond the type's precision print as zeros.
  if L > Significant then
  begin
    V := Int(V / __Pow10(L - Significant) + 0.5);
    S := __Digits(V, 1) + StringOfChar('0', L - Significant);
    L := Length(S);
  end;
  if Prec > 0 then S := Copy(S, 1, L - Prec) + '.' + Copy(S, L - Prec + 1, Prec);
  if Neg then S := '-' + S;
  Result := S;
end;

function __SciStr(X: Extended; Frac, ExpDigits: Integer): string;
var Neg: Boolean; E: Integer; V, Top: Extended; S, ES: string;
begin
  Neg := X < 0;
  if Neg then X := -X;
  E := 0;
  V := 0;
  if X <> 0 then
  begin
    V := X;
    while V >= 10 do begin V := V / 10; E := E + 1; end;
    while V < 1 do begin V := V * 10; E := E - 1; end;
    if Frac - E >= 0 then V := Int(X * __Pow10(Frac - E) + 0.5)
    else V := Int(X / __Pow10(E - Frac) + 0.5);
    Top := __Pow10(Frac + 1);
    if V >= Top then begin V := Int(V / 10 + 0.5); E := E + 1; end;
    if V < Top / 10 then
    begin
      E := E - 1;
      if Frac - E >= 0 then V := Int(X * __Pow10(Frac - E) + 0.5)
      else V := Int(X / __Pow10(E - Frac) + 0.5);
    end;
  end;
  S := __Digits(V, Frac + 1);
  S := Copy(S, 1, 1) + '.' + Copy(S, 2, Frac);
  if E < 0 then begin ES := '-'; E := -E; end else ES := '+';
  ES := 'E' + ES + PadZ(IntToStr(E), ExpDigits);
  if Neg then S := '-' + S else S := ' ' + S;
  Result := S + ES;
end;

function __RealStr(X: Extended; Width, Prec, Digits, ExpDigits: Integer): string;
var F: Integer;
begin
  if __SpecialStr(X, Result) then
  begin
    Result := PadL(Result, Width);
    Exit;
  end;
  if Prec >= 0 then Result := __FixedStr(X, Prec, Digits + 1)
  else
  begin
    if Width < 0 then F := Digits else F := Width - ExpDigits - 5;
    if F < 1 then F := 1;
    if F > Digits then F := Digits;
    Result := __SciStr(X, F, ExpDigits);
  end;
  Result := PadL(Result, Width);
end;

function __Exp(X: Extended): Extended;
var N, I: Integer; Term, Sum: Extended;
begin
  // e^x = (e^(x/2^n))^(2^n) with x/2^n small enough for a short series.
  N := 0;
  while (X > 0.5) or (X < -0.5) do begin X := X / 2; N := N + 1; end;
  Sum := 1; Term := 1;
  for I := 1 to 24 do begin Term := Term * X / I; Sum := Sum + Term; end;
  for I := 1 to N do Sum := Sum * Sum;
  Result := Sum;
end;

function __Ln(X: Extended): Extended;
var K: Integer; Y, Y2, Term, Sum: Extended; I: Integer;
begin
  if X <= 0 then begin Result := (X - X) / 0; Exit; end;
  // ln x = k ln 2 + ln m with m in [0.5, 1); ln m by the series of artanh.
  K := 0;
  while X >= 1 do begin X := X / 2; K := K + 1; end;
  while X < 0.5 do begin X := X * 2; K := K - 1; end;
  Y := (X - 1) / (X + 1);
  Y2 := Y * Y;
  Term := Y; Sum := 0;
  for I := 0 to 40 do begin Sum := Sum + Term / (2 * I + 1); Term := Term * Y2; end;
  Result := 2 * Sum + K * 0.693147180559945309417232121458176568;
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
        for (const Ident& n : prm.names)
            p->sig.params.push_back({n.name, n.upper,
                                     prm.mode == ParamMode::Var ? PassMode::Var : PassMode::Value, pt, false,
                                     0});
    }
    if (decl.result) p->sig.result = resolveType(decl.result.get());
    scopes_.swap(saved);
    p->number = writer_.addProc(script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)});
    preludeProcs_[upper] = p;
    pendingPrelude_.push_back(p);
    return p;
}

}  // namespace kx::compiler
