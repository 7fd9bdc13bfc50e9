-- The street contest starts: nothing banked, 100 points to reach. Its name and title go in vars
-- for the handlers it shares with the career's other street contests; its HUD in front of the
-- standing ones: three seconds of countdown, then thirty on the clock.
vars.name = "london_contest01"
vars.title = "$CHAL_LONDON_CONTEST"
vars.score = 0
vars.target = 100
vars.hud = "london_contest01"
HUD2.CreateGroup(vars.hud, 3, {HUD2.eHUDComponent.CountdownHUD, HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup(vars.hud)
vars.countdown = ChallengeTimer.AddCountdownTimer(3)
vars.timer = ChallengeTimer.AddCountdownTimer(30)
HUD2.StartCountdown(vars.hud, vars.countdown)
HUD2.StartTimer(vars.hud, vars.timer)
-- Running, the contest may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
