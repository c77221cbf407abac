program Rounds;
{ Counts its rounds, so that a watch shows where the loop is. }

var
  Round, Total: Integer;

begin
  Total := 0;
  for Round := 1 to 3 do
  begin
    Total := Total + Round; { ROUND }
    Total := Total * 2;
  end;
  WriteLn(Total);
end.
