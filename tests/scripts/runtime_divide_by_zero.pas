program DivZero;
var a, b: Integer;
procedure Divide;
begin
  a := 10;
  b := 0;
  WriteLn('before');
  a := a div b;
  WriteLn('after');
end;
begin
  Divide;
end.
