program Textures;

{ Pictures on bodies: a crate on a checkered floor. NewTexture2D loads a picture (PNG, BMP,
  JPEG, GIF or TGA) into a texture; texture settings switch 2D texturing on and say how the
  texture mixes with the lighting (GL_MODULATE: texture colour times lit colour). The pictures
  are packed into the player with the script; ResourceFile finds them there.
  Escape ends the program. }

var
  Textured: TTextureSettings;
  White: TMaterial;
  Crate: TBox;
  Floor: TPlane;

function Media(const Name: string): string;
begin
  Result := ResourceFile(Name);
  if Result = '' then Result := Name;   { run outside a package: the file beside the script }
end;

procedure Dress(Body: TBody; Tex: TTexture);
var
  P: Integer;
begin
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveTS(P, Textured);
    Body.SetFirstPrimitiveTex(P, Tex);
    Body.SetFirstPrimitiveMat(P, White);
  end;
  Body.Compile;
end;

begin
  kxSetBackColor(0.3, 0.4, 0.55, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, -4, -9, 24, 0, 0);   { the camera at (0, 4, 9), tilted down }
  LightPosition(0, 3, 6, 4);
  Textured := NewTextureSettings;
  Textured.SetTexture2D(1);
  Textured.SetTexEnv(1, GL_MODULATE, 0, 0, 0, 0);
  White := NewMaterial;

  Crate := TBox.Create(2, 2, 2);
  Crate.MakeBoxBody;
  Dress(Crate, NewTexture2D(Media('crate.png'), GL_RGB));
  Crate.SetPos(0, 1, 0);
  ShowObj(Crate);

  { A plane of 10 x 10 units spanned by the x and -z axes, lying on the ground. }
  Floor := TPlane.Create(10, 10, Vec3f(1, 0, 0), Vec3f(0, 0, -1));
  Floor.MakePlaneBody;
  Floor.SetPos(-5, 0, 5);   { the plane starts at its origin and spans A and B from there }
  Dress(Floor, NewTexture2D(Media('checker.png'), GL_RGB));
  ShowObj(Floor);

  while not KeyPressed(VK_ESCAPE) do
  begin
    Crate.RotateCoord(0, 0.5, 0);
    kxDrawScene;
    SwapBuffers;
  end;
end.
