program Demo;

{ The first application to look at: a lit, coloured cube drawn with the OpenGL interface.
  It turns by itself; the arrow keys turn it further, Escape ends the program.
  The window caption shows the time the last frame took. }

const
  VK_ESCAPE = 27;
  VK_LEFT = 37;
  VK_UP = 38;
  VK_RIGHT = 39;
  VK_DOWN = 40;
  TurnSpeed = 90.0;   { degrees per second while an arrow key is held }
  SpinSpeed = 25.0;   { degrees per second of the cube's own spin }

type
  TVec4 = array[0..3] of Single;

var
  AngleX, AngleY: Single;
  CaptionTime: Double;

procedure SetVec4(var V: TVec4; A, B, C, D: Single);
begin
  V[0] := A;
  V[1] := B;
  V[2] := C;
  V[3] := D;
end;

procedure SetupLighting;
var
  Position, Diffuse, Ambient: TVec4;
begin
  SetVec4(Position, 0.5, 1.5, 3.0, 0.0);   { a directional light from above the viewer }
  SetVec4(Diffuse, 1.0, 1.0, 1.0, 1.0);
  SetVec4(Ambient, 0.25, 0.25, 0.25, 1.0);
  glLightfv(GL_LIGHT0, GL_POSITION, AddrSingle(Position[0]));
  glLightfv(GL_LIGHT0, GL_DIFFUSE, AddrSingle(Diffuse[0]));
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AddrSingle(Ambient[0]));
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  { glColor sets the material's ambient and diffuse colour }
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);
end;

procedure SetupView;
var
  Width, Height: Integer;
begin
  Width := FormClientWidth;
  Height := FormClientHeight;
  if Height < 1 then Height := 1;
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity;
  gluPerspective(45.0, Width / Height, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
end;

{ One face of the unit cube: its normal, its colour and its four corners counter-clockwise. }
procedure Face(NX, NY, NZ, R, G, B: Single;
  X1, Y1, Z1, X2, Y2, Z2, X3, Y3, Z3, X4, Y4, Z4: Single);
begin
  glColor3f(R, G, B);
  glNormal3f(NX, NY, NZ);
  glVertex3f(X1, Y1, Z1);
  glVertex3f(X2, Y2, Z2);
  glVertex3f(X3, Y3, Z3);
  glVertex3f(X4, Y4, Z4);
end;

procedure DrawCube;
begin
  glBegin(GL_QUADS);
  Face( 0,  0,  1,  0.9, 0.2, 0.2,  -1, -1,  1,   1, -1,  1,   1,  1,  1,  -1,  1,  1);
  Face( 0,  0, -1,  0.2, 0.8, 0.2,   1, -1, -1,  -1, -1, -1,  -1,  1, -1,   1,  1, -1);
  Face( 1,  0,  0,  0.2, 0.3, 0.9,   1, -1,  1,   1, -1, -1,   1,  1, -1,   1,  1,  1);
  Face(-1,  0,  0,  0.9, 0.8, 0.1,  -1, -1, -1,  -1, -1,  1,  -1,  1,  1,  -1,  1, -1);
  Face( 0,  1,  0,  0.1, 0.8, 0.8,  -1,  1,  1,   1,  1,  1,   1,  1, -1,  -1,  1, -1);
  Face( 0, -1,  0,  0.8, 0.2, 0.8,  -1, -1, -1,   1, -1, -1,   1, -1,  1,  -1, -1,  1);
  glEnd;
end;

procedure DrawFrame;
begin
  SetupView;
  glClearColor(0.08, 0.09, 0.12, 1.0);
  glClear(GL_COLOR_BUFFER_BIT or GL_DEPTH_BUFFER_BIT);
  glLoadIdentity;
  glTranslatef(0.0, 0.0, -6.0);
  glRotatef(AngleX, 1.0, 0.0, 0.0);
  glRotatef(AngleY, 0.0, 1.0, 0.0);
  DrawCube;
end;

{ Frame time in milliseconds with one decimal. }
function FrameTimeText(Seconds: Double): String;
var
  Tenths: Integer;
begin
  Tenths := Round(Seconds * 10000.0);
  Result := IntToStr(Tenths div 10) + '.' + IntToStr(Tenths mod 10) + ' ms';
end;

procedure Turn(Seconds: Double);
begin
  if Seconds > 0.1 then Seconds := 0.1;   { a stalled frame must not make the cube jump }
  AngleY := AngleY + SpinSpeed * Seconds;
  if KeyDown(VK_LEFT) then AngleY := AngleY - TurnSpeed * Seconds;
  if KeyDown(VK_RIGHT) then AngleY := AngleY + TurnSpeed * Seconds;
  if KeyDown(VK_UP) then AngleX := AngleX - TurnSpeed * Seconds;
  if KeyDown(VK_DOWN) then AngleX := AngleX + TurnSpeed * Seconds;
end;

begin
  AngleX := 25.0;
  AngleY := -30.0;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  SetupLighting;
  StartTimer;
  CaptionTime := 0.0;
  while not KeyPressed(VK_ESCAPE) do
  begin
    Turn(LastFrameTime);
    DrawFrame;
    SwapBuffers;
    { the caption changes twice a second, readable and cheap }
    if QueryTimer - CaptionTime >= 0.5 then
    begin
      CaptionTime := QueryTimer;
      FormSetCaption('kx demo - ' + FrameTimeText(LastFrameTime));
    end;
  end;
end.
