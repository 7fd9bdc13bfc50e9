-- Back in the camera's frame in time: the out-of-bounds clock stops and the film goes on.
if msg.VolumeID ~= 37377 or not vars.outside then
  return
end
ChallengeTimer.RemoveCountdownTimer(vars.outside)
vars.outside = nil
Challenge.SetOOB(false)
HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
