-- The line's shoot starts: thirty seconds to ride its two frames in order with a photo in each
-- (the roll holds one a frame), worth kept as the spot photo keeps it.
vars.hud = "matrix_linephoto01"
vars.title = "$CHAL_MATRIX_LINE"
vars.target = 100
vars.photos = {}
vars.entered = {}
HUD2.CreateGroup("matrix_linephoto01", 1, {HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("matrix_linephoto01")
vars.timer = ChallengeTimer.AddCountdownTimer(30)
HUD2.StartTimer("matrix_linephoto01", vars.timer)
-- Running, the shoot may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
