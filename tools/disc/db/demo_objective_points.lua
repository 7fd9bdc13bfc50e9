-- The points objective: every clean sequence's points count toward the contest's target, and
-- the counter shows what has been banked.
ObjectivePoints.SetObjectiveCounter(ObjectivePoints.GetAccumulatedPoints())
return ObjectivePoints.GetAccumulatedPoints() >= ObjectivePoints.GetGroupPointsRequirement()
