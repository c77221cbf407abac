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
  Tiny: Double;
  Huge, Minus: Int64;
  Tick: ShortInt;
  Naught: Integer;
  Overlong: AnsiString;
  Long: array[0..4095] of Integer;
  Longer: array[0..4096] of Integer;
  LongDyn, LongerDyn: array of Integer;
  LongText: AnsiString;
  K: Integer;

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
  Tiny := 1.5E-7;
  Huge := -5000000000;
  Minus := -7;
  Tick := -7;
  Naught := 0;
  { Overlong '/', a surrogate's three bytes, then U+110000: bytes that make no UTF-8. }
  Overlong := #$C0#$AF#$ED#$A0#$80#$F4#$90#$80#$80'x';
  SetLength(LongDyn, 4096);
  SetLength(LongerDyn, 4097);
  for K := 0 to 4095 do
  begin
    Long[K] := K mod 10;
    LongDyn[K] := K mod 10;
    LongerDyn[K] := K mod 10;
    Longer[K] := K mod 10;
  end;
  Longer[4096] := 9;
  LongerDyn[4096] := 9;
  SetLength(LongText, 5000);
  for K := 1 to 5000 do
    LongText[K] := Chr(Ord('a') + K mod 26);
end;

begin
  Fill;
  Count := Count + 1; { STOP }
  WriteLn(Greeting);
end.
