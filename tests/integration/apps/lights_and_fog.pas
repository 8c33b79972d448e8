program LightsAndFog;

{ A white ball lit by a green light 1 alone, in yellow fog; on the third frame the window loses
  its border, which gives the player a new OpenGL context with the same lights and fog. }

var
  Ball: TSphere;
  Frame: Integer;

begin
  kxSetBackColor(0, 0, 0.4, 1);
  Ball := TSphere.Create(1, 0, 360, 0, 180, 1, 1, 24, 16, False, True, True);
  ShowObj(Ball);
  LightDisable(0);
  LightDiffuse(1, 0, 1, 0, 1);
  LightDirection(1, 0, 0, 1);
  LightEnable(1);
  FogColor(1, 1, 0, 1);
  FogLinear;
  FogStart(0);
  FogEnd(10);
  FogEnable;
  ViewSet(0, 0, -5, 0, 0, 0);
  Frame := 0;
  while True do
  begin
    Frame := Frame + 1;
    if Frame = 3 then
    begin
      FormSetBorderStyle(0);
      ViewSet(0, 0, -5, 0, 0, 0);
    end;
    kxDrawScene;
    SwapBuffers;
  end;
end.
