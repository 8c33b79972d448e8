type TItem = record X, Y: Integer; Z: Double; end;
var Items: array[0..999] of TItem; I, K: Integer;
begin
  for I := 1 to 1000000 do
  begin
    K := I mod 1000;
    Items[K].X := Items[K].X + 1;
    Items[K].Y := Items[K].Y + Items[K].X;
    Items[K].Z := Items[K].Z + Items[K].Y;
  end;
  WriteLn(IntToStr(Items[7].Y));
end.
