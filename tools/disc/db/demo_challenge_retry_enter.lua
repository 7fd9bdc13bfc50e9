-- Passing through on the way back to the start.
ChangeState("initial")
