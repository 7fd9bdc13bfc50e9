-- A frame of the line entered by the local player: its local ids are 0x9311 and 0x9312.
local frame = msg.VolumeID - 37649
if frame < 0 or frame > 1 or msg.PlayerID ~= 0 then
  return
end
vars.entered[frame] = true
