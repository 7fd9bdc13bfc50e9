-- The photo before, round to the last before the first.
vars.shown = (vars.shown - 2) % #vars.photos + 1
FrontEnd.SetScoreboardPlayerResult(tostring(vars.shown), "", string.format("%d", vars.photos[vars.shown]), "", HUD2.eChallengeTypes.Photo, vars.photos[vars.shown])
