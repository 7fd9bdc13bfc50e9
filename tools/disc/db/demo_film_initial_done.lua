-- Every objective of the film is met: it is in the can.
ChangeState("done")
