program Violation;
{ Writes through nil with SysUtils in, which makes an EAccessViolation of it, inside a
  routine called with a local the stop can show; then ends with RunError. }

uses
  SysUtils;

procedure Poke(Depth: Integer);
var
  P: PInteger;
begin
  P := nil;
  P^ := Depth; { FAULT }
end;

begin
  try
    Poke(7);
  except
    on E: Exception do
      WriteLn(E.ClassName, ': ', E.Message); { HANDLER }
  end;
  RunError(7); { RUNERROR }
end.
