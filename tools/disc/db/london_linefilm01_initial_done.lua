-- The air is met (told again while it stays met): on film only once the line has been ridden
-- into; past its end already, the film is in the can, else it waits for the end.
if vars.air or not vars.entered[0] then
  return
end
vars.air = true
print("london_linefilm01: the air is on film")
if vars.entered[1] then
  ChangeState("done")
end
