program Nested;
{ Nested routines in recursion, beside a global Total of another type. Inner stops with
  its own caller (Inner again) one frame up and Middle, whose Total is an Integer, as
  its enclosing routine; Visited is Outer(0)'s, called through Walk, which has a Total
  of its own, from Outer(1): neither its caller nor the nearest Outer is its parent. }
{$modeswitch nestedprocvars}

type
  TVisit = procedure(Step: Integer) is nested;

var
  Total: Double;
  Level: Integer;

procedure Walk(Depth: Integer; Visit: TVisit);
var
  Total: Integer;
begin
  Total := Depth * 100;
  if Depth > 0 then
    Walk(Depth - 1, Visit)
  else
    Visit(Total);
end;

procedure Outer(Depth: Integer; Visit: TVisit);
var
  Total: Single;
  Name: AnsiString;

  procedure Middle(Count: Integer);
  var
    Total: Integer;

    procedure Inner(Step: Integer);
    var
      Own: Integer;
    begin
      Own := Step * 10;
      if Step > 0 then
        Inner(Step - 1)
      else
        Own := Own + Count; { IN INNER }
    end;

  begin
    Total := 7;
    Inner(Count);
  end;

  procedure Visited(Step: Integer);
  begin
    Name := Name + '!'; { IN VISITED }
  end;

begin
  Total := Depth + 0.25;
  Name := 'outer' + Chr(Ord('0') + Depth);
  if Depth < 1 then
    Outer(Depth + 1, Visited)
  else
  begin
    Middle(2);
    Walk(1, Visit);
  end;
end;

begin
  Total := 2.5;
  Level := 3;
  Outer(0, nil);
end.
