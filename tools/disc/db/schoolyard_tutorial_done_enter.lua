-- The tutorial is won: the player is told and it closes as won.
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
