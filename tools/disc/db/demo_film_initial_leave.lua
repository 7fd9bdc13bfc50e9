-- The skater left the camera's frame (trigger 0x9201): out of bounds. Three seconds to come back
-- before the film is lost, counted on the out-of-bounds timer of the standing HUD.
if msg.VolumeID ~= 37377 or vars.outside then
  return
end
vars.outside = ChallengeTimer.AddCountdownTimer(3)
Challenge.SetOOB(true)
HUD2.StartOutOfBoundTimer("PreloadedHUDElements", vars.outside)
