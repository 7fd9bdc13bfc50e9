-- Retry from the challenge pause menu: what this run of the challenge made (its HUD group, its
-- timers, its objectives) goes, and it starts over from "initial" by way of "retry" (a state
-- change to the current state changes nothing).
if vars.hud then
  HUD2.DeleteGroup(vars.hud)
end
-- Out of bounds at the time: back in bounds, and its clock goes.
if vars.outside then
  ChallengeTimer.RemoveCountdownTimer(vars.outside)
  vars.outside = nil
  Challenge.SetOOB(false)
  HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
end
if vars.countdown then
  ChallengeTimer.RemoveCountdownTimer(vars.countdown)
end
if vars.timer then
  ChallengeTimer.RemoveCountdownTimer(vars.timer)
end
if vars.objectives then
  Objectives.DeleteObjectiveGroup(vars.objectives)
end
vars.countdown = nil
vars.timer = nil
vars.objectives = nil
Challenge.SetChallengeWasRestarted(true)
ChangeState("retry")
