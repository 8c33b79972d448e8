program DrawCallbackError;

{ A box in the middle of the view, seen by a dynamic texture's eye too. Its draw callback raises
  an error once, while the dynamic texture draws; the script catches it and draws on. }

var
  Crate: TBox;
  Eye: TObj;
  Picture: TDynamicTexture2D;
  Plain: TTextureSettings;
  Zero, Calls, Frame: Integer;

procedure BeforeDraw(Obj: TObj; var Draw: Boolean);
begin
  Calls := Calls + 1;
  if Calls = 3 then Calls := Calls div Zero;
end;

begin
  kxSetBackColor(0, 0, 0.5, 1);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);
  Crate := TBox.Standard;
  Crate.AddShader(0, Plain);
  Crate.Compile;
  Crate.SetBeforeDrawObjCallback(@BeforeDraw);
  ShowObj(Crate);
  Eye := TObj.Create;
  Eye.SetPos(0, 0, 4);
  ShowObj(Eye);
  Picture := NewDynamicTexture2D(64, 64, GL_RGB);
  Picture.Bind(Eye);
  ViewSet(0, 0, -5, 0, 0, 0);
  Zero := 0;
  Frame := 0;
  while True do
  begin
    Frame := Frame + 1;
    try
      kxDrawScene;
    except
      WriteLn('frame ' + IntToStr(Frame) + ': ' + ExceptionParam);
    end;
    SwapBuffers;
  end;
end.
