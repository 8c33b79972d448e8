program fpc_math_functions;
{ Ln, Exp, ArcTan and Power against Free Pascal's values, in every real type. }
uses Math;
const
  Args: array[1..12] of Extended = (0.5, 1, 2, 2.718281828459045, 3, 10, 100, 0.001, 1e10, 12345.678, 7.5e-5, 1e300);
var
  I: Integer;
  X, Y: Extended;
  D: Double;
  S: Single;
begin
  for I := Low(Args) to High(Args) do
  begin
    X := Args[I];
    D := Ln(X);
    S := Ln(X);
    WriteLn('Ln ', X:0:6, ': ', Ln(X), ' ', D, ' ', S);
    if X < 1000 then
    begin
      Y := Exp(X);
      D := Exp(X);
      WriteLn('Exp ', X:0:6, ': ', Y, ' ', D);
    end;
    D := ArcTan(X);
    WriteLn('ArcTan ', X:0:6, ': ', ArcTan(X), ' ', D, ' ', ArcTan(-X));
  end;
  WriteLn(Trunc(Ln(100) / Ln(10)), ' ', Trunc(Ln(1000) / Ln(10)), ' ', Round(Exp(Ln(8) / 3)));
  WriteLn(Power(2, 10):0:0, ' ', Power(2, 0.5), ' ', Power(10, -2), ' ', Power(-2, 3):0:0, ' ', Power(0, 5):0:0, ' ', Power(5, 0):0:0);
  D := Power(1.5, 2.5);
  WriteLn(D, ' ', Power(9, 0.5), ' ', Power(2, 62):0:0);
  WriteLn(Min(3, 7), ' ', Max(3, 7), ' ', Min(-2.5, 1), ' ', Max(2, 1.5), ' ', Min(Int64(5) shl 40, 3));
  WriteLn(Round(3e9), ' ', Trunc(-5.5e9), ' ', Round(2.5), ' ', Round(-7.5), ' ', Trunc(1e15 + 0.5));
end.
