program MathLibrary;
{ One representative operation of every group of the math library, called through the script
  interface: records and arrays passed by value, by reference (var) and as open arrays. }

var
  A, C, Hit: TVec3f;
  M, R, Ident: TMat4f;
  Q: TQuat4f;
  Verts: array[0..2] of TVec3f;
  Tri: TTriIndices;
  L, Z, RX, RY, RZ: Single;
  I: Integer;
  Ok: Boolean;

function B(Value: Boolean): string;
begin
  if Value then
    Result := 'true'
  else
    Result := 'false';
end;

function V3(const V: TVec3f): string;
begin
  Result := '(' + f2s(V.X) + ', ' + f2s(V.Y) + ', ' + f2s(V.Z) + ')';
end;

function Q4(const V: TQuat4f): string;
begin
  Result := '(' + f2s(V.X) + ', ' + f2s(V.Y) + ', ' + f2s(V.Z) + ', ' + f2s(V.W) + ')';
end;

begin
  { scalars and conversion }
  WriteLn('BinComb(6, 3) = ' + IntToStr(BinComb(6, 3)));
  WriteLn('kxPower(2, 5) = ' + f2s(kxPower(2, 5)));
  WriteLn('f2s(3.14159) = ' + f2s(3.14159));
  WriteLn('f2s(1234.5) = ' + f2s(1234.5));
  WriteLn('NearZero(0.00001) = ' + B(NearZero(0.00001)));
  WriteLn('ArcCos(0) = ' + f2s(ArcCos(0)));
  WriteLn('RGBA(1, 2, 3, 4) = ' + IntToStr(RGBA(1, 2, 3, 4)));

  { constructors and vectors }
  A := Vector(3, 0, 4);
  L := VectorNormalize(A);
  WriteLn('VectorNormalize = ' + f2s(L) + ', leaves ' + V3(A));
  C := VectorCross(Vec3f(1, 0, 0), Vec3f(0, 1, 0));
  WriteLn('VectorCross = ' + V3(C));
  VectorSet(C, 1, 2, 3);
  VectorNeg(C);
  WriteLn('VectorNeg = ' + V3(C));
  WriteLn('VectorDot = ' + f2s(VectorDot(C, Vector(1, 1, 1))));
  WriteLn('VectorAngle = ' + f2s(VectorAngle(Vector(1, 0, 0), Vector(0, 1, 0))));

  { tolerant comparisons }
  WriteLn('feq(1, 1.0001) = ' + B(feq(1, 1.0001)));
  WriteLn('c3feq = ' + B(c3feq(Color3f(0.5, 0.5, 0.5), Color3f(0.503, 0.5, 0.5))));

  { matrices }
  M := MatrixIdentity;
  MatrixSetRotation(M, 10, 20, 30);
  MatrixSetTranslation(M, 1, 2, 3);
  MatrixExtractRotation(M, RX, RY, RZ);
  WriteLn('MatrixExtractRotation = ' + f2s(RX) + ', ' + f2s(RY) + ', ' + f2s(RZ));
  WriteLn('MatrixDeterminant = ' + f2s(MatrixDeterminant(M)));
  R := M;
  MatrixInvert(R);
  R := MatrixMultiply(M, R);
  Ident := MatrixIdentity;
  Ok := True;
  for I := 0 to 15 do
    if not feq(R[I], Ident[I]) then
      Ok := False;
  WriteLn('inverse times matrix is identity = ' + B(Ok));
  C := VectorTransformation(Vector(1, 0, 0), MatrixTranslation(5, 6, 7));
  WriteLn('VectorTransformation = ' + V3(C));
  A := Vector(1, 0, 0);
  VectorTransform(A, MatrixRotationZ(90));
  WriteLn('VectorTransform = ' + V3(A));

  { quaternions }
  Q := QuaternionFromMatrix(MatrixRotationZ(90));
  WriteLn('QuaternionFromMatrix = ' + Q4(Q));
  Q := QuaternionSlerp(Quaternion(0, 0, 0, 1), Q, 0.5);
  WriteLn('QuaternionSlerp = ' + Q4(Q));

  { current triangle and planes }
  PlanePrepare(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
  Ok := PlaneIntersectLine(Vector(0.2, 0.2, 1), Vector(0.2, 0.2, -1), Hit);
  WriteLn('PlaneIntersectLine = ' + B(Ok) + ', hit ' + V3(Hit));
  Verts[0] := Vector(0, 0, 1);
  Verts[1] := Vector(1, 0, 1);
  Verts[2] := Vector(0, 1, 1);
  Tri[0] := 0;
  Tri[1] := 1;
  Tri[2] := 2;
  PlanePrepareTri(Verts, Tri);
  Z := 5;
  Ok := PlaneZ(Z, 0.25, 0.25);
  WriteLn('PlaneZ = ' + B(Ok) + ', z ' + f2s(Z));
  Tri[2] := 3;
  try
    PlanePrepareTri(Verts, Tri);
    WriteLn('PlanePrepareTri accepted index 3');
  except
    WriteLn('PlanePrepareTri refused index 3');
  end;
  WriteLn('ClassifySphere = ' + IntToStr(ClassifySphere(Vector(0, 0, 5), Vector(0, 0, 1), Vector(0, 0, 0), 1)));

  { random numbers }
  RandomInitialize(0);
  WriteLn('RandomInt(16777216) = ' + IntToStr(RandomInt(16777216)));
  WriteLn('RandomInt(1) = ' + IntToStr(RandomInt(1)));
  Ok := True;
  for I := 1 to 100 do
    if RandomInt(5) > 4 then
      Ok := False;
  WriteLn('RandomInt(5) stays below 5 = ' + B(Ok));

  { occlusion: without an OpenGL context nothing can be seen }
  WriteLn('PointIsOccluded without a context = ' + B(PointIsOccluded(Vector(0, 0, 0))));
  WriteLn('RectIsOccluded without a context = ' + f2s(RectIsOccluded(Vector(0, 0, 0), 4, 4)));
end.
