program NullObject;
var L: TStringList;
begin
  WriteLn('start');
  L.Add('x');
end.
