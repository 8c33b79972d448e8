program fpc_calls_and_arrays;
{ Write order inside WriteLn, a function's name as its result, Exit(Value), overloads,
  default values, compound assignment, for-in, array constructors and open arrays. }
uses SysUtils;

type
  TColor = (Red, Green, Blue);

var
  Calls: Integer;

function Noisy(Tag: string): Integer;
begin
  Write('<', Tag, '>');
  Inc(Calls);
  Noisy := Calls;
end;

function Collatz(N: Integer): Integer;
begin
  Collatz := 0;
  while N <> 1 do
  begin
    if Odd(N) then N := 3 * N + 1 else N := N div 2;
    Collatz := Collatz + 1;
  end;
end;

function Pad(const S: string): string;
begin
  Pad := S;
  while Length(Pad) < 5 do Pad := Pad + '.';
  Pad[1] := UpCase(Pad[1]);
end;

function Clamp(X: Integer): Integer;
begin
  if X < 0 then Exit(0);
  if X > 9 then Exit(9);
  Result := X;
end;

function Describe(X: Integer): string; overload;
begin Result := 'integer ' + IntToStr(X); end;
function Describe(X: Double): string; overload;
begin Result := 'real'; end;
function Describe(const S: string): string; overload;
begin Result := 'string ' + S; end;
function Describe(A, B: Integer): string; overload;
begin Result := 'two ' + IntToStr(A * B); end;

procedure Greet(const Name: string = 'world'; Times: Integer = 2; Scale: Double = 1.5; Loud: Boolean = False);
begin
  WriteLn('hello ', Name, ' ', Times, ' ', Scale:0:2, ' ', Loud);
end;

procedure Bump(var A: array of Integer);
var I: Integer;
begin
  for I := 0 to High(A) do A[I] := A[I] * 2 + I;
end;

function Sum(const A: array of Integer): Integer;
var X: Integer;
begin
  Result := 0;
  for X in A do Result += X;
end;

var
  Fixed: array[1..4] of Integer = (1, 2, 3, 4);
  Dyn: array of Integer;
  Words: array of string = ('alpha', 'beta', 'gamma');
  I, Total: Integer;
  R: Double;
  C: Char;
  Color: TColor;
  Colors: set of TColor;
  Digits: set of 0..9;
  W: string;
begin
  WriteLn('a ', Noisy('x'), ' b ', Noisy('y'));
  Write('pending ');
  WriteLn(Noisy('z'));
  WriteLn(Collatz(27), ' ', Pad('ab'), ' ', Clamp(-5), Clamp(5), Clamp(50));
  WriteLn(Describe(3), ' | ', Describe(2.5), ' | ', Describe('x'), ' | ', Describe(6, 7));
  Greet;
  Greet('you');
  Greet('me', 3);
  Greet('it', 4, 0.25, True);
  I := 5; I += 3; I -= 1; I *= 4; R := 10; R /= 4;
  WriteLn(I, ' ', R:0:2);
  Bump(Fixed);
  for I in Fixed do Write(I, ' ');
  WriteLn(Sum(Fixed), ' ', Sum([10, 20, 30]), ' ', Sum([]));
  Dyn := [5, 6, 7];
  Bump(Dyn);
  for I in Dyn do Write(I, ' ');
  WriteLn(Length(Dyn));
  for W in Words do Write(W, ';');
  for C in 'kx!' do Write(Ord(C), ' ');
  WriteLn;
  Colors := [Blue, Red];
  for Color in Colors do Write(Color, ' ');
  Digits := [7, 2, 9, 0];
  Total := 0;
  for I in Digits do begin Write(I); Total += I; end;
  WriteLn(' ', Total);
  for Color in TColor do Write(Ord(Color));
  WriteLn;
end.
