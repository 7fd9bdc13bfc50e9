-- The contest is over: keep what was scored.
vars.result = vars.score
