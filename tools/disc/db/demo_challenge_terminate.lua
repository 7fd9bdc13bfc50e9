-- The challenge is ended from outside (the pause menu's leave or quit, a quit to the front end):
-- its HUD goes and it closes without a result, so that the game can go on or leave.
if vars.hud then
  HUD2.DeleteGroup(vars.hud)
end
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Exit)
