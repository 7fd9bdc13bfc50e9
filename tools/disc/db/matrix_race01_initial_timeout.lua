-- The race's clock ran out before the finish: lost. Its HUD goes and the player is told.
if msg.TimerID ~= vars.timer then
  return
end
ChallengeManager.ChallengeStop()
HUD2.DeleteGroup("matrix_race01")
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
