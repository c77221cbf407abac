program Warns;

{ A program that builds with a warning: a local read before it is set. }

procedure Show;
var
  Unset: Integer;
begin
  WriteLn(Unset);
end;

begin
  Show;
end.
