var I, T, Sum: Integer;
begin
  Sum := 0;
  for I := 1 to 20000000 do
  begin
    T := I and 7;
    Sum := (Sum xor I) + T;
  end;
end.
