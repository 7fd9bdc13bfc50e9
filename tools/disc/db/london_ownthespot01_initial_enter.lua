-- The spot is taken on: nothing banked, 100 points to own it. Its HUD in front of the standing
-- ones: three seconds of countdown, then thirty on the clock.
vars.score = 0
vars.target = 100
vars.hud = "london_ownthespot01"
HUD2.CreateGroup("london_ownthespot01", 3, {HUD2.eHUDComponent.CountdownHUD, HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("london_ownthespot01")
vars.countdown = ChallengeTimer.AddCountdownTimer(3)
vars.timer = ChallengeTimer.AddCountdownTimer(30)
HUD2.StartCountdown("london_ownthespot01", vars.countdown)
HUD2.StartTimer("london_ownthespot01", vars.timer)
-- Running, it may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
