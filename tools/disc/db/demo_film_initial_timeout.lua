-- The film's clock, or the out-of-bounds clock, ran out before the air was got: its HUD goes, the
-- skater is back in bounds and the player is told it is lost.
if msg.TimerID ~= vars.timer and (not vars.outside or msg.TimerID ~= vars.outside) then
  return
end
if vars.outside then
  ChallengeTimer.RemoveCountdownTimer(vars.outside)
  vars.outside = nil
  Challenge.SetOOB(false)
  HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
end
HUD2.DeleteGroup("demo_film")
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
