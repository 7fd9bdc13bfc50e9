-- The film is in the can: its HUD goes (and the out-of-bounds clock, should the air have come
-- outside the frame), and its last two seconds play back under the viewfinder as the film's
-- highlight reel. The film closes as won once the reel has played (demo_film_done_reel.lua).
if vars.outside then
  ChallengeTimer.RemoveCountdownTimer(vars.outside)
  vars.outside = nil
  Challenge.SetOOB(false)
  HUD2.ShowHUDComponent("PreloadedHUDElements", "OutOfBoundTimerHUD", false)
end
HUD2.DeleteGroup("demo_film")
vars.reel = HighlightReel.CreateHighlightGroup()
if not vars.reel then
  -- No reel to show: won at once.
  HUD2.ShowChallengeKilledMessage()
  Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
  return
end
local last = ChallengeReplay.GetLastFrameNumberWritten()
HighlightReel.AddHighlight(vars.reel, "demo_film_reel", ChallengeReplay.MinusFrames(last, 120), last)
-- A reel that pinned nothing completes at once, and so still ends the film.
Challenge.SetPlayingHighlightReelFlag(true)
HighlightReel.PlayHighlightReel(vars.reel)
