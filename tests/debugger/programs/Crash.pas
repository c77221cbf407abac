program Crash;
{ Writes through a nil pointer. }

var
  P: PInteger;

begin
  P := nil;
  P^ := 1;
end.
