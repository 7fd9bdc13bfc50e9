-- Won: the score is kept (and recorded when it is the best), the HUD goes, the score is shown and
-- the scoreboard opens over the game with the contest and the player's result.
vars.result = vars.score
Challenge.IsNewHighscore(vars.score, vars.name, false)
HUD2.DeleteGroup(vars.hud)
HUD2.ShowCompleteMessage(vars.score, "", HUD2.eChallengeTypes.ContestStreet)
FrontEnd.SetScoreboardChallengeInfo(vars.title, "", "", "")
FrontEnd.SetScoreboardPlayerResult("0", "$CHAL_SCHOOLYARD_PLAYER", "1", "", HUD2.eChallengeTypes.ContestStreet, vars.score)
FrontEnd.OpenInGameFEScreen("fe/challenges/Scoreboard", true)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
