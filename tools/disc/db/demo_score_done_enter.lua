-- The contest is over: keep what was scored, record it when it beats the best, and close the
-- contest as won.
vars.result = vars.score
Challenge.IsNewHighscore(vars.score, "demo_score_contest", false)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
