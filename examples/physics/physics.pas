program Physics;

{ Rigid bodies: a ball rolls into a tower of crates and knocks it over. Each crate and the ball
  are an ODE body (mass and motion) with a geom (shape for collisions), tied to the scene body
  that shows it with SetObj; PhysicQuickStep moves the bodies and copies their places into the
  scene objects. The floor is a plane geom without a body: it never moves. WORLD and SPACE are
  made by the player and published to the script under those names.
  The simulation advances 1/60 s per frame, so a run of N frames always ends the same.
  Escape ends the program. }

const
  Step = 1 / 60;

var
  WORLD: TPhysWorld;
  SPACE: TPhysSpace;
  Plain: TTextureSettings;
  Floor: TPhysGeomPlane;
  Row, Column: Integer;

function Colour(R, G, B: Single): TMaterial;
begin
  Result := NewMaterial;
  Result.SetDiffuse(1, R, G, B, 1);
  Result.SetAmbient(1, R * 0.4, G * 0.4, B * 0.4, 1);
end;

procedure Dress(Body: TBody; Mat: TMaterial);
var
  P: Integer;
begin
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveTS(P, Plain);
    Body.SetFirstPrimitiveMat(P, Mat);
  end;
  Body.Compile;
  ShowObj(Body);
end;

{ Joins a scene body to a new physics body at (X, Y, Z) with the given geom. }
function Simulate(Shown: TBody; Geom: TPhysGeom; X, Y, Z: Single): TPhysBody;
begin
  Result := TPhysBody.Create(WORLD);
  Result.SetPosition(Vec3f(X, Y, Z));
  Geom.SetBody(Result);
  Result.SetObj(Shown);
end;

procedure Crate(X, Y: Single);
var
  Box: TBox;
  Body: TPhysBody;
begin
  Box := TBox.Create(1, 1, 1);
  Box.MakeBoxBody;
  Dress(Box, Colour(0.85, 0.6, 0.3));
  Body := Simulate(Box, TPhysGeomBox.Create(SPACE, 1, 1, 1), X, Y, 0);
  Body.GetMass.SetBoxTotal(0.5, 1, 1, 1);
end;

procedure Ball;
var
  S: TSphere;
  Body: TPhysBody;
begin
  S := TSphere.Create(0.6, 0, 360, 0, 180, 1, 1, 20, 10, False, False, False);
  S.MakeSphereBody;
  Dress(S, Colour(0.9, 0.15, 0.1));
  Body := Simulate(S, TPhysGeomSphere.Create(SPACE, 0.6), -7, 0.6, 0);
  Body.GetMass.SetSphereTotal(3, 0.6);
  Body.SetLinearVel(Vec3f(9, 0, 0));
end;

var
  Ground: TBox;

begin
  kxSetBackColor(0.55, 0.65, 0.8, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, -4, -14, 14, 0, 0);
  LightDirection(0, -0.3, 1, 0.5);   { sunlight: the same direction everywhere on the wide floor }
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  WORLD.SetGravity(Vec3f(0, -9.81, 0));
  Floor := TPhysGeomPlane.Create(SPACE, 0, 1, 0, 0);   { the plane y = 0 }
  Ground := TBox.Create(60, 0.2, 40);
  Ground.MakeBoxBody;
  Ground.SetPos(0, -0.1, 0);
  Dress(Ground, Colour(0.5, 0.55, 0.5));

  { A tower of crates, three wide at the bottom. }
  for Row := 0 to 2 do
    for Column := 0 to 2 - Row do
      Crate(1.5 + Column * 1.02 + Row * 0.51, 0.5 + Row);
  Ball;

  while not KeyPressed(VK_ESCAPE) do
  begin
    PhysicQuickStep(Step / 2, Step);
    kxDrawScene;
    SwapBuffers;
  end;
end.
