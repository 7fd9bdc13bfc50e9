-- The film starts: twenty seconds to get air in front of the camera, the objective under the
-- film's title. The group is named after the film, where the objective looks for its record.
vars.hud = "ferro_spotfilm01"
vars.objectives = Objectives.MakeObjectives()
HUD2.CreateGroup("ferro_spotfilm01", 2, {HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.ObjectiveHUD})
HUD2.SetActiveGroup("ferro_spotfilm01")
HUD2.SetupObjectiveHUDData(act, vars.objectives, "ferro_spotfilm01")
vars.timer = ChallengeTimer.AddCountdownTimer(20)
HUD2.StartTimer("ferro_spotfilm01", vars.timer)
-- Running, the film may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
