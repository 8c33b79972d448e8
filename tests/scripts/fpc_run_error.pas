program fpc_run_error;
{ RunError(N) in an exception handler ends the program with exit status N. }
uses SysUtils;
var
  Zero: Integer;
begin
  Zero := 0;
  try
    WriteLn(10 div Zero);
  except
    on E: EDivByZero do
    begin
      WriteLn('caught');
      RunError(201);
    end;
  end;
  WriteLn('not here');
end.
