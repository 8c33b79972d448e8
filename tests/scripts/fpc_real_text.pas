program fpc_real_text;
{ Reals as Write prints them: every real type, default, width and fixed forms, rounding at
  the type's precision, negative zero and very large values. }
const
  Values: array[1..14] of Double = (2.675, 1.0625, 0.125, 0.5, 1.5, 2.5, 9.995, 99.5, 1e22,
    123456789012345678, 0.1, 1 / 3, 6.02214076e23, 1.5e-7);
var
  I, W: Integer;
  D: Double;
  S: Single;
  E: Extended;
  Z: Double;
begin
  for I := Low(Values) to High(Values) do
  begin
    D := Values[I];
    S := D;
    E := D;
    WriteLn(D, ' |', D:0:0, '|', D:0:2, '|', D:12:4, '|', D:0:20, '|', -D:10:3, '|', D:9, '|', D:1);
    WriteLn(S, ' |', S:0:2, '|', S:0:12, '|', S:11, '|', -S:0:3);
    WriteLn(E, ' |', E:0:2, '|', E:0:24, '|', E:14, '|');
  end;
  E := 2.675;
  WriteLn(E:0:2, ' ', E, ' ', E:0:25);
  S := 2.675;
  WriteLn(S:0:2, ' ', S, ' ', S:0:10);
  Z := 0;
  Z := -Z;
  WriteLn(Z:0:2, '|', Z, '|', Z:8:1, '|', -0.001:0:2);
  D := 1;
  for I := 1 to 30 do D := D * 10;
  WriteLn(D:0:1);
  D := 1e300;
  WriteLn(D:0:2, '|', D:12:2, '|');
  for W := 1 to 26 do Write(1.25:W, '|');
  WriteLn;
  WriteLn(12.5:3:0, ' ', 0.006:0:2, ' ', 0.004:0:2, ' ', 99.999:0:2, ' ', 0.05:0:1);
  WriteLn(2.5, ' ', 0.1, ' ', 1 / 3, ' ', 1e10, ' ', 3.0 * 0.5);
end.
