program Misc(output);
uses SysUtils;
type
  TVec = record X, Y, Z: Single; end;
  TPair = record Key: string; Value: Integer; end;
var
  V: Variant; C: Currency; P: PChar; S: string; F: Single; A: TVec3f; B: TVec3f;
  Pairs: array[1..3] of TPair; Names: array of string; i: Integer; dt: TDateTime;
  E: Extended;
function MakePair(const K: string; N: Integer): TPair;
begin
  Result.Key := K;
  Result.Value := N;
end;
begin
  V := 5; V := V + 10; WriteLn(V);
  V := 'text'; WriteLn(V);
  C := 2.5; C := C * 3; WriteLn(C:0:2);
  S := 'pchar'; P := PChar(S); WriteLn(P);
  F := 1.25; WriteLn(F:0:3);
  A := Vector(1, 2, 3);
  B := VectorAdd(A, A);
  WriteLn(B.X:0:1, ' ', B.Y:0:1, ' ', B.Z:0:1);
  Pairs[2] := MakePair('two', 2);
  WriteLn(Pairs[2].Key, '=', Pairs[2].Value, ' ', MakePair('x', 9).Value);
  SetLength(Names, 2); Names[0] := 'alpha'; Names[1] := Names[0] + '!';
  for i := 0 to High(Names) do WriteLn(Names[i]);
  dt := 25569.5; WriteLn(dt:0:1);
  E := 1 / 3; WriteLn(E:0:10);
  WriteLn(Pi:0:5, ' ', Sqrt(2):0:4, ' ', Sin(0):0:1);
  WriteLn(UpperCase('abc'), ' ', IntToStr(-5), ' ', StrToInt('$1F'), ' ', Trim('  x  '), '|');
end.
