program fpc_tp_mode;
{ In Turbo Pascal mode a parameter may be named like its function: inside, the name is the
  parameter. }
{$mode tp}
function Bump(var Bump: LongInt): LongInt;
begin
  Bump := Bump + 1;
end;

var
  Count: LongInt;
begin
  Count := 5;
  Bump(Count);
  Bump(Count);
  WriteLn(Count);
end.
