const N = 2000000;
var Composite: array[0..N] of Boolean; I, J, Count: Integer;
begin
  Count := 0;
  for I := 2 to N do
    if not Composite[I] then
    begin
      Inc(Count);
      J := I + I;
      while J <= N do
      begin
        Composite[J] := True;
        J := J + I;
      end;
    end;
  WriteLn(IntToStr(Count));
end.
