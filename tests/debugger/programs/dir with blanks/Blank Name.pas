program BlankName;
{ In a folder with blanks, under a name with a blank: keeps its arguments, so that a
  watch shows whether each reached it whole. }

var
  Count: Integer;
  First, Second, Third: AnsiString;

begin
  Count := ParamCount;
  First := ParamStr(1);
  Second := ParamStr(2);
  Third := ParamStr(3);
  WriteLn(Count); { ARGUMENTS }
end.
