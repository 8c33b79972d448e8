program ExceptionClasses;
var I, Z: Integer; L: TStringList; A: array of Integer;
procedure Fail(K: Integer);
begin
  case K of
    1: I := 1 div Z;
    2: A[5] := 1;
    3: L.Add('x');
    4: raise ERangeError.Create('mine');
    5: raise Exception.Create('plain');
  end;
end;
begin
  Z := 0; SetLength(A, 1);
  for I := 1 to 5 do
  try
    try
      Fail(I);
    except
      on E: EDivByZero do WriteLn('div [', E.Message, ']');
      on ERangeError do WriteLn('range ', ExceptionParam);
      on EAccessViolation do begin WriteLn('nil'); Continue; end;
    end;
  except
    on E: Exception do WriteLn('outer ', E.Message);
  end;
  try
    Fail(1);
  except
    on ERangeError do WriteLn('wrong');
  else
    WriteLn('else ', ExceptionToString(ExceptionType, ''));
  end;
  Fail(4);
end.
