-- A gate entered. The course's gates are the race's trigger volumes in course order, local ids
-- 0x9101 (the start line) to 0x9105 (the finish); each arrives twice, once by its full-path id,
-- which names no gate here. Only a skater's next gate counts, so riding back through a passed
-- one, or through a later one first, changes nothing.
local wayPoint = msg.VolumeID - 37121
local player = msg.PlayerID
if wayPoint < 0 or wayPoint > 4 or player < 0 or player > 3 then
  return
end
if (vars.nextGate[player] or 0) ~= wayPoint then
  return
end
vars.nextGate[player] = wayPoint + 1
ChallengeManager.NotifyPlayerHitWayPoint(player, wayPoint)
