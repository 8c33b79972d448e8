program fpc_types_and_literals;
{ Free Pascal's integer, Boolean, real and string types beyond the basic ones, literals,
  typed constants, variant records, enumerations with values, arrays of characters. }
type
  TCode = (cNone, cLow = 5, cMid, cHigh = 20);
  TMeters = type LongInt;
  TKind = (kCircle, kRect);
  TShape = record
    Name: string[8];
    case Kind: TKind of
      kCircle: (Radius: Double);
      kRect: (Width, Height: Double);
  end;
  TBits = set of 3..10;

const
  Limit: Integer = 3;
  Names: array[1..2] of string = ('a', 'b');
  Bell = ^G;
  Pair = 'x'^I'y';

function Counter: Integer;
const Calls: Integer = 0;
begin
  Inc(Calls);
  Counter := Calls;
end;

procedure Fill(out Value: Integer);
begin
  Value := 42;
end;

var
  Q: QWord;
  I8: Int8;
  U16: UInt16;
  U32: UInt32;
  I64: Int64;
  LB: LongBool;
  WB: WordBool;
  C: Comp;
  SS: ShortString;
  S3: string[3];
  M: TMeters;
  Shape: TShape;
  Code: TCode;
  Bits: TBits;
  Fixed: array[1..5] of Char;
  Padded: array[0..5] of Char;
  Packed3: packed array[1..3] of Char;
  Dyn: array of Integer;
  K: Integer;
  Out: Integer;
  W: Word;
  Text: string;
begin
  Q := High(QWord);
  WriteLn(Q, ' ', Q div 3, ' ', Q mod 10, ' ', Q > 5, ' ', QWord(1) shl 63);
  I8 := 127; Inc(I8); U16 := 65535; U32 := 4000000000; I64 := -1;
  WriteLn(I8, ' ', U16 + 1, ' ', U32, ' ', I64, ' ', SizeOf(I8), SizeOf(U16), SizeOf(U32), SizeOf(Q));
  LB := True; WB := False;
  WriteLn(LB, ' ', WB, ' ', Ord(LB), ' ', SizeOf(LB), ' ', SizeOf(WB), ' ', LB and not WB);
  C := 12345; WriteLn(C, ' ', C:0:2); C := C / 7; WriteLn(C);
  SS := 'short'; S3 := 'abcdef';
  WriteLn(SS, ' ', S3, ' ', Length(S3), ' ', SizeOf(SS), ' ', SizeOf(S3));
  S3 := S3 + 'zz'; WriteLn(S3);
  M := 12; M := M * 2; WriteLn(M);
  Limit := Limit + 1; Names[2] := 'z';
  WriteLn(Limit, Names[1], Names[2], Counter, Counter, Counter);
  WriteLn(Ord(Bell), ' ', Ord(Pair[2]), ' ', %1011, ' ', &17, ' ', $FF, ' ', Ord(^[));
  Shape.Name := 'circle'; Shape.Kind := kCircle; Shape.Radius := 2;
  WriteLn(Shape.Name, ' ', Shape.Kind, ' ', Shape.Radius:0:1);
  Shape.Kind := kRect; Shape.Width := 3; Shape.Height := 4;
  WriteLn(Shape.Kind, ' ', Shape.Width * Shape.Height:0:1);
  WriteLn(Ord(cNone), ' ', Ord(cLow), ' ', Ord(cMid), ' ', Ord(High(TCode)));
  Code := cMid; WriteLn(Code, ' ', cHigh);
  WriteLn(Low(Bits), ' ', High(Bits));
  Fixed := 'hello'; Padded := 'hi'; Packed3 := 'abc';
  WriteLn(Fixed, '|', Padded, '|', Packed3, '|', Fixed = 'hello', ' ', Packed3 < 'abd');
  Text := Padded; WriteLn(Text, Length(Text));
  Fixed[1] := 'j'; WriteLn(Fixed + '!');
  W := $1234; K := $12345678;
  WriteLn(Hi(W), ' ', Lo(W), ' ', Hi(K), ' ', Lo(K), ' ', Swap(W), ' ', Swap(K), ' ', Hi(Byte($AB)), ' ',
    Concat('a', 'b', 'c'));
  Dyn := [1, 2, 3, 4, 5];
  Dyn := Copy(Dyn, 1, 3);
  Insert([9, 8], Dyn, 1);
  Delete(Dyn, 0, 2);
  for K in Dyn do Write(K);
  WriteLn(' ', Length(Dyn));
  Fill(Out);
  WriteLn(Out);
end.
