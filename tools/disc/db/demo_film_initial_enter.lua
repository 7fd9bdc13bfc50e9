-- The film starts: the camera rolls for twenty seconds and the skater has to get air in front of
-- it. Its HUD in front of the standing ones: the clock at the top and the objective under the
-- film's title. The group is named after the film, where the objective looks for its record.
vars.hud = "demo_film"
vars.objectives = Objectives.MakeObjectives()
HUD2.CreateGroup("demo_film", 2, {HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.ObjectiveHUD})
HUD2.SetActiveGroup("demo_film")
HUD2.SetupObjectiveHUDData(act, vars.objectives, "demo_film")
vars.timer = ChallengeTimer.AddCountdownTimer(20)
HUD2.StartTimer("demo_film", vars.timer)
-- Started, the film may be paused (its own pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
