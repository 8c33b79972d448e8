var d: array of Integer; s: string;
begin
  s := 'abc';
  WriteLn(s[2]);
  SetLength(d, 2);
  d[5] := 1;
end.
