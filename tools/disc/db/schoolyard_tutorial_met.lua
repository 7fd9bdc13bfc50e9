-- The ollie is in: the tutorial is done.
ChangeState("done")
