program RangeCheck;
{ Indexes past its array with range checks on and no SysUtils: a run-time error that
  no exception stands for. }
{$R+}

var
  Numbers: array[0..2] of Integer;
  I: Integer;

begin
  I := 5;
  Numbers[I] := 1; { RANGE }
end.
