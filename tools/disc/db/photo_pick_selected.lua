-- The photo shown is picked; the pick now asks to keep or toss it.
vars.picked = vars.shown
print(string.format("%s: photo %d picked", vars.hud, vars.picked))
