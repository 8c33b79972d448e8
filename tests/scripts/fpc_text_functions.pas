program fpc_text_functions;
{ Format, Trim, case, StringOfChar, Val and Str in their forms, conditional compilation. }
{$mode objfpc}{$H+}
uses SysUtils, Math;

{$DEFINE KX_TEST}
{$IFDEF KX_TEST}
const Greeting = 'defined';
{$ELSE}
const Greeting = 'not defined';
{$ENDIF}

var
  B: Byte;
  W: Word;
  I: Integer;
  Q: Int64;
  D: Double;
  Code: Integer;
  Small: Word;
  S: string;
begin
  WriteLn(Format('[%d] [%5d] [%-5d] [%.3d] [%x] [%4X] [%u] [%s] [%10s] [%-6s|] [%.2s]',
    [42, 42, 42, 7, 255, 255, -1, 'abc', 'abc', 'ab', 'abcdef']));
  WriteLn(Format('[%f] [%.3f] [%8.2f] [%e] [%.3e] [%g] [%.3g] [%n] [%m] [%.0f]',
    [1.5, 2.675, -3.14159, 1234.5, 1234.5, 0.1, 1234.5, 1234567.891, 1234.5, 2.5]));
  WriteLn(Format('%1:s %0:s %s|%*d|%-*.*f|%%', ['a', 'b', 6, 42, 8, 2, 3.14159]));
  Q := -5;
  WriteLn(Format('%d %x %u %g %g %g %g', [Q, Q, Q, 1e20, 1e-5, 0.0, -2.5]));
  WriteLn('[', Trim(#9' x '#10), '] [', TrimLeft('  a '), '] [', TrimRight(' a  '), '] [',
    UpperCase('Mixed 1'), '] [', LowerCase('MiXeD'), '] [', StringOfChar('=', 5), ']');
  Val('300', B, Code); WriteLn(B, ' ', Code);
  Val('  42', I, Code); WriteLn(I, ' ', Code);
  Val('42  ', I, Code); WriteLn(I, ' ', Code);
  Val('$FF', I, Code); Write(I, ' '); Val('%101', I, Code); Write(I, ' ');
  Val('&17', I, Code); Write(I, ' '); Val('0x1F', I, Code); WriteLn(I, ' ', Code);
  Val('-12a', I, Code); WriteLn(I, ' ', Code);
  Val('', I, Code); WriteLn(I, ' ', Code);
  Val('-9223372036854775808', Q, Code); WriteLn(Q, ' ', Code);
  Val('12', W, Small); WriteLn(W, ' ', Small);
  Val('1.5e3', D, Code); Write(D:0:1, ' ', Code, ' ');
  Val(' .5', D, Code); Write(D:0:1, ' ', Code, ' ');
  Val('1.5x', D, Code); Write(D:0:1, ' ', Code, ' ');
  Val('1e', D, Code); WriteLn(D:0:1, ' ', Code);
  Str(42:5, S); Write('[', S, '] ');
  Str(3.14159:0:2, S); Write(S, ' ');
  Str(-7, S); Write(S, ' ');
  D := 2.5;
  Str(D:10, S); WriteLn('[', S, ']');
  WriteLn(Greeting);
  {$IF DEFINED(FPC) AND (FPC_VERSION >= 3)}WriteLn('version 3');{$ENDIF}
  {$IFNDEF CPU64}WriteLn('32-bit');{$ELSE}WriteLn('64-bit');{$ENDIF}
  {$IFDEF UNIX}WriteLn('unix');{$ENDIF}
  {$IFDEF WINDOWS}WriteLn('windows');{$ENDIF}
  {$UNDEF KX_TEST}
  {$IFDEF KX_TEST}WriteLn('still defined');{$ELSE}WriteLn('undefined');{$ENDIF}
end.
