-- A trick landed in front of the lens is a photo worth the trick's score; a full roll goes to
-- the pick at once.
local n = #vars.photos + 1
vars.photos[n] = msg.SequenceScore
print(string.format("%s: photo %d taken, worth %d", vars.hud, n, math.floor(msg.SequenceScore)))
if n >= vars.roll then
  ChangeState("pick")
end
