-- Entering the contest: nothing scored yet.
vars.score = 0
vars.target = 1000
-- The contest's objectives: the grind and its points, for any player.
Objectives.MakeObjectives()
-- Its HUD in front of the standing ones: a three-second countdown, then ninety seconds on the clock.
HUD2.CreateGroup("demo_score_contest", 2, {HUD2.eHUDComponent.CountdownHUD, HUD2.eHUDComponent.TimerHUD})
HUD2.SetActiveGroup("demo_score_contest")
vars.countdown = ChallengeTimer.AddCountdownTimer(3)
vars.timer = ChallengeTimer.AddCountdownTimer(90)
HUD2.StartCountdown("demo_score_contest", vars.countdown)
HUD2.StartTimer("demo_score_contest", vars.timer)
