{ Fields and elements updated in place, values negated into their target, and updates whose
  right side reads the target, another element, or calls a function. }
program UpdatesInPlace;

type
  TPoint = record X, Y: Integer; Scale: Double; Name: string; end;
  TShape = record Corner: TPoint; Count: Integer; end;

var
  Points: array[0..3] of TPoint;
  Shapes: array of TShape;
  Values: array[0..4] of Integer;
  K, I: Integer;
  D, E: Double;
  Total: Int64;

function Twice(N: Integer): Integer;
begin
  Result := N;
  Result := -Result;
  Result := Result * -2;
end;

begin
  for K := 0 to 3 do
  begin
    Points[K].X := K;
    Points[K].Y := K * 10;
    Points[K].Scale := 0.5;
    Points[K].Name := 'p';
  end;
  K := 1;
  Points[K].X := Points[K].X + 1;
  Points[K].Y := Points[K].Y + Points[K].X;
  Points[K].Scale := Points[K].Scale * Points[K].Y;
  Points[K].X := Points[K].X + Points[K].X;
  Points[K].Name := Points[K].Name + 'q' + Points[K].Name;
  I := 2;
  Points[K].Y := Points[I].Y - Points[K].Y;
  Points[K].X := Points[K].X + Twice(1);
  for I := 0 to 3 do
    WriteLn(Points[I].X, ' ', Points[I].Y, ' ', Points[I].Scale:0:2, ' ', Points[I].Name);

  SetLength(Shapes, 2);
  Shapes[1].Corner.X := 7;
  Shapes[1].Corner.X := Shapes[1].Corner.X * 3;
  Shapes[1].Count := Shapes[1].Count - Shapes[1].Corner.X;
  WriteLn(Shapes[1].Corner.X, ' ', Shapes[1].Count, ' ', Shapes[0].Count);

  for I := 0 to 4 do Values[I] := I * I;
  I := 3;
  Values[I] := Values[I] + Values[I - 1];
  Values[I - 1] := Values[I - 1] - Values[I];
  Total := 0;
  for I := 0 to 4 do Total := Total + Values[I];
  WriteLn(Values[2], ' ', Values[3], ' ', Total);

  D := 2.5;
  D := -D;
  E := -D;
  E := -E;
  I := -7;
  I := -I;
  WriteLn(D:0:2, ' ', E:0:2, ' ', I, ' ', Twice(21));
end.
