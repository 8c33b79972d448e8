program Algorithms;
{ Sorting, searching, recursion and string building: the common subset of the two compilers. }
type
  TPerson = record
    Name: string;
    Age: Integer;
  end;
  TPeople = array[1..5] of TPerson;
  TWeekday = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
  TDays = set of TWeekday;
const
  Names: array[1..5] of string = ('Eve', 'Bob', 'Dan', 'Amy', 'Cid');
  Ages: array[1..5] of Integer = (31, 25, 47, 19, 25);
var
  People: TPeople;
  Numbers: array of Integer;
  I, J, K: Integer;
  Tmp: TPerson;
  Weekend: TDays;
  D: TWeekday;
  S: string;

function Gcd(A, B: Integer): Integer;
begin
  if B = 0 then Gcd := A else Gcd := Gcd(B, A mod B);
end;

function Reverse(const S: string): string;
var I: Integer;
begin
  Result := '';
  for I := Length(S) downto 1 do Result := Result + S[I];
end;

function IsPrime(N: Integer): Boolean;
var D: Integer;
begin
  Result := N > 1;
  D := 2;
  while Result and (D * D <= N) do
  begin
    if N mod D = 0 then Result := False;
    Inc(D);
  end;
end;

procedure Hanoi(N: Integer; const From, Onto, Via: string; var Moves: Integer);
begin
  if N = 0 then Exit;
  Hanoi(N - 1, From, Via, Onto, Moves);
  Inc(Moves);
  Hanoi(N - 1, Via, Onto, From, Moves);
end;

function BinarySearch(const A: array of Integer; Key: Integer): Integer;
var Lo, Hi, Mid: Integer;
begin
  Result := -1;
  Lo := 0;
  Hi := High(A);
  while Lo <= Hi do
  begin
    Mid := (Lo + Hi) div 2;
    if A[Mid] = Key then begin Result := Mid; Exit; end;
    if A[Mid] < Key then Lo := Mid + 1 else Hi := Mid - 1;
  end;
end;

begin
  for I := 1 to 5 do
  begin
    People[I].Name := Names[I];
    People[I].Age := Ages[I];
  end;
  { insertion sort by age, then name }
  for I := 2 to 5 do
  begin
    Tmp := People[I];
    J := I - 1;
    while (J >= 1) and ((People[J].Age > Tmp.Age) or ((People[J].Age = Tmp.Age) and (People[J].Name > Tmp.Name))) do
    begin
      People[J + 1] := People[J];
      Dec(J);
    end;
    People[J + 1] := Tmp;
  end;
  for I := 1 to 5 do WriteLn(People[I].Name:5, People[I].Age:4);

  SetLength(Numbers, 20);
  K := 0;
  for I := 1 to 100 do
    if IsPrime(I) and (K < 20) then
    begin
      Numbers[K] := I;
      Inc(K);
    end;
  SetLength(Numbers, K);
  Write('primes:');
  for I := 0 to High(Numbers) do Write(' ', Numbers[I]);
  WriteLn;
  WriteLn('index of 37: ', BinarySearch(Numbers, 37), ', of 38: ', BinarySearch(Numbers, 38));

  WriteLn('gcd ', Gcd(1071, 462), ' ', Gcd(17, 5));
  WriteLn(Reverse('stressed'));
  K := 0;
  Hanoi(10, 'A', 'C', 'B', K);
  WriteLn('hanoi moves: ', K);

  Weekend := [Sat, Sun];
  S := '';
  for D := Mon to Sun do
    if D in Weekend then S := S + 'W' else S := S + 'w';
  WriteLn(S, ' ', Ord(High(TWeekday)), ' ', Succ(Mon) = Tue);

  K := 0;
  I := 0;
  repeat
    Inc(I);
    case I mod 4 of
      0: K := K + 10;
      1, 3: K := K + 1;
    else
      K := K - 2;
    end;
  until I >= 12;
  WriteLn('case sum ', K);
  WriteLn(Length('hello' + ' ' + 'world'), ' ', Pos('wor', 'hello world'), ' ', Copy('abcdef', 3, 2));
  WriteLn(UpCase('q'), ' ', Chr(65 + 25), ' ', Ord('0'), ' ', 7 xor 3, ' ', 1 shl 10, ' ', 1024 shr 3);
  WriteLn(Copy('abcdef', 4), '|', Copy('abcdef', 9), '|', Copy('abcdef', 6));
end.
