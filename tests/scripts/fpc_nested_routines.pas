program fpc_nested_routines;
{ Nested routines use the parameters and locals of the routines around them, at any depth,
  recursively, and through their siblings. }

function Outer(N: Integer; var Acc: Integer): Integer;
var
  Count: Integer;
  Trail: string;

  procedure Bump(K: Integer);

    procedure Deep;
    begin
      Count := Count + K;
      Trail := Trail + '*';
      Inc(Acc);
    end;

  begin
    Deep;
    if K > 1 then Bump(K - 1);
  end;

  function Twice: Integer;
  begin
    Bump(1);
    Twice := Count * 2;
    Result := Result + N;
  end;

begin
  Count := 0;
  Trail := '';
  Bump(N);
  Result := Twice;
  WriteLn(Trail, ' ', Count);
end;

function SumTree(Depth: Integer): Integer;
var Total: Integer;

  procedure Walk(Level: Integer);
  var Local: Integer;
  begin
    Local := Level;
    Total := Total + Local;
    if Level < Depth then
    begin
      Walk(Level + 1);
      Walk(Level + 1);
    end;
    Total := Total + Local - Level;  { Local is this call's own }
  end;

begin
  Total := 0;
  Walk(1);
  Result := Total;
end;

procedure Counters;
var A: array[1..3] of Integer;
    I: Integer;

  procedure Later(K: Integer); forward;

  procedure First(K: Integer);
  begin
    A[K] := A[K] + 10;
    if K < 3 then Later(K + 1);
  end;

  procedure Later(K: Integer);
  begin
    A[K] := A[K] + 1;
    First(K);
  end;

begin
  for I := 1 to 3 do A[I] := I;
  First(1);
  for I := 1 to 3 do Write(A[I], ' ');
  WriteLn;
end;

function Fact(N: Integer): Int64;
  function Step(K: Integer): Int64;
  begin
    if K > N then Step := 1 else Step := K * Step(K + 1);
  end;
begin
  Fact := Step(1);
end;

{ Inside routines nested in a function, the function's name is its result, read and written. }
function Scaled(N: Integer): Integer;
  procedure SetIt(K: Integer);
  begin
    Scaled := K * N;
  end;
  function Inner: Integer;
    procedure Deeper;
    begin
      Scaled := Scaled + 1;
      Inner := 3;
    end;
  begin
    Deeper;
  end;
begin
  SetIt(4);
  Scaled := Scaled + Inner;
end;

var Acc: Integer;
begin
  Acc := 0;
  WriteLn(Outer(3, Acc), ' ', Acc);
  WriteLn(SumTree(4));
  Counters;
  WriteLn(Fact(10), ' ', Fact(20));
  WriteLn(Scaled(5));
end.
