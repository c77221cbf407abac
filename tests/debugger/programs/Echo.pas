program Echo;
{ Reads its input line by line until its end, answering each line; a program that a
  terminal's input reaches. }

var
  Line: string;
  Count: Integer;

begin
  Count := 0;
  Write('name? ');
  while not Eof do
  begin
    ReadLn(Line);
    Inc(Count); { READ }
    WriteLn('got ', Line);
  end;
  WriteLn('lines ', Count);
end.
