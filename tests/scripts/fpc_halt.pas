program fpc_halt;
{ Halt(Code) inside a nested routine, inside try blocks, ends the program at once with that
  exit status: no finally or except part runs, and the text written so far is kept. }

procedure Work(Depth: Integer);

  procedure Inner;
  begin
    try
      WriteLn('inner at ', Depth);
      if Depth = 2 then Halt(3);
    finally
      WriteLn('finally ', Depth);
    end;
  end;

begin
  Inner;
  Work(Depth + 1);
end;

begin
  try
    Work(1);
  except
    WriteLn('not here');
  end;
  WriteLn('nor here');
end.
