#include "vykchallenge/SignUpInputHandler.h"

#include "code/input/InputManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/movableobjects/MovableObjects.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"

namespace Vyk::Challenge {

namespace {

// Player 0's first input, when it has a device.
const Input::InputVYK* PlayerInput() {
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* input = inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, 0) : nullptr;
    return input && input->GetPad() ? input : nullptr;
}

bool MovableObjectsInputActive() {
    const Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    const MovableObjectsInputManager* objects = simulation ? simulation->GetMovableObjectsInputManager() : nullptr;
    return objects && objects->IsActive();
}

}  // namespace

bool SignUpInputHandler::SignUpButtonPressed() {
    const Input::InputVYK* input = PlayerInput();
    if (!input) return false;
    return input->State(Input::kIS_StartSignupChallenge) && !input->State(Input::kIS_MovableObjectToggleHUD) &&
           !MovableObjectsInputActive();
}

bool SignUpInputHandler::EnableChallengeButtonPressed() {
    const Input::InputVYK* input = PlayerInput();
    return input && input->State(Input::kIS_ActivateChallenges);
}

}  // namespace Vyk::Challenge
