{$R+} (* three comment forms *) // and a line comment
program Lexer;
const Tab = #9; Mask = $1F; Msg = 'it''s';
var S: string; C: Char;
begin
  S := Msg + Tab + #13#10;
  for C := 'a' to 'c' do S := S + C;
  if (Mask and $0F) <> 0 then WriteLn(S[1]);
end.
