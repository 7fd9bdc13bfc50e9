-- The clock ran out before the line was filmed: lost. Its HUD goes and the player is told.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup("london_linefilm01")
HUD2.ShowChallengeFailedMessage()
FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Lose)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
