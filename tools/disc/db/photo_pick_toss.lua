-- The picked photo is tossed off the roll and the pick goes on with the rest from the one after
-- it; the last photo tossed leaves nothing to keep and the challenge is lost.
if not vars.picked then
  return
end
print(string.format("%s: photo %d tossed", vars.hud, vars.picked))
table.remove(vars.photos, vars.picked)
vars.picked = nil
if #vars.photos == 0 then
  FrontEnd.CloseInGameFEScreen()
  HUD2.ShowChallengeFailedMessage()
  FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Lose)
  Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Lose)
  return
end
if vars.shown > #vars.photos then
  vars.shown = 1
end
FrontEnd.SetScoreboardChallengeInfo(vars.title, tostring(#vars.photos), "", "")
FrontEnd.SetScoreboardPlayerResult(tostring(vars.shown), "", string.format("%d", vars.photos[vars.shown]), "", HUD2.eChallengeTypes.Photo, vars.photos[vars.shown])
