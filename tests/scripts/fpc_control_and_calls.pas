program fpc_control_and_calls;
{ Full Boolean evaluation, overload and inline directives, procedure values through @(P)
  and typecasts, out parameters and out as a name, Val's code of any integer type. }
{$mode objfpc}
type
  TProcA = procedure(X: Integer);
  TProcB = procedure(Y: Integer);

var
  Trace: string;

function T(const S: string): Boolean;
begin
  Trace := Trace + S;
  T := True;
end;

function F(const S: string): Boolean;
begin
  Trace := Trace + S;
  F := False;
end;

procedure Show(X: Integer);
begin
  WriteLn('show ', X);
end;

procedure Fill(out Value: Integer);
begin
  Value := 42;
end;

function Twice(X: Integer): Integer; inline;
begin
  Result := X * 2;
end;

function Pick(A: Integer): string; overload;
begin
  Result := 'one';
end;

function Pick(A, B: Integer): string; overload;
begin
  Result := 'two';
end;

var
  A: TProcA;
  B: TProcB;
  Out: Integer;
  Small: Byte;
  Wide: Int64;
  Number: Integer;
begin
  Trace := '';
  if F('a') and T('b') then Trace := Trace + '!';
  if T('c') or F('d') then Trace := Trace + '!';
{$B+}
  if F('e') and T('f') then Trace := Trace + '!';
  if T('g') or F('h') then Trace := Trace + '!';
{$B-}
  if F('i') and T('j') then Trace := Trace + '!';
  WriteLn(Trace);
  A := @(Show);
  A(1);
  B := TProcB(A);
  B(2);
  B := TProcB(@Show);
  B(3);
  Fill(Out);
  WriteLn(Out, ' ', Twice(21), ' ', Pick(1), ' ', Pick(1, 2));
  Val('12x', Number, Small);
  Write(Number, ' ', Small, ' ');
  Val('77', Number, Wide);
  WriteLn(Number, ' ', Wide);
end.
