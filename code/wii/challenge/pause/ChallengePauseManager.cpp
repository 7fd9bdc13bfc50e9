#include "code/wii/challenge/pause/ChallengePauseManager.h"

#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"

namespace Vyk::Challenge {

namespace {

void Push(ePauseState state) {
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Push(state);
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->ResetAllPhysicalVibrations();
}

void Pull(ePauseState state) {
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(state);
}

void AllowPauseMenu(bool allowed) {
    if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get()) fe->mPauseMenuAllowed = allowed;
}

}  // namespace

void cChallengePauseManager::PauseSimulation() {
    CallTrace("cChallengePauseManager::PauseSimulation");
    Push(kPAUSE_STATE_CHALLENGE);
}

void cChallengePauseManager::UnpauseSimulation() {
    CallTrace("cChallengePauseManager::UnpauseSimulation");
    Pull(kPAUSE_STATE_CHALLENGE);
}

void cChallengePauseManager::PauseSimulationForContest() {
    CallTrace("cChallengePauseManager::PauseSimulationForContest");
    Push(kPAUSE_STATE_CHALLENGE_CONTEST);
}

void cChallengePauseManager::UnpauseSimulationForContest() {
    CallTrace("cChallengePauseManager::UnpauseSimulationForContest");
    Pull(kPAUSE_STATE_CHALLENGE_CONTEST);
}

void cChallengePauseManager::GameUnload(cActivity*) { UnpauseSimulation(); }

void cChallengePauseManager::RunMainActivity(cActivity*) { AllowPauseMenu(false); }

void cChallengePauseManager::CompleteChallenge(cActivity*, bool) {
    Pull(kPAUSE_STATE_CHALLENGE);
    AllowPauseMenu(true);
}

}  // namespace Vyk::Challenge
