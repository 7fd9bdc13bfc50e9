-- Through the finish in time: the time taken is shown and the race closes as won.
local taken = vars.limit - ChallengeTimer.GetCountdownTime(vars.timer)
ChallengeTimer.RemoveCountdownTimer(vars.timer)
vars.timer = nil
ChallengeManager.ChallengeStop()
HUD2.DeleteGroup("matrix_race01")
HUD2.ShowCompleteMessage(taken, "", HUD2.eChallengeTypes.RaceTime)
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
