-- Won: the clock and the HUD go, the player is told and the challenge closes as won.
ChallengeTimer.RemoveCountdownTimer(vars.timer)
vars.timer = nil
HUD2.DeleteGroup("ferro_pro01")
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
