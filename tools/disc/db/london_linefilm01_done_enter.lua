-- Won: the clock and the HUD go, the player is told and the film closes as won.
ChallengeTimer.RemoveCountdownTimer(vars.timer)
vars.timer = nil
HUD2.DeleteGroup("london_linefilm01")
HUD2.ShowChallengeKilledMessage()
FrontEnd.SetChallengeStatus(Challenge.eChallengeFlow.Win)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
