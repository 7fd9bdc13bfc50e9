-- A trick landed is the photo of the first frame ridden into that has none yet, so the photos
-- come in the line's order (a trick that ends just past a frame's edge still counts for it); a
-- trick before the first frame is no photo. A photo in both frames ends the shoot.
local n = #vars.photos
if n > 1 or not vars.entered[n] then
  return
end
vars.photos[n + 1] = msg.SequenceScore
print(string.format("%s: photo %d taken in frame %d, worth %d", vars.hud, n + 1, n, math.floor(msg.SequenceScore)))
if n + 1 == 2 then
  ChangeState("pick")
end
