program Shadows;

{ Stencil shadows: a ring turns above a floor and casts its shadow, hole and all, on it. Light 0 casts the
  shadows; an object takes part with SetShadowState (mode 1: the fast volume of its triangle
  mesh), and BuildMesh makes that mesh from the body. The renderer draws the shadow volumes into
  the stencil buffer after the objects and darkens what lies inside with the light's shadow
  colour. Escape ends the program. }

var
  Plain: TTextureSettings;
  Ring: TToroid;
  Floor: TBox;

procedure Dress(Body: TBody; R, G, B: Single);
var
  Mat: TMaterial;
  P: Integer;
begin
  Mat := NewMaterial;
  Mat.SetDiffuse(1, R, G, B, 1);
  Mat.SetAmbient(1, R * 0.5, G * 0.5, B * 0.5, 1);
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveTS(P, Plain);
    Body.SetFirstPrimitiveMat(P, Mat);
  end;
end;

begin
  kxSetBackColor(0.2, 0.22, 0.28, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, -6, -8, 34, 0, 0);   { the camera at (0, 6, 8), tilted down }
  LightPosition(0, 1, 8, 1);                 { a lamp almost straight above }
  LightShadow(0, 0, 0, 0.1, 0.6);            { the colour laid over shadowed pixels }
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  Ring := TToroid.Create(0.9, 1.6, 0, 360, 1, 1, 32, 12, True, True);
  Ring.MakeToroidBody;
  Dress(Ring, 0.9, 0.5, 0.1);
  Ring.SetShadowState(1, 1, 1);               { mode 1, flag 1, cull 1 }
  Ring.BuildMesh;                             { the mesh whose silhouette makes the volume }
  Ring.Compile;
  Ring.SetPos(0, 2.2, 0);
  Ring.RotateCoord(-80, 0, 0);   { the ring is swept about its z axis: lay it almost flat }
  ShowObj(Ring);

  Floor := TBox.Create(9, 0.2, 9);
  Floor.MakeBoxBody;
  Dress(Floor, 0.75, 0.78, 0.8);
  Floor.Compile;
  Floor.SetPos(0, -0.1, 0);
  ShowObj(Floor);

  while not KeyPressed(VK_ESCAPE) do
  begin
    Ring.RotateCoord(0, 0, 0.7);   { turns about its own axis, so the shadow keeps its hole }
    kxDrawScene;
    SwapBuffers;
  end;
end.
