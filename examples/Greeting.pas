program Greeting;
{ The program that examples/debug.ide debugs: a greeting of several lines that
  grows while the program runs, the time of a visit, and a visitor's record. }

type
  TVisitor = record
    Name: string;
    Visits: Integer;
  end;

var
  Greeting: string;
  Arrival: TDateTime;
  Visitor: TVisitor;
  Round: Integer;

begin
  Visitor.Name := 'World';
  Visitor.Visits := 0;
  Arrival := 39448.75; { 1 January 2008, 18:00 }
  Greeting := 'Hello,'#13#10'World!';
  for Round := 1 to 3 do
  begin
    Visitor.Visits := Visitor.Visits + 1;
    Greeting := Greeting + #13#10'Again!';
    Arrival := Arrival + 0.25;
  end;
  WriteLn(Greeting);
end.
