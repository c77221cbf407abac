program Expressions;
{ Values for expressions as the IDE's evaluator reads them, set before the line marked
  STOP. Calls counts the calls of the functions, so that a test sees whether a watch
  called one. }

type
  TFruit = (frApple, frBanana, frCherry);
  TPair = record
    A, B: Integer;
  end;
  PPair = ^TPair;
  TShape = class
    Width, Height: Integer;
    Name: string;
  end;
  TDigit = 0..9;
  TMonth = 1..12;
  TSmallSet = set of 0..15;
  TCharSet = set of Char;
  TAccount = record
    Amount: Currency;
    Rate: Double;
  end;
  TBox = object
    W: Integer;
    constructor Init;
    procedure Show; virtual;
  end;
  PBox = ^TBox;

var
  Grid: array[0..1, 0..2] of Integer;
  Arr: array[1..3] of Integer;
  Dyn: array of Integer;
  NoDyn: array of Integer;
  S: AnsiString;
  NoS: AnsiString;
  Sh: ShortString;
  I, J: Integer;
  Negative: Integer;
  B: Byte;
  Ok: Boolean;
  Fruit: TFruit;
  Pair: TPair;
  P: PPair;
  Price: Currency;
  Calls: Integer;
  Fruits: set of TFruit;
  Some: set of TFruit;
  WithNul: AnsiString;
  Zero: Double;
  Shape, NoShape: TShape;
  Total: Double;
  Digit: TDigit;
  Month: TMonth;
  Sm: SmallInt;
  C: Cardinal;
  Account: TAccount;
  Prices: array[1..2] of Currency;
  Small: TSmallSet;
  Letters: TCharSet;
  Box: TBox;
  PB: PBox;

constructor TBox.Init;
begin
  W := 3;
end;

procedure TBox.Show;
begin
  WriteLn(W);
end;

function Fact(N: Integer): Integer;
begin
  Inc(Calls);
  if N <= 1 then
    Fact := 1
  else
    Fact := N * Fact(N - 1);
end;

function Answer: Integer;
begin
  Inc(Calls);
  Answer := 42;
end;

procedure Fill;
var
  K, L: Integer;
begin
  for K := 0 to 1 do
    for L := 0 to 2 do
      Grid[K, L] := 10 * K + L;
  Arr[1] := 11;
  Arr[2] := 22;
  Arr[3] := 33;
  SetLength(Dyn, 3);
  Dyn[0] := 100;
  Dyn[1] := 200;
  Dyn[2] := 300;
  S := 'hello';
  Sh := 'short';
  I := 1;
  J := 2;
  Negative := -8;
  B := 5;
  Ok := True;
  Fruit := frBanana;
  Pair.A := 3;
  Pair.B := 4;
  P := @Pair;
  Price := 12.3456;
  Calls := 0;
  Fruits := [frApple, frBanana, frCherry];
  Some := [frApple, frCherry];
  WithNul := 'a'#0'b';
  Zero := 0;
  Zero := -Zero;
  Shape := TShape.Create;
  Shape.Width := 3;
  Shape.Height := 4;
  Shape.Name := 'sq';
  NoShape := nil;
  Total := 2.5;
  Digit := 7;
  Month := 3;
  Sm := -1;
  C := 5;
  Account.Amount := 1.5;
  Account.Rate := 0.25;
  Prices[1] := 1.25;
  Prices[2] := 2;
  Small := [1, 2, 3, 4, 5, 9];
  Letters := ['a'..'e', 'x'];
  Box.Init;
  PB := @Box;
end;

{ Its own Total, not the global one. }
procedure Sum;
var
  Total: Single;
begin
  Total := 0.2;
  Total := Total * 2; { IN SUM }
end;

begin
  Fill;
  I := I + 0; { STOP }
  Sum;
  WriteLn(Fact(3), Answer, I);
end.
