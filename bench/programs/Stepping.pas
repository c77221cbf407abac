program Stepping;
{ A loop that a debugger can step through for as long as a benchmark runs: a routine
  with parameters and locals, called once, and globals of every kind for watches. }

type
  TColor = (clRed, clGreen, clBlue);
  TPoint3 = record
    X, Y: Integer;
    Name: string;
  end;

var
  Greeting: string;
  Wide: WideString;
  Short: ShortString;
  Text: PChar;
  Letter: Char;
  When: TDateTime;
  Ratio: Double;
  Small: Single;
  Done: Boolean;
  Color: TColor;
  Colors: set of TColor;
  Point: TPoint3;
  Numbers: array[0..2] of Integer;
  Count: Integer;
  Total: Int64;

procedure Work(Rounds: Integer; const Name: string);
var
  I: Integer;
  Local: TPoint3;
  Part: Double;
begin
  Local.Name := Name;
  for I := 1 to Rounds do
  begin
    Local.X := I; { STEP }
    Local.Y := I * 2;
    Part := I / 4;
    Count := Count + 1;
    Total := Total + Local.Y + Round(Part);
  end;
end;

begin
  Greeting := 'first line'#13#10'second line';
  Wide := 'tab'#9'stop';
  Short := 'short';
  Text := 'text';
  Letter := 'Z';
  When := 39448.75;
  Ratio := 0.1;
  Small := 0.1;
  Done := True;
  Color := clGreen;
  Colors := [clRed, clBlue];
  Point.X := 1;
  Point.Y := 2;
  Point.Name := 'pt';
  Numbers[0] := 1;
  Numbers[1] := 2;
  Numbers[2] := 255;
  Work(100000000, 'work');
  WriteLn(Total);
end.
