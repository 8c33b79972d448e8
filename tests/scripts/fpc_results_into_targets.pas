{ Function results written straight into the variable they are assigned to, where no one else
  can see that variable, and kept apart where someone can: a var parameter, a nested routine,
  an argument or the other operand that reads it. }
program ResultsIntoTargets;

function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);
end;

function Bumped(var A: Integer): Integer;
begin
  Result := 5;
  A := A + 1;
end;

function Twice(N: Integer): Integer;
begin
  Result := N * 2;
end;

function ThroughVar(N: Integer): Integer;
var L: Integer;
begin
  L := N;
  L := Bumped(L);
  Result := L;
end;

function OwnResultRead(N: Integer): Integer;
begin
  Result := N;
  Result := Twice(Result) + Result;
  Result := Twice(N) - Result;
end;

function WithNested(N: Integer): Integer;
var L: Integer;
  function Seven(X: Integer): Integer;
  begin
    Result := 7 + X;
    L := L + 100;
  end;
begin
  L := N;
  L := Seven(0);
  Result := L;
end;

function Chain(N: Integer): Integer;
var A, B: Integer;
begin
  A := Twice(N);
  B := Twice(A) + Twice(N);
  Result := A * 1000 + B;
end;

begin
  WriteLn(Fib(20));
  WriteLn(ThroughVar(1));
  WriteLn(OwnResultRead(3));
  WriteLn(WithNested(1));
  WriteLn(Chain(4));
end.
