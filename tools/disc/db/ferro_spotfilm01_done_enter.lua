-- Won: the clock and the HUD go, the player is told and the film closes as won.
ChallengeTimer.RemoveCountdownTimer(vars.timer)
vars.timer = nil
HUD2.DeleteGroup("ferro_spotfilm01")
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
-- The career's last challenge: its win rolls the credits.
Challenge.OnFinalChallengeComplete()
