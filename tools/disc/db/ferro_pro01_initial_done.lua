-- The pro's objective is met.
ChangeState("done")
