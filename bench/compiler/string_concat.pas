var S: string; I: Integer;
begin
  S := '';
  for I := 1 to 2000000 do
  begin
    if I mod 100 = 0 then S := '';
    S := S + 'ab';
  end;
end.
