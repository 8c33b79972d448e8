program Materials;

{ Four spheres, one material each: matte clay, shiny plastic, polished gold and a glowing
  material that shines without any light. A material sets the lighting colours of the faces it
  is applied to; the spheres carry it in their shader lists, primitive by primitive.
  Escape ends the program. }

var
  Plain: TTextureSettings;

procedure Sphere(X: Single; Mat: TMaterial);
var
  S: TSphere;
  P: Integer;
begin
  S := TSphere.Create(0.9, 0, 360, 0, 180, 1, 1, 32, 16, False, False, False);
  S.MakeSphereBody;
  for P := 0 to S.GetPrimitives - 1 do
  begin
    S.SetFirstPrimitiveTS(P, Plain);
    S.SetFirstPrimitiveMat(P, Mat);
  end;
  S.Compile;
  S.SetPos(X, 0, 0);
  ShowObj(S);
end;

{ Diffuse and ambient colour, specular colour and the shininess (the size of the highlight). }
function Material(R, G, B, Specular, Shininess: Single): TMaterial;
begin
  Result := NewMaterial;
  Result.SetDiffuse(1, R, G, B, 1);
  Result.SetAmbient(1, R * 0.4, G * 0.4, B * 0.4, 1);
  Result.SetSpecular(1, Specular, Specular, Specular, 1);
  Result.SetShininess(1, Shininess);
end;

var
  Glow: TMaterial;

begin
  kxSetBackColor(0.15, 0.15, 0.18, 1);
  ViewPerspective(40, 1, 0.5, 100);
  ViewSet(0, 0, -9, 0, 0, 0);
  LightPosition(0, -4, 5, 6);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  Sphere(-3.3, Material(0.8, 0.25, 0.15, 0, 1));      { clay: no highlight }
  Sphere(-1.1, Material(0.1, 0.7, 0.2, 0.9, 90));     { plastic: a small bright highlight }
  Sphere(1.1, Material(0.9, 0.65, 0.15, 1, 20));      { gold: a broad highlight }
  Glow := Material(0.1, 0.3, 0.9, 0, 1);
  Glow.SetEmission(1, 0.2, 0.5, 1, 1);                { glows by itself }
  Sphere(3.3, Glow);

  while not KeyPressed(VK_ESCAPE) do
  begin
    kxDrawScene;
    SwapBuffers;
  end;
end.
