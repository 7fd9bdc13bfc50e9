-- The race begins: the status takes the course and the skaters, and its clock starts.
ChallengeManager.SetupChallengeStatus()
ChallengeManager.ChallengeStart()
-- Every skater's next gate is the start line.
vars.nextGate = {}
