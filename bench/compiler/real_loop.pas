var I: Integer; X, A, B: Double;
begin
  X := 0;
  for I := 1 to 5000000 do
  begin
    A := I * 0.5;
    B := I + 1.0;
    X := X + A / B;
  end;
end.
