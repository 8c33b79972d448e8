var S: string; I, Total: Integer;
begin
  S := '';
  Total := 0;
  for I := 1 to 1000000 do
  begin
    S := S + 'x';
    if Length(S) >= 1000 then S := '';
    Total := Total + Length(S);
  end;
  WriteLn(IntToStr(Total));
end.
