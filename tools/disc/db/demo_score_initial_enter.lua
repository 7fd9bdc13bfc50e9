-- Entering the contest: nothing scored yet.
vars.score = 0
vars.target = 1000
