program GLDraw;

{ Draws one primitive into each quarter of the window and a disk in the middle, with immediate
  mode, a display list, a vertex array, a texture and a GLU quadric, then reads the whole frame
  back with glReadPixels into a script array and checks one pixel of each. Needs a GL context. }

const
  Red = $FF0000FF;       { RGBA bytes read as one little-endian Cardinal }
  Green = $FF00FF00;
  Blue = $FFFF0000;
  Yellow = $FF00FFFF;
  Magenta = $FFFF00FF;
  White = $FFFFFFFF;

var
  Width, Height: Integer;
  Frame: array of Cardinal;
  Failures: Integer;

procedure Check(const What: String; X, Y: Integer; Expected: Cardinal);
var
  Got: Cardinal;
begin
  Got := Frame[Y * Width + X];
  if Got = Expected then
    WriteLn(What + ': ok')
  else
  begin
    WriteLn(What + ': got ' + IntToStr(Got) + ', expected ' + IntToStr(Expected));
    Failures := Failures + 1;
  end;
end;

{ A quad over the rectangle (X1, Y1)-(X2, Y2) in normalised device coordinates. }
procedure Quad(X1, Y1, X2, Y2: Single);
begin
  glBegin(GL_QUADS);
  glVertex2f(X1, Y1);
  glVertex2f(X2, Y1);
  glVertex2f(X2, Y2);
  glVertex2f(X1, Y2);
  glEnd;
end;

procedure DrawImmediate;   { top left: red }
begin
  glColor3f(1, 0, 0);
  Quad(-0.9, 0.1, -0.1, 0.9);
end;

procedure DrawDisplayList;   { top right: green }
var
  List: Integer;
begin
  List := glGenLists(1);
  glNewList(List, GL_COMPILE);
  glColor3f(0, 1, 0);
  Quad(0.1, 0.1, 0.9, 0.9);
  glEndList;
  glCallList(List);
  glDeleteLists(List, 1);
  if glIsList(List) then WriteLn('display list: still there after glDeleteLists');
end;

procedure DrawVertexArray;   { bottom left: yellow, from a script array }
var
  Corners: array[0..7] of Single;
begin
  Corners[0] := -0.9; Corners[1] := -0.9;
  Corners[2] := -0.1; Corners[3] := -0.9;
  Corners[4] := -0.1; Corners[5] := -0.1;
  Corners[6] := -0.9; Corners[7] := -0.1;
  glColor3f(1, 1, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, AddrSingle(Corners[0]));
  glDrawArrays(GL_QUADS, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
end;

procedure DrawTexture;   { bottom right: a 2 x 2 magenta texture }
var
  Texels: array[0..15] of Byte;
  Texture: Cardinal;
  I: Integer;
begin
  for I := 0 to 3 do
  begin
    Texels[I * 4] := 255;
    Texels[I * 4 + 1] := 0;
    Texels[I * 4 + 2] := 255;
    Texels[I * 4 + 3] := 255;
  end;
  glGenTextures(1, AddrUInt(Texture));
  glBindTexture(GL_TEXTURE_2D, Texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, AddrByte(Texels[0]));
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(0.1, -0.9);
  glTexCoord2f(1, 0); glVertex2f(0.9, -0.9);
  glTexCoord2f(1, 1); glVertex2f(0.9, -0.1);
  glTexCoord2f(0, 1); glVertex2f(0.1, -0.1);
  glEnd;
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, AddrUInt(Texture));
end;

procedure DrawQuadric;   { the middle: a white disk of GLU }
var
  Disk: Integer;
begin
  Disk := gluNewQuadric;
  glColor3f(1, 1, 1);
  gluDisk(Disk, 0, 0.2, 24, 1);
  gluDeleteQuadric(Disk);
end;

procedure ReadFrame;
var
  Viewport: array[0..3] of Integer;
begin
  glGetIntegerv(GL_VIEWPORT, AddrInt(Viewport[0]));
  Width := Viewport[2];
  Height := Viewport[3];
  SetLength(Frame, Width * Height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, AddrUInt(Frame[0]));
end;

begin
  Failures := 0;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity;
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawImmediate;
  DrawDisplayList;
  DrawVertexArray;
  DrawTexture;
  DrawQuadric;
  glFinish;
  ReadFrame;
  { rows run bottom up in what glReadPixels returns }
  Check('immediate mode', Width div 4, Height * 3 div 4, Red);
  Check('display list', Width * 3 div 4, Height * 3 div 4, Green);
  Check('vertex array', Width div 4, Height div 4, Yellow);
  Check('texture', Width * 3 div 4, Height div 4, Magenta);
  Check('quadric', Width div 2, Height div 2, White);
  Check('background', Width div 2, Height - 1, Blue);
  if glGetError <> GL_NO_ERROR then WriteLn('GL error ' + IntToStr(glGetError));
  if Failures = 0 then WriteLn('gl_draw: all passed');
end.
