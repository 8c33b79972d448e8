var A: array of Integer; I, Round, Sum: Integer;
begin
  SetLength(A, 1000000);
  Sum := 0;
  for Round := 1 to 10 do
  begin
    for I := 0 to 999999 do A[I] := I;
    for I := 0 to 999999 do Sum := Sum + A[I];
  end;
end.
