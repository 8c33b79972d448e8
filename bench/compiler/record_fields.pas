type TR = record X, Y: Integer; Z: Double; end;
var R: TR; I: Integer;
begin
  for I := 1 to 5000000 do
  begin
    R.X := R.X + 1;
    R.Y := R.Y + R.X;
    R.Z := R.Z + R.Y;
  end;
end.
