program Solids;

{ The nine procedural solids in a grid of three by three, each turning: sphere, box, cone,
  rotation body, hedron, toroid, pipe, plane and gear. Each is made by its constructor (Standard
  takes the default dimensions, Create takes them all) and drawn from a display list after
  Compile. Escape ends the program. }

const
  Count = 9;

var
  Plain: TTextureSettings;
  Shapes: array[0..Count - 1] of TBody;

procedure Place(Index: Integer; Body: TBody; R, G, B: Single);
var
  Mat: TMaterial;
  P: Integer;
begin
  Mat := NewMaterial;
  Mat.SetDiffuse(1, R, G, B, 1);
  Mat.SetAmbient(1, R * 0.4, G * 0.4, B * 0.4, 1);
  Mat.SetSpecular(1, 0.6, 0.6, 0.6, 1);
  Mat.SetShininess(1, 40);
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveTS(P, Plain);
    Body.SetFirstPrimitiveMat(P, Mat);
  end;
  Body.Compile;
  Body.SetPos((Index mod 3 - 1) * 3.2, (1 - Index div 3) * 2.6, 0);
  ShowObj(Body);
  Shapes[Index] := Body;
end;

{ A vase: the profile of radius against height, turned about the z axis. }
function Vase: TRotation;
begin
  Result := TRotation.Create(6, 0, 360, 1, 24, True, True, True);
  Result.NextPoint(0.55, 0.9);
  Result.NextPoint(0.35, 0.7);
  Result.NextPoint(0.4, 0.4);
  Result.NextPoint(0.75, 0.0);
  Result.NextPoint(0.8, -0.5);
  Result.NextPoint(0.5, -0.9);
  Result.MakeRotationBody;
  Result.RotateCoord(-90, 0, 0);   { stand it up }
end;

var
  I: Integer;

begin
  kxSetBackColor(0.1, 0.12, 0.16, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, 0, -12, 0, 0, 0);
  LightPosition(0, -3, 5, 8);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  Place(0, TSphere.Create(0.9, 0, 360, 0, 180, 1, 1, 24, 12, False, False, False), 0.9, 0.3, 0.25);
  Place(1, TBox.Create(1.3, 1.3, 1.3), 0.95, 0.6, 0.2);
  Place(2, TCone.Create(0.8, 0, 1.6, 0, 360, 1, 24, 1, True, True, True), 0.9, 0.85, 0.2);
  Place(3, Vase, 0.4, 0.8, 0.3);
  Place(4, THedron.Create(1.1, 20), 0.2, 0.75, 0.7);
  Place(5, TToroid.Create(0.3, 0.9, 0, 360, 1, 1, 24, 12, True, True), 0.25, 0.5, 0.95);
  Place(6, TPipe.Create(0.4, 0.8, 0.4, 0.8, 1.4, 0, 360, 1, 1, 24, 1, True, True, True, True), 0.55, 0.35, 0.9);
  Place(7, TPlane.Create(1.6, 1.6, Vec3f(0, 1, 0), Vec3f(1, 0, 0)), 0.85, 0.4, 0.8);
  Place(8, TGear.Create(0, 360, 0.3, 0.8, 0.4, 0.25, 12), 0.7, 0.7, 0.75);

  while not KeyPressed(VK_ESCAPE) do
  begin
    for I := 0 to Count - 1 do Shapes[I].RotateCoord(0.5, 0.3 + I * 0.15, 0);
    kxDrawScene;
    SwapBuffers;
  end;
end.
