program Exits;
{ Ends with exit code 3 plus the number of its arguments, before the line its tests
  break at is ever reached. }

procedure Never;
begin
  WriteLn('never'); { NEVER }
end;

begin
  if ParamCount > 100 then
    Never;
  Halt(3 + ParamCount);
end.
