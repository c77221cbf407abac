program Raises;
{ Raises an exception that its handler catches, then one that nobody catches, and an
  object that is no Exception. }

uses
  SysUtils;

procedure Boom(Depth: Integer);
begin
  raise Exception.Create('boom: it''s broken'); { RAISE }
end;

begin
  try
    Boom(3);
  except
    on E: Exception do
      WriteLn('caught ', E.Message); { HANDLER }
  end;
  try
    raise TObject.Create; { OBJECT }
  except
    WriteLn('caught an object');
  end;
  raise EConvertError.Create('second'); { UNHANDLED }
end.
