program StructuredValues;
{ Records holding arrays, arrays of arrays, copies and widths: compared with Free Pascal. }
type
  TRow = array[1..3] of Integer;
  TRec = record Name: string; Row: TRow; end;
const
  R: TRec = (Name: 'abc'; Row: (7, 8, 9));
var
  Big: Int64; Rows: array of TRow; I: Integer; Q: TRec;
function Pad(const S: string): string; begin Result := '[' + S + ']'; end;
begin
  Big := 123456789012;
  WriteLn(Pad(R.Name):8, Big:15, R.Row[3]:3);
  SetLength(Rows, 2);
  Rows[1][2] := 5;
  Rows[1] := R.Row;
  WriteLn(Rows[1][1] + Rows[1][3]);
  Q := R;
  Q.Row[1] := 100;
  WriteLn(Q.Row[1], ' ', R.Row[1]);
  for I := Low(Q.Row) to High(Q.Row) do Write(Q.Row[I], ',');
  WriteLn;
end.
