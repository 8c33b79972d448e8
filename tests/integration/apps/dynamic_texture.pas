program DynamicTexture;

{ A screen in front of the camera shows what a second eye sees: a green ball far to the right.
  The dynamic texture is asked for with 3 components, as the picture textures are. On the fourth
  frame the window loses its border, which gives the player a new OpenGL context. }

var
  Ball: TSphere;
  Screen: TPlane;
  Eye: TObj;
  Picture: TDynamicTexture2D;
  Green, Glowing: TMaterial;
  Plain, Textured: TTextureSettings;
  Across, Up: TVec3f;
  Frame: Integer;

procedure Paint(Body: TBody; Shader: TShader);
var
  I: Integer;
begin
  for I := 0 to Body.GetPrimitives - 1 do Body.AddShader(I, Shader);
  Body.Compile;
end;

begin
  kxSetBackColor(0, 0, 1, 1);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);
  Textured := NewTextureSettings;
  Textured.SetTexture2D(1);
  Green := NewMaterial;
  Green.SetDiffuse(1, 0, 1, 0, 1);
  Glowing := NewMaterial;
  Glowing.SetEmission(1, 1, 1, 1, 1);
  Ball := TSphere.Create(1, 0, 360, 0, 180, 1, 1, 24, 16, False, True, True);
  Ball.SetPos(10, 0, 0);
  Paint(Ball, Plain);
  Paint(Ball, Green);
  ShowObj(Ball);
  Eye := TObj.Create;
  Eye.SetPos(10, 0, 4);
  ShowObj(Eye);
  Picture := NewDynamicTexture2D(128, 128, 3);
  Picture.Bind(Eye);
  Across.X := 1; Across.Y := 0; Across.Z := 0;
  Up.X := 0; Up.Y := 1; Up.Z := 0;
  Screen := TPlane.Create(2, 2, Across, Up);
  Screen.SetPos(-1, -1, 0);
  Paint(Screen, Textured);
  Paint(Screen, Glowing);
  Paint(Screen, Picture);
  ShowObj(Screen);
  ViewSet(0, 0, -4, 0, 0, 0);
  Frame := 0;
  while True do
  begin
    Frame := Frame + 1;
    if Frame = 4 then
    begin
      FormSetBorderStyle(0);
      ViewSet(0, 0, -4, 0, 0, 0);
    end;
    kxDrawScene;
    SwapBuffers;
  end;
end.
