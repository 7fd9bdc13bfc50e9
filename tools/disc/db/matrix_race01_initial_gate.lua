-- A gate entered: the course's gates are local ids 0x9301 (the start line) to 0x9304 (the
-- finish). Only a skater's next gate counts; the local player through the finish wins.
local wayPoint = msg.VolumeID - 37633
local player = msg.PlayerID
if wayPoint < 0 or wayPoint > 3 or player < 0 or player > 3 then
  return
end
if (vars.nextGate[player] or 0) ~= wayPoint then
  return
end
vars.nextGate[player] = wayPoint + 1
ChallengeManager.NotifyPlayerHitWayPoint(player, wayPoint)
if wayPoint == 3 and player == 0 then
  ChangeState("done")
end
