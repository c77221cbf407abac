program Forks;
{ Forks a child that sleeps for a minute, as a program that starts a helper and does
  not wait for it, then stops at its breakpoint and exits. }

uses
  BaseUnix, SysUtils;

var
  Child: TPid;

begin
  Child := FpFork;
  if Child = 0 then
  begin
    Sleep(60000);
    Halt(0);
  end;
  WriteLn('forked ', Child); { FORKED }
end.
