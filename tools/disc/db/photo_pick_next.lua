-- The next photo of the roll, round to the first after the last.
vars.shown = vars.shown % #vars.photos + 1
FrontEnd.SetScoreboardPlayerResult(tostring(vars.shown), "", string.format("%d", vars.photos[vars.shown]), "", HUD2.eChallengeTypes.Photo, vars.photos[vars.shown])
