-- The tutorial starts: a look round the schoolyard, the first step's introduction over the game,
-- then an ollie to win it. It may be paused once running.
vars.objectives = Objectives.MakeObjectives()
HUD2.SetPauseMenuAllowed(true)
NIS.EnterIntroOfferNIS("schoolyard_tutorial_intro", 0)
FrontEnd.Show101(act, 1)
