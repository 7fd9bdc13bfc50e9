-- The film is won: its HUD goes, the player is told and the film closes as won.
HUD2.DeleteGroup("demo_film")
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
