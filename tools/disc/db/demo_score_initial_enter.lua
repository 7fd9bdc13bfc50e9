-- Entering the contest: nothing scored yet.
vars.score = 0
vars.target = 1000
-- The contest's objectives: the grind and its points, for any player.
Objectives.MakeObjectives()
