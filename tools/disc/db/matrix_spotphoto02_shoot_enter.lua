-- The shoot starts: an empty roll of three and twenty seconds on the clock. The photos are kept
-- as their worth, in the order taken.
vars.hud = "matrix_spotphoto02"
vars.title = "$CHAL_MATRIX_PHOTO"
vars.target = 100
vars.roll = 3
vars.photos = {}
HUD2.CreateGroup("matrix_spotphoto02", 1, {HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("matrix_spotphoto02")
vars.timer = ChallengeTimer.AddCountdownTimer(20)
HUD2.StartTimer("matrix_spotphoto02", vars.timer)
-- Running, the shoot may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
