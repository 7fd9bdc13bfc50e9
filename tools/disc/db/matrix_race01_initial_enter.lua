-- The race begins: the status takes the course and the skaters, its clock starts, and every
-- skater's next gate is the start line. Its HUD in front of the standing ones: fifteen seconds on
-- the clock.
ChallengeManager.SetupChallengeStatus()
ChallengeManager.ChallengeStart()
vars.nextGate = {}
vars.hud = "matrix_race01"
vars.limit = 15
HUD2.CreateGroup("matrix_race01", 2, {HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("matrix_race01")
vars.timer = ChallengeTimer.AddCountdownTimer(vars.limit)
HUD2.StartTimer("matrix_race01", vars.timer)
-- Running, the race may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
