-- Each clean sequence banks its score for the player; at the target the spot is owned.
vars.score = vars.score + msg.SequenceScore
ChallengeManager.SetPlayerScore(0, vars.score)
if vars.score >= vars.target then
  ChangeState("done")
end
