program Frames;
{ A routine with parameters and locals called from the main block, an array with
  bounds that start at 1, and output. }

type
  TPair = record
    Left, Right: Integer;
  end;

var
  Total: Double;
  Numbers: array[1..3] of Integer;
  Pair: TPair;

function Add(A, B: Integer): Integer;
var
  Sum: Integer;
  Local: TPair;
begin
  Sum := A + B;
  Local.Left := A;
  Local.Right := B;
  Result := Sum; { IN ADD }
end;

begin
  Numbers[1] := 10;
  Numbers[2] := 20;
  Numbers[3] := 30;
  Pair.Left := 1;
  Pair.Right := 2;
  Total := Add(2, 3);
  WriteLn('total ', Total:0:1);
end.
