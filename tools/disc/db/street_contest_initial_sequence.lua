-- Each clean sequence banks its score; at the target the contest is won.
vars.score = vars.score + msg.SequenceScore
if vars.score >= vars.target then
  ChangeState("done")
end
