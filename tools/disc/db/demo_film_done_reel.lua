-- The highlight reel has played: the player is told and the film closes as won.
if not vars.reel then
  return
end
Challenge.SetPlayingHighlightReelFlag(false)
HighlightReel.DestroyHighlightGroup(vars.reel)
vars.reel = nil
HUD2.ShowChallengeKilledMessage()
Challenge.CompleteChallenge(act, Challenge.eChallengeFlow.Win)
