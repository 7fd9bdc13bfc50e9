-- Owned: the clock goes, the score is kept (and recorded when it is the best) and shown.
ChallengeTimer.RemoveCountdownTimer(vars.timer)
vars.timer = nil
Challenge.IsNewHighscore(vars.score, "london_ownthespot01", false)
HUD2.DeleteGroup("london_ownthespot01")
HUD2.ShowCompleteMessage(vars.score, "", HUD2.eChallengeTypes.OwnTheSpot)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
