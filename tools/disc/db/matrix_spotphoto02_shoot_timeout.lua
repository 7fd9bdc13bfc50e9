-- The clock ran out: with a photo on the roll it goes to the pick; with none the shoot is lost.
if msg.TimerID ~= vars.timer then
  return
end
vars.timer = nil
if #vars.photos > 0 then
  ChangeState("pick")
  return
end
HUD2.DeleteGroup("matrix_spotphoto02")
HUD2.ShowChallengeFailedMessage()
FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Lose)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
