-- The line film starts: twenty-five seconds to ride the line through its two frames with air
-- on film between them, the objective under the film's title (the group is named after the
-- film, where the objective looks for its record).
vars.hud = "london_linefilm01"
vars.entered = {}
vars.air = false
vars.objectives = Objectives.MakeObjectives()
HUD2.CreateGroup("london_linefilm01", 2, {HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.ObjectiveHUD})
HUD2.SetActiveGroup("london_linefilm01")
HUD2.SetupObjectiveHUDData(act, vars.objectives, "london_linefilm01")
vars.timer = ChallengeTimer.AddCountdownTimer(25)
HUD2.StartTimer("london_linefilm01", vars.timer)
-- Running, the film may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
