program NewContext;

{ A red ball (a material) and a green crate (a texture) drawn frame after frame; on the third
  frame the window loses its border, which gives the player a new OpenGL context: both must be
  drawn as before from then on. The crate's material and settings are made with their
  constructors, outside the asset registries. }

var
  Ball: TSphere;
  Crate: TBox;
  Red, White: TMaterial;
  Green: TTexture2D;
  Plain, Textured: TTextureSettings;
  Frame: Integer;

procedure Paint(Body: TBody; Shader: TShader);
var
  I: Integer;
begin
  for I := 0 to Body.GetPrimitives - 1 do Body.AddShader(I, Shader);
  Body.Compile;
end;

begin
  kxSetBackColor(0, 0, 0.4, 1);
  Red := NewMaterial;
  Red.SetDiffuse(1, 1, 0, 0, 1);
  White := TMaterial.Create;
  White.SetDiffuse(1, 1, 1, 1, 1);
  Green := NewTexture2D(ResourceFile('green.png'), 3);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);
  Textured := TTextureSettings.Create;
  Textured.SetTexture2D(1);
  Ball := TSphere.Create(1, 0, 360, 0, 180, 1, 1, 24, 16, False, True, True);
  Ball.SetPos(-1.5, 0, 0);
  Paint(Ball, Plain);
  Paint(Ball, Red);
  ShowObj(Ball);
  Crate := TBox.Create(1.5, 1.5, 1.5);
  Crate.SetPos(1.5, 0, 0);
  Paint(Crate, Textured);
  Paint(Crate, White);
  Paint(Crate, Green);
  ShowObj(Crate);
  ViewSet(0, 0, -8, 0, 0, 0);
  Frame := 0;
  while True do
  begin
    Frame := Frame + 1;
    if Frame = 3 then
    begin
      FormSetBorderStyle(0);
      ViewSet(0, 0, -8, 0, 0, 0);   { the new context starts from the identity view }
      WriteLn('border style ' + IntToStr(FormBorderStyle));
    end;
    kxDrawScene;
    SwapBuffers;
  end;
end.
