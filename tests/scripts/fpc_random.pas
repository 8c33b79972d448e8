program fpc_random;
{ Random draws Free Pascal's sequence: from the initial seed, after RandSeed is set, for
  Integer, Int64 and real results. }
var
  I: Integer;
  X: Double;
  Low, High: Integer;
begin
  for I := 1 to 8 do Write(Random(1000), ' ');
  WriteLn;
  for I := 1 to 3 do Write(Random:0:10, ' ');
  WriteLn;
  RandSeed := 42;
  for I := 1 to 5 do Write(Random(1000), ' ');
  WriteLn;
  for I := 1 to 3 do Write(Random(-10), ' ');
  WriteLn(Random(Int64(1) shl 40), ' ', RandSeed);
  Low := 100; High := -1;
  for I := 1 to 2000 do
  begin
    X := Random(10);
    if X < Low then Low := Round(X);
    if X > High then High := Round(X);
  end;
  WriteLn(Low, ' ', High);
  Randomize;
  I := Random(6);
  WriteLn((I >= 0) and (I < 6));
end.
