program fpc_tp_mode;
{ In Turbo Pascal mode a parameter may be named like its function (inside, the name is the
  parameter), and a field opened by 'with' may count a for loop. Slice passes the first
  elements of an array. }
{$mode tp}
type
  TR = record X: Integer; end;

function Bump(var Bump: LongInt): LongInt;
begin
  Bump := Bump + 1;
end;

procedure Show(const V: array of Integer);
var I: Integer;
begin
  for I := 0 to High(V) do Write(V[I], ' ');
  WriteLn;
end;

var
  Count: LongInt;
  R: TR;
  A: array[1..4] of Integer;
begin
  Count := 5;
  Bump(Count);
  Bump(Count);
  WriteLn(Count);
  with R do for X := 1 to 3 do Write(X);
  WriteLn;
  A[1] := 10; A[2] := 20; A[3] := 30; A[4] := 40;
  Show(Slice(A, 2));
  Show(A);
end.
