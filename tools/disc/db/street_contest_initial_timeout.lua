-- The contest's own clock (not its countdown) ran out short of the target: lost. Its HUD goes
-- and the player is told.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup(vars.hud)
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
