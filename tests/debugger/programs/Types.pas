program Types;
{ Every kind of value the debugger shows, set before the line marked STOP. }

type
  TColor = (clRed, clGreen, clBlue);
  TPoint3 = record
    X, Y: Integer;
    Name: string;
  end;

var
  Greeting: string;
  Empty: string;
  Wide: WideString;
  Accented: WideString;
  Latin: AnsiString;
  Uni: UnicodeString;
  Short: ShortString;
  Text: PChar;
  Letter: Char;
  When: TDateTime;
  Ratio: Double;
  Precise: Extended;
  Small: Single;
  Done: Boolean;
  Color: TColor;
  Colors: set of TColor;
  Point: TPoint3;
  Numbers: array[0..2] of Integer;
  Count: Integer;
  Nothing: Pointer;
  Somewhere: Pointer;
  NoNumber: PInteger;

procedure Fill;
begin
  Greeting := 'first line'#13#10'second line';
  Empty := '';
  Wide := 'tab'#9'stop';
  Accented := 'caf'#233#8364;
  Latin := 'caf'#233;
  Uni := 'It''s';
  Short := 'short';
  Text := 'text';
  Letter := 'Z';
  When := 39448.75;
  Ratio := 0.1;
  Precise := 1.5;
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
  Count := -7;
  Nothing := nil;
  Somewhere := Pointer($1000);
  NoNumber := nil;
end;

begin
  Fill;
  Count := Count + 1; { STOP }
  WriteLn(Greeting);
end.
