-- The pro challenge starts with the pro's cutscene (the music plays the pro's song after it), then
-- twenty seconds to get air, the objective under the challenge's title. The group is named after
-- the challenge, where the objective looks for its record.
NIS.EnterBasicNIS(act, "pro_nis_01", 0)
vars.hud = "ferro_pro01"
vars.objectives = Objectives.MakeObjectives()
HUD2.CreateGroup("ferro_pro01", 2, {HUD2.eHUDComponent.TimerHUD, HUD2.eHUDComponent.ObjectiveHUD})
HUD2.SetActiveGroup("ferro_pro01")
HUD2.SetupObjectiveHUDData(act, vars.objectives, "ferro_pro01")
vars.timer = ChallengeTimer.AddCountdownTimer(20)
HUD2.StartTimer("ferro_pro01", vars.timer)
-- Running, the challenge may be paused (its pause menu: resume, retry, leave, quit).
HUD2.SetPauseMenuAllowed(true)
