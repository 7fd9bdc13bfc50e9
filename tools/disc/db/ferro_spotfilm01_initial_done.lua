-- The air is in the can.
ChangeState("done")
