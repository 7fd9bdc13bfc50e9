-- The clock ran out before the line had a photo in each frame: lost.
if msg.TimerID ~= vars.timer then
  return
end
vars.timer = nil
HUD2.DeleteGroup("matrix_linephoto01")
HUD2.ShowChallengeFailedMessage()
FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Lose)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
