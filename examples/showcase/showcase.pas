program Showcase;

{ Crate Valley: crates and marble balls rain into a valley between grassy hills, bounce off the
  ground and off each other, and knock as they land. Click a body to throw it back into the air
  (one point each); Space drops another wave.

  Keys: arrows turn and tilt the camera, W A S D move it, Page Up / Page Down raise and lower it,
  Space drops a wave, Escape ends the program.

  What it uses:
  - the scene graph: a surface of quadratic patches as the ground, procedural bodies (boxes,
    spheres, a cone as a tower, 3D text) with textures and materials, a gear turned into a
    triangle mesh drawn from vertex buffers, a lantern, and billboards as fireflies around it;
  - joint animation: the sign of 3D letters swings on its hinge;
  - the renderer: a sky box, fog, a sun that casts stencil shadows, a lamp with a lens flare;
  - physics: every body is an ODE body with a geom; the ground is a height field sampled from
    the surface; OnPhysContact plays the knock where it happened;
  - sound: a MIDI tune as the primary sound, a wave for the knocks and one for the picks;
  - the framework: keys, mouse clicks picked with NearestObjAt, the frame time, bitmap-font text.

  Every picture, sound and the font are packed into the player by `make demo` (the build makes
  them from code); ResourceFile finds them in the package. }

const
  MaxBodies = 24;
  FireflyCount = 14;
  WaveSize = 8;
  ClientWidth = 800;
  ClientHeight = 600;
  MoveSpeed = 14.0;     { units per second }
  TurnSpeed = 70.0;     { degrees per second }
  KnockSpeed = 2.5;     { a contact knocks when a body comes in faster than this }
  KeyW = 87;
  KeyA = 65;
  KeyS = 83;
  KeyD = 68;

var
  { Published by the player when physics starts. }
  WORLD: TPhysWorld;
  SPACE: TPhysSpace;

  Ground: TEvaluator2D;
  Terrain: TPhysGeomTerrainY;
  Sun, Lamp: TObj;
  Gear: TVertexBufferMesh;
  Sign: TGLText;
  SignRig: TObj;
  Fireflies: array[0..FireflyCount - 1] of TBillBoard;

  Bodies: array[0..MaxBodies - 1] of TBody;
  Phys: array[0..MaxBodies - 1] of TPhysBody;
  Geoms: array[0..MaxBodies - 1] of TPhysGeom;
  LastKnock: array[0..MaxBodies - 1] of Double;
  BodyCount, NextSlot: Integer;

  Textured, Plain: TTextureSettings;
  Solid, Glowing: TRenderSettings;
  CrateTex, MarbleTex, GrassTex, RockTex, GlowTex, RingTex: TTexture2D;
  White, Brass, Lantern, Stone: TMaterial;

  KnockSound, PickSound: Integer;
  Score, Frames: Integer;
  Clock, FpsClock, Fps: Double;

  CamX, CamY, CamZ, Yaw, Pitch: Single;
  Width, Height: Integer;

{ ---- media ---------------------------------------------------------------------------------- }

{ A packed file by name; when the package has no such file, the name itself (a file beside the
  player). }
function Media(const Name: string): string;
begin
  Result := ResourceFile(Name);
  if Result = '' then Result := Name;
end;

function LoadTexture(const Name: string): TTexture2D;
begin
  Result := NewTexture2D(Media(Name), GL_RGB);
end;

function NewColor(R, G, B, Shine: Single): TMaterial;
begin
  Result := NewMaterial;
  Result.SetAmbient(1, R, G, B, 1);
  Result.SetDiffuse(1, R, G, B, 1);
  Result.SetSpecular(1, Shine, Shine, Shine, 1);
  Result.SetShininess(1, 48);
end;

