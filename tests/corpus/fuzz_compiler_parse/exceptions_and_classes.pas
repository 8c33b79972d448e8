program Exceptions;
var
  L: TStringList;
  i, n: Integer;
  Changes: Integer;

procedure Changed(Sender: TObject);
begin
  Changes := Changes + 1;
end;

procedure Fail(Code: Integer);
begin
  if Code = 1 then RaiseException(ecCustomError, 'custom failure');
  if Code = 2 then raise Exception.Create('plain failure');
  n := 10 div (Code - 3);
end;

function Safe(Code: Integer): string;
begin
  Result := 'ok';
  try
    Fail(Code);
  except
    Result := 'caught ' + ExceptionParam + ' (' + IntToStr(Ord(ExceptionType)) + ')';
  end;
end;

function FinallyOrder: string;
begin
  Result := '';
  try
    Result := Result + 'a';
    Exit;
  finally
    Result := Result + 'b';
  end;
  Result := Result + 'c';
end;

begin
  WriteLn(Safe(0));
  WriteLn(Safe(1));
  WriteLn(Safe(2));
  WriteLn(Safe(3));
  WriteLn(FinallyOrder);
  for i := 1 to 5 do
  begin
    try
      if i = 2 then Continue;
      if i = 4 then Break;
      WriteLn('body ', i);
    finally
      WriteLn('finally ', i);
    end;
  end;
  try
    try
      Fail(1);
    finally
      WriteLn('inner finally');
    end;
  except
    WriteLn('outer caught: ', ExceptionParam);
  end;
  L := TStringList.Create;
  L.OnChange := @Changed;
  L.Add('pear');
  L.Add('apple');
  L.Add('fig');
  WriteLn(L.Count, ' ', L.Strings[0], ' ', L[1]);
  L.Sorted := True;
  WriteLn(L.Strings[0], ' ', L.Text = 'apple'#13#10'fig'#13#10'pear'#13#10, ' changes ', Changes);
  L.Free;
  L := nil;
  if L = nil then WriteLn('nil now');
  WriteLn(10 div n);
end.
