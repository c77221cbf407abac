program Bad;

begin
  Undeclared := 1;
end.
