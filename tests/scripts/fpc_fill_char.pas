program fpc_fill_char;
{ FillChar over arrays of bytes and characters, and FillChar with 0 emptying a variable. }
type TR = record A, B: Integer; S: string; end;
var B: array[1..5] of Byte; C: array[0..3] of Char; R: TR; I: Integer; N: array[1..3] of Integer;
begin
  FillChar(B, SizeOf(B), 7); for I := 1 to 5 do Write(B[I]); WriteLn;
  FillChar(B, 2, 0); for I := 1 to 5 do Write(B[I]); WriteLn;
  FillChar(C, SizeOf(C), 'x'); WriteLn(C[0], C[3]);
  R.A := 5; R.S := 'q'; FillChar(R, SizeOf(R), 0); WriteLn(R.A, R.B, '[', R.S, ']');
  N[2] := 9; FillChar(N, SizeOf(N), 0); WriteLn(N[1], N[2], N[3]);
end.
