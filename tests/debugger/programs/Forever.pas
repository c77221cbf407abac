program Forever;
{ Runs until it is ended: a stop that never comes. }

var
  I: Integer;

begin
  I := 0;
  while True do
    I := I + 1;
end.
