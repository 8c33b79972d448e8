program Text;

{ Two kinds of text. A TGLText body is solid 3D text made from an outline font: it is lit,
  turned and shaded like any body. Write draws flat text with a bitmap font (a picture of the
  glyphs and its metrics file, both made by `kx font`) over the scene, here in a pixel grid set
  up with glOrtho. Escape ends the program. }

var
  Plain: TTextureSettings;
  Title: TGLText;
  Mat: TMaterial;
  P, Frame: Integer;

function Media(const Name: string): string;
begin
  Result := ResourceFile(Name);
  if Result = '' then Result := Name;
end;

{ Bitmap text: glyph cells are measured in texture units, so the scale is the picture's size
  (512 x 256) to get one screen pixel per texel. Black around the glyphs adds nothing. }
procedure Caption(const Line: string);
begin
  glPushAttrib(GL_ENABLE_BIT or GL_COLOR_BUFFER_BIT or GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix;
  glLoadIdentity;
  glOrtho(0, FormClientWidth, 0, FormClientHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity;
  glTranslatef(20, 30, 0);
  FontSetScale(512, 256);
  glColor3f(0.4, 1, 0.5);
  Write(Line);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix;
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib;
  kxInvalidateShaderUpdate;
end;

begin
  kxSetBackColor(0.12, 0.1, 0.2, 1);
  ViewPerspective(45, 1, 0.5, 100);
  ViewSet(0, 0, -6, 0, 0, 0);
  LightPosition(0, 2, 3, 6);
  Plain := NewTextureSettings;
  Plain.SetTexture2D(3);
  FontLoad(Media('hud.png'), Media('hud.fnt'));

  { Font, chord deviation, extrusion depth, escapement, baseline turn, weight (70 bold), italic,
    underline, strike-out, the text, outlines only. The em square is one unit. }
  Title := TGLText.Create('DejaVu Sans', 0.02, 0.3, 0, 0, 70, 0, 0, 0, 'Hello', False);
  Mat := NewMaterial;
  Mat.SetDiffuse(1, 1, 0.45, 0.1, 1);
  Mat.SetSpecular(1, 1, 1, 1, 1);
  Mat.SetShininess(1, 60);
  for P := 0 to Title.GetPrimitives - 1 do
  begin
    Title.SetFirstPrimitiveTS(P, Plain);
    Title.SetFirstPrimitiveMat(P, Mat);
  end;
  Title.Compile;
  Title.SetScale(1.6, 1.6, 1.6);
  Title.SetPos(-2.3, -0.4, 0);
  ShowObj(Title);

  Frame := 0;
  while not KeyPressed(VK_ESCAPE) do
  begin
    Inc(Frame);
    Title.SetCoordAngle(Sin(Frame * 0.05) * 20, Sin(Frame * 0.03) * 30, 0);
    kxDrawScene;
    Caption('bitmap text, frame ' + IntToStr(Frame));
    SwapBuffers;
  end;
end.
