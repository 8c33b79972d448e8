program NumberText;
{ The text Write gives numbers: integers, Booleans, characters and reals with and without width
  and precision, compared byte for byte with Free Pascal. }
var
  D: Double;
  S: Single;
  I: Integer;
  L: Int64;
  C: Cardinal;
  W: Word;
  B: Byte;
  Values: array[1..9] of Double;
  K: Integer;
begin
  Values[1] := 0; Values[2] := 1; Values[3] := -1; Values[4] := 3.14159265358979;
  Values[5] := 2.5; Values[6] := -0.001; Values[7] := 123456789.125; Values[8] := 1e-10;
  Values[9] := 6.02214076e23;
  for K := 1 to 9 do
  begin
    D := Values[K];
    WriteLn(D);
    WriteLn(D:0:0, '|', D:0:2, '|', D:12:4, '|', D:15, '|', D:9, '|', D:1:1);
  end;
  S := 0.1;
  WriteLn(S);
  WriteLn(S:0:5, ' ', S:12);
  I := -2147483647 - 1;
  L := 9223372036854775807;
  C := 4294967295;
  W := 65535;
  B := 255;
  WriteLn(I, ' ', L, ' ', C, ' ', W, ' ', B);
  WriteLn(I:14, '|', B:1, '|', -5:4, '|', True:6, '|', False, '|', 'x':4, '|', 'abc':2);
  D := 1 / 3;
  WriteLn(D, ' ', D * 3, ' ', D:0:16);
  D := 1 / 7 * 1e5;
  WriteLn(D:20:10);
  { Typecasts of constants keep the low bytes, as those of variables do. }
  WriteLn(Byte(300), ' ', Word(-1), ' ', ShortInt(200), ' ', Ord(Char(321)), ' ', Word(70000), ' ',
    Integer(Cardinal(4294967295)), ' ', SmallInt(40000));
end.
