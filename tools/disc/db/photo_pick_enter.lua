-- The shoot is over: its clock and HUD go, and the photo pick opens over the paused game on the
-- roll's first photo. What the pick shows is handed over in the scoreboard's fields: the title
-- and the roll's size, then the shown photo's number and its worth in whole points.
if vars.timer then
  ChallengeTimer.RemoveCountdownTimer(vars.timer)
  vars.timer = nil
end
HUD2.DeleteGroup(vars.hud)
vars.shown = 1
FrontEnd.SetScoreboardChallengeInfo(vars.title, tostring(#vars.photos), "", "")
FrontEnd.SetScoreboardPlayerResult(tostring(vars.shown), "", string.format("%d", vars.photos[vars.shown]), "", HUD2.eChallengeTypes.Photo, vars.photos[vars.shown])
FrontEnd.OpenInGameFEScreen("fe/challenges/PhotoPick", false)
