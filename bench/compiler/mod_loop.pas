var I, Sum: Integer;
begin
  Sum := 0;
  for I := 1 to 30000000 do
    Sum := Sum + I mod 7;
  WriteLn(IntToStr(Sum));
end.
