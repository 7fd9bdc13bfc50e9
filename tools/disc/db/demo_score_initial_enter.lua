-- Entering the contest: nothing scored yet.
vars.score = 0
vars.target = 1000
vars.hud = "demo_score_contest"
-- The contest's objectives: the grind and its points, for any player.
vars.objectives = Objectives.MakeObjectives()
-- Its HUD in front of the standing ones: a three-second countdown, then thirty seconds on the
-- clock, and the objectives listed under the contest's title. The group is named after the
-- contest, where the objectives look for its record.
HUD2.CreateGroup("demo_score_contest", 3,
  {HUD2.eHUDComponent.CountdownHUD, HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.ObjectiveHUD})
HUD2.SetActiveGroup("demo_score_contest")
HUD2.SetupObjectiveHUDData(act, vars.objectives, "demo_score_contest")
vars.countdown = ChallengeTimer.AddCountdownTimer(3)
vars.timer = ChallengeTimer.AddCountdownTimer(30)
HUD2.StartCountdown("demo_score_contest", vars.countdown)
HUD2.StartTimer("demo_score_contest", vars.timer)
-- Started, the contest may be paused (its own pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
