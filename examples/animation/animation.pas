program Animation;

{ Joint animation: a robot arm of three segments swings back and forth. The arm object owns a
  skeleton of three joints (shoulder, elbow, wrist), each joint a child of the one before; each
  joint drives one segment object. An animation holds one cycle per joint: frames that name a
  rotation key and the time at which the joint reaches it. kxAnimate(1) advances every running
  animation by one time unit; here one unit is one frame. Escape ends the program. }

const
  Swing = 60;   { time units from one pose to the other }

var
  Plain: TTextureSettings;
  Arm: TObj;

function Colour(R, G, B: Single): TMaterial;
begin
  Result := NewMaterial;
  Result.SetDiffuse(1, R, G, B, 1);
  Result.SetAmbient(1, R * 0.4, G * 0.4, B * 0.4, 1);
  Result.SetSpecular(1, 0.5, 0.5, 0.5, 1);
  Result.SetShininess(1, 30);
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
end;

{ A segment: an empty object that the joint moves, with a box that reaches from the joint
  along x. }
function Segment(Length, Thickness: Single; Mat: TMaterial): TObj;
var
  Box: TBox;
begin
  Result := TObj.Create;
  Box := TBox.Create(Length, Thickness, Thickness);
  Box.MakeBoxBody;
  Dress(Box, Mat);
  Box.SetPos(Length / 2, 0, 0);
  Result.AddChild(Box);
  Arm.AddChild(Result);
end;

{ Joint Index with its rest place relative to its parent joint, two rotation keys (the two poses,
  Euler angles in degrees) and one zero translation key, so the segment sits at the joint. }
procedure Joint(Index, Parent: Integer; const Name: string; X, Y: Single; Seg: TObj;
  AX1, AY1, AZ1, AX2, AY2, AZ2: Single);
begin
  Arm.CreateJointData(Index, 1, 2, Name, Parent, 0);
  Arm.SetJointOrigin(Index, X, Y, 0, 0, 0, 0);
  Arm.SetJointTranslationKey(Index, 0, 0, 0, 0);
  Arm.SetJointRotationKey(Index, 0, AX1, AY1, AZ1);
  Arm.SetJointRotationKey(Index, 1, AX2, AY2, AZ2);
  Arm.SetJointConnection(Index, Seg);
end;

{ The cycle of a joint: key 0 at time 0, key 1 at Swing, back to key 0 at twice Swing; looping. }
procedure Cycle(Index: Integer);
begin
  Arm.CreateCycleData(0, Index, Index, 1, 3, True);
  Arm.SetCycleTranslationFrame(0, Index, 0, 0, 0);
  Arm.SetCycleRotationFrame(0, Index, 0, 0, 0);
  Arm.SetCycleRotationFrame(0, Index, 1, 1, Swing);
  Arm.SetCycleRotationFrame(0, Index, 2, 0, 2 * Swing);
end;

var
  Base: TCone;
  Upper, Fore, Hand: TObj;
  I: Integer;

begin
  kxSetBackColor(0.25, 0.27, 0.3, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(-2, -2.5, -10, 5, 0, 0);
  LightPosition(0, 4, 8, 6);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  Arm := TObj.Create;
  ShowObj(Arm);
  Base := TCone.Create(1.2, 0.8, 0.8, 0, 360, 1, 24, 1, True, True, True);
  Base.MakeConeBody;
  Base.RotateCoord(-90, 0, 0);   { cones grow along z; stand it up }
  Dress(Base, Colour(0.3, 0.3, 0.35));
  Arm.AddChild(Base);

  Upper := Segment(2.4, 0.5, Colour(0.9, 0.55, 0.1));
  Fore := Segment(2.0, 0.4, Colour(0.2, 0.5, 0.9));
  Hand := Segment(0.8, 0.3, Colour(0.9, 0.9, 0.9));

  Arm.CreateJoints(3);
  Joint(0, -1, 'shoulder', 0, 0.9, Upper, 0, -40, 30, 0, 40, 75);
  Joint(1, 0, 'elbow', 2.4, 0, Fore, 0, 0, -20, 0, 0, -110);
  Joint(2, 1, 'wrist', 2.0, 0, Hand, 0, 0, 10, 0, 0, -50);

  Arm.CreateAnimations(1);
  Arm.CreateAnimationData(0, 3, 'swing', 0);
  for I := 0 to 2 do Cycle(I);
  Arm.SetupAnimations;
  Arm.ShowAnimation(0);   { puts it on the list that kxAnimate runs }

  while not KeyPressed(VK_ESCAPE) do
  begin
    kxAnimate(1);
    kxDrawScene;
    SwapBuffers;
  end;
end.
