#pragma once
// What the overlay and icon components ask of the game besides the front end: cutscenes and the
// main challenge. Each answers "no" when the part it asks is missing (tests without a
// simulation). Main thread.

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::HUD {

// A cutscene plays (the simulation's NIS manager).
bool InCutscene();
// A main challenge runs (the activity manager keeps its static face current).
bool MainChallengeRuns();
// The running main challenge, when the challenge system has one.
const ::ChallengeRuntime::cActivity* MainChallenge();

}  // namespace Vyk::HUD
