-- The race begins: the status takes the course and the skaters, and its clock starts.
ChallengeManager.SetupChallengeStatus()
ChallengeManager.ChallengeStart()
