-- A frame of the line entered by the local player (local ids 0x9321, the line's start, and
-- 0x9322, its end). The end reached with the air on film, shot inside the line, wins it.
local frame = msg.VolumeID - 37665
if frame < 0 or frame > 1 or msg.PlayerID ~= 0 then
  return
end
vars.entered[frame] = true
print(string.format("london_linefilm01: frame %d entered", frame))
if frame == 1 and vars.air then
  ChangeState("done")
end
