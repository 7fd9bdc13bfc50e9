-- The film's clock ran out before the air was got: its HUD goes and the player is told it is lost.
if msg.TimerID ~= vars.timer then
  return
end
HUD2.DeleteGroup("demo_film")
HUD2.ShowChallengeFailedMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
