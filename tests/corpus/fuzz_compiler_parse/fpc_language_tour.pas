program Features;
type
  TColor = (Red, Green, Blue);
  TPoint = record X, Y: Integer; end;
  TArr = array[1..5] of Integer;
  TGrid = array[0..2, 0..2] of Integer;
  TSet = set of TColor;
const
  Primes: array[1..5] of Integer = (2, 3, 5, 7, 11);
  Origin: TPoint = (X: 0; Y: 0);
  Greeting = 'Hi';
  Limit = 10 * 2 + 1;
var
  a: TArr;
  g: TGrid;
  p, q: TPoint;
  c: TColor;
  s: string;
  ch: Char;
  i, j, n: Integer;
  d: array of Integer;
  cs: TSet;
  b: Boolean;
  x: Double;
  big: Int64;
  w: Byte;

procedure Swap(var u, v: Integer);
var t: Integer;
begin
  t := u; u := v; v := t;
end;

function Fact(k: Integer): Int64;
begin
  if k <= 1 then Fact := 1 else Fact := k * Fact(k - 1);
end;

function Sum(const v: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := 0 to High(v) do Result := Result + v[k];
end;

begin
  for i := 1 to 5 do a[i] := i * i;
  WriteLn(a[1], ' ', a[5], ' ', Sum(a), ' ', Sum([1, 2, 3]));
  for i := 0 to 2 do for j := 0 to 2 do g[i, j] := i * 3 + j;
  WriteLn(g[2, 1], ' ', g[1][2]);
  p.X := 3; p.Y := 4;
  q := p;
  q.X := 10;
  WriteLn(p.X, ' ', q.X, ' ', Origin.Y, ' ', Primes[4]);
  with p do WriteLn(X + Y);
  i := 1; j := 2; Swap(i, j); WriteLn(i, ' ', j);
  WriteLn(Fact(15));
  c := Green;
  WriteLn(Ord(c), ' ', c, ' ', Succ(c), ' ', Pred(c));
  case c of
    Red: WriteLn('red');
    Green, Blue: WriteLn('green or blue');
  end;
  s := 'hello';
  s[1] := 'H';
  WriteLn(s, ' ', Length(s), ' ', s[2], ' ', Copy(s, 2, 3), ' ', Pos('ll', s));
  ch := 'A';
  WriteLn(ch, Chr(Ord(ch) + 1), ' ', Greeting, ' ', Limit);
  SetLength(d, 4);
  for i := 0 to 3 do d[i] := 10 * i;
  WriteLn(Length(d), ' ', d[3], ' ', High(d));
  cs := [Red, Blue];
  if Blue in cs then WriteLn('blue in');
  if not (Green in cs) then WriteLn('green out');
  n := 0;
  repeat Inc(n, 3) until n > 10;
  WriteLn(n);
  n := 0;
  for i := 1 to 100 do begin
    if i mod 2 = 0 then Continue;
    if i > 9 then Break;
    n := n + i;
  end;
  WriteLn(n);
  b := (n > 3) and (n < 100);
  WriteLn(b, ' ', not b, ' ', b xor True);
  x := 10 / 4;
  WriteLn(x:0:3, ' ', Trunc(x), ' ', Round(x), ' ', Abs(-5), ' ', Sqr(3));
  big := 1;
  for i := 1 to 40 do big := big * 2;
  WriteLn(big);
  w := 250; w := w + 10; WriteLn(w);
  case 'x' of 'a'..'m': WriteLn('first'); else WriteLn('second'); end;
  s := 'abc';
  case s of 'abc': WriteLn('abc!'); 'def': WriteLn('def'); end;
  WriteLn(-7 div 2, ' ', -7 mod 2, ' ', 1 shl 4, ' ', $FF and $0F);
  Write('partial ');
  Write(42);
  WriteLn;
  WriteLn('done');
end.
