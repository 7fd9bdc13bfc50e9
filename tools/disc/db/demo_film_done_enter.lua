-- The film is won: its HUD goes (and the out-of-bounds clock, should the air have come outside
-- the frame), the player is told and the film closes as won.
if vars.outside then
  ChallengeTimer.RemoveCountdownTimer(vars.outside)
  vars.outside = nil
  Challenge.SetOOB(false)
  HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
end
HUD2.DeleteGroup("demo_film")
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
