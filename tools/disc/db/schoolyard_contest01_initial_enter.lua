-- The schoolyard contest starts: nothing banked, 100 points to reach. Its HUD in front of the
-- standing ones: three seconds of countdown, then thirty on the clock.
vars.score = 0
vars.target = 100
vars.hud = "schoolyard_contest01"
HUD2.CreateGroup("schoolyard_contest01", 3, {HUD2.eHUDComponent.CountdownHUD, HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("schoolyard_contest01")
vars.countdown = ChallengeTimer.AddCountdownTimer(3)
vars.timer = ChallengeTimer.AddCountdownTimer(30)
HUD2.StartCountdown("schoolyard_contest01", vars.countdown)
HUD2.StartTimer("schoolyard_contest01", vars.timer)
-- Running, the contest may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
