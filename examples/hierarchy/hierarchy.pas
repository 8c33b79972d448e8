program Hierarchy;

{ The scene graph: a sun, a planet that circles it and a moon that circles the planet. Only the
  sun is shown with ShowObj; the others are its descendants, so each turn of a parent carries its
  children along. Each body turns a little every frame, so a run of N frames always ends on the
  same picture. Escape ends the program. }

var
  Sun, Planet, Moon: TSphere;
  PlanetOrbit, MoonOrbit: TObj;

{ A lit sphere of one colour; Glow makes it shine by itself (the sun). }
function Ball(Radius, R, G, B: Single; Glow: Boolean): TSphere;
var
  Mat: TMaterial;
  Plain: TTextureSettings;
  P: Integer;
begin
  Result := TSphere.Create(Radius, 0, 360, 0, 180, 1, 1, 24, 12, False, False, False);
  Result.MakeSphereBody;
  Mat := NewMaterial;
  Mat.SetDiffuse(1, R, G, B, 1);
  Mat.SetAmbient(1, R * 0.3, G * 0.3, B * 0.3, 1);
  if Glow then Mat.SetEmission(1, R, G, B, 1);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);   { no texture on these bodies }
  for P := 0 to Result.GetPrimitives - 1 do
  begin
    Result.SetFirstPrimitiveTS(P, Plain);
    Result.SetFirstPrimitiveMat(P, Mat);
  end;
  Result.Compile;
end;

begin
  kxSetBackColor(0.02, 0.02, 0.06, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, -7, -12, 30, 0, 0);   { the camera at (0, 7, 12), tilted 30 degrees down }
  LightPosition(0, 0, 0, 0);   { the light stands in the sun }
  LightAmbient(0, 0.1, 0.1, 0.1, 1);

  Sun := Ball(1.5, 1, 0.8, 0.2, True);
  ShowObj(Sun);

  { An empty object as the planet's orbit: turning it carries the planet around the sun. }
  PlanetOrbit := TObj.Create;
  Sun.AddChild(PlanetOrbit);
  Planet := Ball(0.7, 0.2, 0.45, 1, False);
  Planet.SetPos(5, 0, 0);
  PlanetOrbit.AddChild(Planet);

  MoonOrbit := TObj.Create;
  Planet.AddChild(MoonOrbit);
  Moon := Ball(0.25, 0.8, 0.8, 0.8, False);
  Moon.SetPos(1.4, 0, 0);
  MoonOrbit.AddChild(Moon);

  while not KeyPressed(VK_ESCAPE) do
  begin
    PlanetOrbit.RotateCoord(0, 1, 0);   { degrees per frame }
    MoonOrbit.RotateCoord(0, 4, 0);
    kxDrawScene;
    SwapBuffers;
  end;
end.
