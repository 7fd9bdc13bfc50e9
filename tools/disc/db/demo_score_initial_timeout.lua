-- A timer ran out. The contest's own clock (not the countdown before it) running out before the
-- target is reached loses the contest: its HUD goes and the player is told.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup("demo_score_contest")
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
