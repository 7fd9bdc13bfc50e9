#include "code/entity/SkaterConditions.h"

#include "code/input/InputManager.h"
#include "dizov/SingletonHolder.h"
#include "scaffold/InputDevices.h"
#include "vykstatecore/Factory.h"

namespace Vyk::Skater {

bool IsUsingBalanceBoard::ActivationFunc(const StateGraph::Context&) const {
    Input::InputManager* im = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* board = im ? im->GetInputRecord(Input::kINPUT_SIM, 3) : nullptr;
    return board && board->GetPad() && board->GetPad()->NumButtons() != 0;
}

bool RegisterSkaterConditions() {
    return dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisterNewClass<IsUsingBalanceBoard>(
        IsUsingBalanceBoard::kName);
}

}  // namespace Vyk::Skater
