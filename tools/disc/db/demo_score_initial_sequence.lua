-- Each finished sequence adds its score; at the target the contest is done.
vars.score = vars.score + msg.SequenceScore
if vars.score >= vars.target then
  ChangeState("done")
end
