program Range;
var a: array[1..3] of Integer; i: Integer;
begin
  for i := 1 to 4 do
  begin
    a[i] := i;
    WriteLn(i);
  end;
end.
