var I: Integer; X, Y: Double;
begin
  X := 0;
  Y := 1.5;
  for I := 1 to 20000000 do
  begin
    Y := -Y;
    X := X + Y * 0.5 + 0.25;
  end;
  WriteLn(FloatToStr(X));
end.