procedure LoadShading;
begin
  { Texturing is switched on or off by every object itself: the renderer keeps whatever the
    last object left. }
  Textured := NewTextureSettings;
  Textured.SetTexture2D(1);
  Textured.SetTexEnv(1, GL_MODULATE, 0, 0, 0, 0);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);
  { Blending too is each object's own: the fireflies add their light, everything else is solid. }
  Solid := NewRenderSettings;
  Solid.SetBlendFunc(3, GL_ONE, GL_ZERO);
  Solid.SetDepthWrite(1);
  Solid.SetLighting(1);
  Solid.SetCullFace(3, GL_BACK);   { two-pass transparency leaves face culling on }
  Glowing := NewRenderSettings;
  Glowing.SetBlendFunc(2, GL_ONE, GL_ONE);
  Glowing.SetDepthWrite(3);
  Glowing.SetLighting(3);
  Glowing.SetFog(3);
  Glowing.SetColor(1, 1, 0.85, 0.4, 1);   { unlit: the colour tints the glow picture }

  CrateTex := LoadTexture('crate.png');
  MarbleTex := LoadTexture('marble.png');
  GrassTex := LoadTexture('grass.png');
  RockTex := LoadTexture('rock.png');
  GlowTex := LoadTexture('glow.png');
  RingTex := LoadTexture('ring.png');

  White := NewColor(1, 1, 1, 0.3);
  Brass := NewColor(0.85, 0.65, 0.25, 0.9);
  Stone := NewColor(0.9, 0.88, 0.85, 0.1);
  Lantern := NewColor(1, 0.8, 0.4, 0);
  Lantern.SetEmission(1, 1, 0.75, 0.35, 1);
end;

{ Every primitive of a body gets the same render settings, texture state, texture and material. }
procedure Dress(Body: TBody; Tex: TTexture; Mat: TMaterial);
var
  P: Integer;
begin
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveRS(P, Solid);
    if Tex <> nil then
    begin
      Body.SetFirstPrimitiveTS(P, Textured);
      Body.SetFirstPrimitiveTex(P, Tex);
    end
    else
      Body.SetFirstPrimitiveTS(P, Plain);
    Body.SetFirstPrimitiveMat(P, Mat);
  end;
end;

{ A body that casts a shadow: the shadow volume comes from its triangle mesh. }
procedure Finish(Body: TBody; CastsShadow: Boolean);
begin
  if CastsShadow then Body.SetShadowState(1, 1, 1);
  Body.BuildMesh;
  Body.Compile;
end;

{ ---- the world ------------------------------------------------------------------------------ }

procedure BuildSky;
begin
  kxSetSkyBoxTexture(NewTextureCubemapFromTGAs(Media('sky_px.tga'), Media('sky_nx.tga'),
    Media('sky_py.tga'), Media('sky_ny.tga'), Media('sky_pz.tga'), Media('sky_nz.tga'), GL_RGB));
  { The fog takes the colour of the sky's horizon, so far hills fade into it. }
  FogColor(0.72, 0.80, 0.88, 1);
  FogLinear;
  FogStart(40);
  FogEnd(130);
  FogEnable;
end;

function HeightAt(X, Z: Single): Single;
var
  P: TVec3f;
begin
  Ground.Evaluate(X, Z, P);
  Result := P.Y;
end;

{ The ground is a surface file that the build makes (examples/media/terrain.cpp): 8 x 8
  quadratic patches, drawn filled from display lists, textured through its default shaders. }
procedure BuildGround;
begin
  Ground := TEvaluator2D.CreateByFile(Media('terrain.srf'));
  Ground.SetName('Ground');
  Ground.AddDefaultShader(Solid);
  Ground.AddDefaultShader(Textured);
  Ground.AddDefaultShader(GrassTex);
  Ground.AddDefaultShader(White);
  ShowObj(Ground);
  { The physics ground is a height field sampled from the same surface. }
  Terrain := PhysGeomTerrainByEvaluator2D(Ground, 49, True);
end;

procedure BuildLights;
begin
  { The sun stands where the sky box draws it; it is light 0, the one that casts shadows. }
  Sun := TObj.Create;
  Sun.SetPos(-40, 62, -55);
  ShowObj(Sun);
  BindLight(0, Sun);
  LightAmbient(0, 0.38, 0.39, 0.44, 1);
  LightDiffuse(0, 1, 0.96, 0.86, 1);
  LightShadow(0, 0, 0.02, 0.05, 0.45);
  kxSetShadowViewDist(90);

  { A lantern on a stone tower at the far side of the valley: light 1 with a lens flare. }
  Lamp := TObj.Create;
  Lamp.SetPos(-9, HeightAt(-9, 26) + 11, 26);
  ShowObj(Lamp);
  BindLight(1, Lamp);
  LightDiffuse(1, 1, 0.7, 0.35, 1);
  LightQuadraticAttenuation(1, 0.02);
  LightEnable(1);
  LightAddFlare(1, GlowTex, 0, 3.0, 3.0, 1, 0.85, 0.6, 0.9);
  LightAddFlare(1, RingTex, 0.45, 1.6, 1.6, 0.6, 0.7, 1, 0.5);
  LightAddFlare(1, GlowTex, 0.8, 0.8, 0.8, 0.5, 0.8, 1, 0.6);
  LightAddFlare(1, RingTex, 1.0, 2.4, 2.4, 1, 0.6, 0.4, 0.35);
  { The flares fade when something stands between the eye and the lantern. }
  LightFlareOcclusion(1, 3, 3);
end;

{ A sign of 3D letters hangs from a beam and swings: joint animation. The rig object owns a
  skeleton of one joint, the hinge, which turns the hanger object between two rotation keys;
  the letters hang from the hanger. kxAnimate advances the animation by milliseconds. }
procedure BuildSign;
var
  Hanger: TObj;
  Beam, Post: TBox;
  Side: Integer;
begin
  SignRig := TObj.Create;
  SignRig.SetPos(0, HeightAt(0, 31) + 7, 31);
  ShowObj(SignRig);
  Beam := TBox.Create(9, 0.35, 0.35);
  Dress(Beam, RockTex, Stone);
  Finish(Beam, True);
  SignRig.AddChild(Beam);
  for Side := -1 to 1 do
    if Side <> 0 then
    begin
      Post := TBox.Create(0.35, 8, 0.35);
      Dress(Post, RockTex, Stone);
      Finish(Post, True);
      Post.SetPos(Side * 4.3, -3.8, 0);
      SignRig.AddChild(Post);
    end;

  Hanger := TObj.Create;
  SignRig.AddChild(Hanger);
  Sign := TGLText.Create('DejaVu Sans', 0.05, 0.25, 0, 0, 70, 0, 0, 0, 'kx', False);
  Sign.SetScale(4, 4, 4);
  Sign.SetPos(2.3, -4, 0);
  Sign.RotateCoord(0, 180, 0);   { the letters face the valley }
  Dress(Sign, nil, Brass);
  Finish(Sign, True);
  Hanger.AddChild(Sign);

  SignRig.CreateJoints(1);
  SignRig.CreateJointData(0, 1, 2, 'hinge', -1, 0);
  SignRig.SetJointOrigin(0, 0, 0, 0, 0, 0, 0);
  SignRig.SetJointTranslationKey(0, 0, 0, 0, 0);
  SignRig.SetJointRotationKey(0, 0, -14, 0, 0);
  SignRig.SetJointRotationKey(0, 1, 14, 0, 0);
  SignRig.SetJointConnection(0, Hanger);
  SignRig.CreateAnimations(1);
  SignRig.CreateAnimationData(0, 1, 'swing', 0);
  SignRig.CreateCycleData(0, 0, 0, 1, 3, True);
  SignRig.SetCycleTranslationFrame(0, 0, 0, 0, 0);
  SignRig.SetCycleRotationFrame(0, 0, 0, 0, 0);      { key 0 at 0 ms }
  SignRig.SetCycleRotationFrame(0, 0, 1, 1, 1300);   { key 1 at 1.3 s }
  SignRig.SetCycleRotationFrame(0, 0, 2, 0, 2600);   { back to key 0; the cycle loops }
  SignRig.SetupAnimations;
  SignRig.ShowAnimation(0);
end;

procedure BuildLandmarks;
var
  Tower: TCone;
  Globe: TSphere;
  Wheel: TGear;
begin
  Tower := TCone.Create(1.4, 0.9, 10, 0, 360, 1, 16, 1, True, True, True);
  Tower.MakeConeBody;
  Tower.RotateCoord(-90, 0, 0);   { cones grow along z; stand it up }
  Tower.SetPos(-9, HeightAt(-9, 26) - 0.5, 26);
  Dress(Tower, RockTex, Stone);
  Finish(Tower, True);
  ShowObj(Tower);

  Globe := TSphere.Create(0.6, 0, 360, 0, 180, 1, 1, 12, 6, False, False, False);
  Globe.MakeSphereBody;
  Dress(Globe, nil, Lantern);
  Finish(Globe, False);
  Globe.SetPos(0, -0.9, 0);   { below the light itself, or it would hide the flare }
  Lamp.AddChild(Globe);

  { A brass gear turns on the hill behind the valley: made as a procedural body, then turned into
    a triangle mesh drawn from vertex buffers (its shaders and shadow come along). }
  Wheel := TGear.Create(0, 360, 1.2, 4, 1.2, 0.7, 14);
  Wheel.SetPos(14, HeightAt(14, 30) + 4.5, 30);
  Dress(Wheel, nil, Brass);
  Wheel.SetShadowState(1, 1, 1);
  Wheel.BuildMesh;
  Gear := TVertexBufferMesh.Create;
  Wheel.CopyToTriMesh(Gear, False, False);
  Wheel.Free;
  Gear.UseVertexBuffers;
  ShowObj(Gear);

  BuildSign;
end;

{ Glowing specks that drift around the lantern: billboards always face the camera. They are
  transparent, so the renderer draws them after everything solid. }
procedure BuildFireflies;
var
  I: Integer;
begin
  for I := 0 to FireflyCount - 1 do
  begin
    Fireflies[I] := TBillBoard.Create;
    Fireflies[I].SetDimensions(0.9, 0.9);
    Fireflies[I].NextShader(Glowing);
    Fireflies[I].NextShader(Textured);
    Fireflies[I].NextShader(GlowTex);
    Fireflies[I].SetTransparency(True);
    ShowObj(Fireflies[I]);
  end;
end;

procedure MoveFireflies;
var
  I: Integer;
  T: Single;
  Centre: TVec3f;
begin
  Lamp.GetPosv(Centre);
  for I := 0 to FireflyCount - 1 do
  begin
    T := Clock * (0.3 + I * 0.037) + I * 2.1;
    Fireflies[I].SetPos(Centre.X + Sin(T) * (2 + I mod 3), Centre.Y - 3 + Sin(T * 1.7 + I) * 2.5,
      Centre.Z + Cos(T * 0.8) * (2 + I mod 4));
  end;
end;

{ ---- bodies ----------------------------------------------------------------------------------- }

procedure MakeBody(Slot: Integer);
var
  Box: TBox;
  Ball: TSphere;
  Mass: TPhysMass;
begin
  Phys[Slot] := TPhysBody.Create(WORLD);
  Mass := Phys[Slot].GetMass;
  if Slot mod 3 = 2 then
  begin
    Ball := TSphere.Create(0.8, 0, 360, 0, 180, 1, 1, 16, 8, False, False, False);
    Ball.MakeSphereBody;
    Dress(Ball, MarbleTex, White);
    Bodies[Slot] := Ball;
    Geoms[Slot] := TPhysGeomSphere.Create(SPACE, 0.8);
    Mass.SetSphereTotal(2, 0.8);
  end
  else
  begin
    Box := TBox.Create(1.6, 1.6, 1.6);
    Box.MakeBoxBody;
    Dress(Box, CrateTex, White);
    Bodies[Slot] := Box;
    Geoms[Slot] := TPhysGeomBox.Create(SPACE, 1.6, 1.6, 1.6);
    Mass.SetBoxTotal(1, 1.6, 1.6, 1.6);
  end;
  Finish(Bodies[Slot], True);
  Bodies[Slot].SetTag(Slot + 1);   { tag 0 marks what is not a body }
  if Slot mod 3 = 2 then Bodies[Slot].SetName('Ball' + IntToStr(Slot))
  else Bodies[Slot].SetName('Crate' + IntToStr(Slot));
  ShowObj(Bodies[Slot]);
  Geoms[Slot].SetBody(Phys[Slot]);
  Phys[Slot].SetObj(Bodies[Slot]);
end;

{ Puts a body back into the sky above the valley, turning, with no speed. }
procedure Drop(Slot: Integer; Low, High: Integer);
begin
  Phys[Slot].SetPosition(Vec3f(RandInt(14) - 7.0, Low + RandInt(High - Low), RandInt(12) - 4.0));
  Phys[Slot].SetRotation(MatrixRotationY(RandInt(360)));
  Phys[Slot].SetLinearVel(Vec3f(0, 0, 0));
  Phys[Slot].SetAngularVel(Vec3f(Random * 4 - 2, Random * 4 - 2, Random * 4 - 2));
  Phys[Slot].Enable;
end;

procedure DropWave(Low, High: Integer);
var
  I: Integer;
begin
  for I := 1 to WaveSize do
  begin
    if BodyCount < MaxBodies then
    begin
      MakeBody(BodyCount);
      Inc(BodyCount);
    end;
    Drop(NextSlot, Low, High);
    NextSlot := (NextSlot + 1) mod MaxBodies;
    if NextSlot >= BodyCount then NextSlot := 0;
  end;
end;

function SlotOfGeom(G: TPhysGeom): Integer;
var
  I: Integer;
begin
  Result := -1;
  for I := 0 to BodyCount - 1 do
    if Geoms[I] = G then Result := I;
end;

{ The knock of a landing body, placed where it happened: sound positions are relative to the
  listener, so the world point goes through the view matrix. }
procedure Knock(Slot: Integer);
var
  Speed: TVec3f;
  At: TVec3f;
  View: TMat4f;
begin
  if Clock - LastKnock[Slot] < 0.25 then Exit;
  Speed := Phys[Slot].GetLinearVel;
  if VectorLength(Speed) < KnockSpeed then Exit;
  LastKnock[Slot] := Clock;
  At := Phys[Slot].GetPosition;
  kxGetViewMatrix(View);
  VectorTransform(At, View);
  SoundSetPos(KnockSound, At);
  SoundPlay(KnockSound);
end;

procedure OnPhysContact(Geom1, Geom2: TPhysGeom; var Surface: TPhysSurface);
var
  Slot: Integer;
begin
  Slot := SlotOfGeom(Geom1);
  if Slot < 0 then Slot := SlotOfGeom(Geom2);
  if Slot >= 0 then Knock(Slot);
  { Crates should not bounce like rubber: a little bounce, a lot of friction. }
  Surface.Mode := 4;
  Surface.Mu := 12;
  Surface.Bounce := 0.25;
end;

{ ---- input ------------------------------------------------------------------------------------ }

procedure OnFormMouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
var
  Hit: TObj;
  Slot: Integer;
begin
  if Button <> mbLeft then Exit;
  Hit := NearestObjAt(X, Y);
  if Hit = nil then Exit;
  Slot := Hit.GetTag - 1;
  if Slot < 0 then Exit;
  Phys[Slot].SetLinearVel(Vec3f(Random * 4 - 2, 11, Random * 4 - 2));
  Phys[Slot].SetAngularVel(Vec3f(6, 0, 4));
  Phys[Slot].Enable;
  Inc(Score);
  WriteLn('picked ' + Hit.GetName + ', score ' + IntToStr(Score));   { the log, with LOG }
  SoundPlay(PickSound);
end;

procedure MoveCamera(Seconds: Single);
var
  Ahead, Side: TVec3f;
begin
  if KeyDown(VK_LEFT) then Yaw := Yaw - TurnSpeed * Seconds;
  if KeyDown(VK_RIGHT) then Yaw := Yaw + TurnSpeed * Seconds;
  if KeyDown(VK_UP) then Pitch := Pitch - TurnSpeed * Seconds;
  if KeyDown(VK_DOWN) then Pitch := Pitch + TurnSpeed * Seconds;
  if Pitch > 80 then Pitch := 80;
  if Pitch < -80 then Pitch := -80;
  { Walking stays level whatever the tilt. }
  Ahead := Vec3f(Sin(Yaw * Pi / 180), 0, -Cos(Yaw * Pi / 180));
  Side := Vec3f(-Ahead.Z, 0, Ahead.X);
  Seconds := Seconds * MoveSpeed;
  if KeyDown(KeyW) then begin CamX := CamX + Ahead.X * Seconds; CamZ := CamZ + Ahead.Z * Seconds; end;
  if KeyDown(KeyS) then begin CamX := CamX - Ahead.X * Seconds; CamZ := CamZ - Ahead.Z * Seconds; end;
  if KeyDown(KeyD) then begin CamX := CamX + Side.X * Seconds; CamZ := CamZ + Side.Z * Seconds; end;
  if KeyDown(KeyA) then begin CamX := CamX - Side.X * Seconds; CamZ := CamZ - Side.Z * Seconds; end;
  if KeyDown(VK_PRIOR) then CamY := CamY + Seconds;
  if KeyDown(VK_NEXT) then CamY := CamY - Seconds;
  if CamY < HeightAt(CamX, CamZ) + 1.5 then CamY := HeightAt(CamX, CamZ) + 1.5;
  ViewSet(-CamX, -CamY, -CamZ, Pitch, Yaw, 0);
end;

{ ---- heads-up display ------------------------------------------------------------------------- }

procedure TextAt(X, Y: Integer; const Text: string);
begin
  glLoadIdentity;
  glTranslatef(X, Y, 0);
  Write(Text);
end;

function Decimal(V: Double): string;
var
  Tenths: Integer;
begin
  Tenths := Round(V * 10);
  Result := IntToStr(Tenths div 10) + '.' + IntToStr(Tenths mod 10);
end;

{ White-on-black glyphs added onto the picture: the black around them adds nothing. }
procedure DrawHud;
begin
  glPushAttrib(GL_ENABLE_BIT or GL_COLOR_BUFFER_BIT or GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix;
  glLoadIdentity;
  glOrtho(0, Width, 0, Height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  FontSetScale(512, 256);   { the font picture's size: glyph cells are in texture units }
  glColor3f(1, 0.85, 0.3);
  TextAt(16, Height - 30, 'Crate Valley');
  glColor3f(0.9, 0.95, 1);
  TextAt(Width - 230, Height - 30, 'Score ' + IntToStr(Score));
  TextAt(Width - 230, Height - 58, Decimal(Fps) + ' fps');
  glColor3f(0.7, 0.75, 0.8);
  TextAt(16, 16, 'click: throw   arrows, W A S D: camera   space: more   Esc: quit');
  glMatrixMode(GL_PROJECTION);
  glPopMatrix;
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib;
  kxInvalidateShaderUpdate;   { the text changed texture bindings behind the shaders' back }
end;

{ ---- the frame -------------------------------------------------------------------------------- }

procedure FitViewport;
begin
  if (FormClientWidth <> Width) or (FormClientHeight <> Height) then
  begin
    Width := FormClientWidth;
    Height := FormClientHeight;
    kxResizeViewport(Width, Height);
  end;
end;

{ kxDrawScene step by step, to keep the fog off the lens flares: they are light in the lens,
  not in the valley. (No view object is bound, no texture is dynamic and no GPU program runs, so
  the steps of kxDrawScene left out here have nothing to do.) }
procedure DrawScene;
begin
  kxTransform;
  kxDrawBackground;
  kxDrawObjects;
  FogDisable;
  LightDrawFlares;
  FogEnable;
  { The fireflies leave depth writing off; the next frame's clear needs it on. }
  glDepthMask(True);
end;

procedure Frame(Seconds: Double);
begin
  if Seconds > 0.05 then Seconds := 0.05;   { a stalled frame must not shoot bodies through walls }
  Clock := Clock + Seconds;
  FitViewport;
  MoveCamera(Seconds);
  if KeyPressed(VK_SPACE) then DropWave(12, 26);
  PhysicQuickStep(0.01, Seconds);
  Gear.RotateCoord(0, 0, 40 * Seconds);
  MoveFireflies;
  kxAnimate(Round(Seconds * 1000));
  if not SoundIsPlayingPrimary then SoundPlayPrimary;
  DrawScene;
  DrawHud;
  SwapBuffers;
  Inc(Frames);
  if QueryTimer - FpsClock >= 0.5 then
  begin
    Fps := Frames / (QueryTimer - FpsClock);
    Frames := 0;
    FpsClock := QueryTimer;
  end;
end;

begin
  FormSetCaption('kx showcase: Crate Valley');
  FormSetClientWidth(ClientWidth);
  FormSetClientHeight(ClientHeight);
  ViewPerspective(50, 1, 0.5, 200);
  FitViewport;
  SetRandSeed(7);

  LoadShading;
  BuildSky;
  BuildGround;
  BuildLights;
  BuildLandmarks;
  BuildFireflies;

  KnockSound := SoundGetHandle(Media('bounce.wav'));
  PickSound := SoundGetHandle(Media('pick.wav'));
  SoundLoadPrimary(Media('tune.mid'));
  FontLoad(Media('hud.png'), Media('hud.fnt'));

  WORLD.SetGravity(Vec3f(0, -9.81, 0));
  WORLD.SetAutoDisableFlag(True);
  { The first wave starts low and has landed when the first frame is drawn; the second falls
    from the sky. }
  DropWave(2, 7);
  PhysicQuickStep(0.01, 1.5);
  DropWave(10, 22);

  SoundPlayPrimary;
  StartTimer;

  CamX := 0;
  CamY := 7;
  CamZ := -19;
  Yaw := 180;
  Pitch := 14;
  while not KeyPressed(VK_ESCAPE) do
    Frame(LastFrameTime);
  WriteLn('score ' + IntToStr(Score) + ', camera at ' + IntToStr(Round(CamX)) + ' ' + IntToStr(Round(CamY)) +
    ' ' + IntToStr(Round(CamZ)));
end.
