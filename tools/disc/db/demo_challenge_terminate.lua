-- The challenge is ended from outside (the pause menu's leave or quit, a quit to the front end):
-- its HUD goes and it closes without a result, so that the game can go on or leave.
if vars.hud then
  HUD2.DeleteGroup(vars.hud)
end
-- Out of bounds at the time: back in bounds, and its clock goes.
if vars.outside then
  ChallengeTimer.RemoveCountdownTimer(vars.outside)
  vars.outside = nil
  Challenge.SetOOB(false)
  HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
end
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Exit)
