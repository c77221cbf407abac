program DivZero;
{ Divides by zero with SysUtils in: the fault becomes EDivByZero, which the program
  handles, then the same without a handler goes on as a range check error. }
{$R+}

uses
  SysUtils;

var
  A, B: Integer;
  Numbers: array[0..2] of Integer;

begin
  A := 1;
  B := 0;
  try
    A := A div B; { DIV }
  except
    on E: Exception do
      WriteLn('caught ', E.ClassName); { HANDLER }
  end;
  Numbers[A + 4] := 1; { RANGE }
end.
