-- A timer ran out. The contest's own clock (not the countdown before it) running out before the
-- target is reached loses the contest, and its HUD goes.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup("demo_score_contest")
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
