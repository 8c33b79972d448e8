program Uncaught;
begin
  raise Exception.Create('boom');
end.
