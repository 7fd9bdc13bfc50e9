-- The contest is over: keep what was scored, record it when it beats the best, take its HUD
-- away and close the contest as won.
vars.result = vars.score
Challenge.IsNewHighscore(vars.score, "demo_score_contest", false)
HUD2.DeleteGroup("demo_score_contest")
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
