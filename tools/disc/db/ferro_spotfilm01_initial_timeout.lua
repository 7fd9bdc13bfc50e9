-- The clock ran out before the air: lost. Its HUD goes and the player is told.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup("ferro_spotfilm01")
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
