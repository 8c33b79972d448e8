program Sound;

{ Positional sound: a humming ball circles the listener while a tune plays. A sound handle is a
  wave loaded once with SoundGetHandle and played with SoundPlay; SoundSetPos places it relative
  to the listener (x to the right, y up, -z ahead), so here the ball's position in view
  coordinates. The MIDI tune is the primary sound. Running with LOG writes to the log file when
  each sound has started. With no sound device the player runs silently: the sounds still start
  and end. Escape ends the program. }

var
  Plain: TTextureSettings;
  Hum: TSphere;
  Listener: TBox;
  Tone: Integer;
  Angle: Single;
  At: TVec3f;
  View: TMat4f;
  Reported: Boolean;

function Media(const Name: string): string;
begin
  Result := ResourceFile(Name);
  if Result = '' then Result := Name;
end;

procedure Dress(Body: TBody; R, G, B: Single; Glow: Boolean);
var
  Mat: TMaterial;
  P: Integer;
begin
  Mat := NewMaterial;
  Mat.SetDiffuse(1, R, G, B, 1);
  if Glow then Mat.SetEmission(1, R * 0.6, G * 0.6, B * 0.6, 1);
  for P := 0 to Body.GetPrimitives - 1 do
  begin
    Body.SetFirstPrimitiveTS(P, Plain);
    Body.SetFirstPrimitiveMat(P, Mat);
  end;
  Body.Compile;
  ShowObj(Body);
end;

begin
  kxSetBackColor(0.05, 0.08, 0.1, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, -9, -7.5, 50, 0, 0);   { looking down on the listener }
  LightPosition(0, 0, 10, 4);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);

  Listener := TBox.Create(0.8, 0.5, 1.2);
  Listener.MakeBoxBody;
  Dress(Listener, 0.6, 0.6, 0.65, False);
  Hum := TSphere.Create(0.45, 0, 360, 0, 180, 1, 1, 16, 8, False, False, False);
  Hum.MakeSphereBody;
  Dress(Hum, 1, 0.85, 0.1, True);

  Tone := SoundGetHandle(Media('tone.wav'));
  SoundSet3DParameters(Tone, 1, 50);
  SoundLoadPrimary(Media('tune.mid'));
  SoundPlayPrimary;

  Angle := 0;
  Reported := False;
  while not KeyPressed(VK_ESCAPE) do
  begin
    Angle := Angle + 1.5;
    Hum.SetPos(Cos(Angle * Pi / 180) * 3, 0, Sin(Angle * Pi / 180) * 3);
    { The ball's place as the listener hears it: through the view matrix. }
    Hum.GetPosv(At);
    kxGetViewMatrix(View);
    VectorTransform(At, View);
    SoundSetPos(Tone, At);
    if not SoundIsPlaying(Tone) then SoundPlay(Tone);   { the hum repeats }
    if not Reported and SoundIsPlaying(Tone) and SoundIsPlayingPrimary then
    begin
      WriteLn('tone and tune playing');
      Reported := True;
    end;
    kxDrawScene;
    SwapBuffers;
  end;
end.
