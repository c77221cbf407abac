program Recursion;
{ A recursive function with a routine nested in it, for the call stack and the local
  variables: Check stops three calls of Factorial deep, and sees its N. }

var
  Answer: Int64;

function Factorial(N: Integer; const Name: AnsiString): Int64;
var
  Partial: Int64;

  procedure Check(Depth: Integer);
  var
    Seen: Integer;
  begin
    Seen := Depth + N;

    Seen := Seen * 2; { IN CHECK }
  end;

begin
  Result := 0;
  Partial := 0;
  if N <= 1 then
  begin
    Check(N * 10);
    Factorial := 1;
  end
  else
  begin
    Partial := Factorial(N - 1, Name);
    Factorial := N * Partial;
  end;
end;

begin
  Answer := Factorial(3, 'three');
  WriteLn(Answer);
end.
