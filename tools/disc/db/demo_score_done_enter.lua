-- The contest is over: keep what was scored, record it when it beats the best, take its HUD
-- away, show the score and close the contest as won.
vars.result = vars.score
Challenge.IsNewHighscore(vars.score, "demo_score_contest", false)
HUD2.DeleteGroup("demo_score_contest")
HUD2.ShowCompleteMessage(vars.score, "", HUD2.eChallengeTypes.PointContest)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
