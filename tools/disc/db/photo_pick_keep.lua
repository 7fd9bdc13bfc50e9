-- The picked photo is kept and the pick closes: worth the target it wins the challenge (its
-- worth shown), short of it loses it. The result is told to the career too (the end game goes on
-- after a win).
if not vars.picked then
  return
end
local worth = vars.photos[vars.picked]
print(string.format("%s: photo %d kept, worth %d", vars.hud, vars.picked, math.floor(worth)))
vars.picked = nil
FrontEnd.CloseInGameFEScreen()
if worth >= vars.target then
  HUD2.ShowCompleteMessage(worth, "", HUD2.eChallengeTypes.Photo)
  FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Win)
  Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
else
  HUD2.ShowChallengeFailedMessage()
  FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Lose)
  Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
end
