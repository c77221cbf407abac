program DivZeroBare;
{ Divides by zero without SysUtils: the fault is a signal, and the run-time error the
  library makes of it is no second stop. }

var
  A, B: Integer;

begin
  A := 1;
  B := 0;
  A := A div B; { DIV }
  WriteLn(A);
end.
