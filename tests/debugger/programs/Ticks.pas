program Ticks;
{ Writes "tick 1" to "tick N" with a pause of MS milliseconds before each: output that
  comes while the program runs, and a run as long as the arguments say.
  Usage: Ticks N MS }

uses
  SysUtils;

var
  I, N, Ms: Integer;

begin
  N := StrToIntDef(ParamStr(1), 3);
  Ms := StrToIntDef(ParamStr(2), 100);
  for I := 1 to N do
  begin
    Sleep(Ms);
    WriteLn('tick ', I);
  end;
  WriteLn('done'); { DONE }
end.
