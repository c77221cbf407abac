program KillsGdb;
{ Kills its debugger (its parent under gdb) after the line marked STOP, then waits long
  enough that a run that did not end it would be noticed. }
uses
  BaseUnix, SysUtils;

var
  Count: Integer;

begin
  Count := 5;
  Count := Count + 1; { STOP }
  fpKill(fpGetPPid, SIGKILL);
  Sleep(60000);
end.
