#include "code/fe/globalcmdtranslators/BalanceBoardCmdTranslator.h"

#include "code/input/InputManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"

namespace Vyk::FE {

const char* const BalanceBoardCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_BALANCE_BOARD_NAME(name) #name,
    CORVALO_BALANCE_BOARD_METHODS(CORVALO_BALANCE_BOARD_NAME)
#undef CORVALO_BALANCE_BOARD_NAME
};

namespace {

Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }
const Input::InputVYK* Board() {
    Input::InputManager* input = Inputs();
    return input ? input->GetInputRecord(Input::kINPUT_SIM, BalanceBoardCmdTranslator::kBoardSlot) : nullptr;
}

}  // namespace

void BalanceBoardCmdTranslator::Initialize() {
#define CORVALO_BALANCE_BOARD_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_BALANCE_BOARD_METHODS(CORVALO_BALANCE_BOARD_ADD)
#undef CORVALO_BALANCE_BOARD_ADD
}

OvoValue* BalanceBoardCmdTranslator::sMethod_IsLowBatteries(OvoValue*, int) {
    Input::InputManager* input = Inputs();
    return OvoValueFactory::CreateBoolean(input && input->IsBatteryLowForPlayer(kBoardSlot));
}

OvoValue* BalanceBoardCmdTranslator::sMethod_IsZeroPointCalibrated(OvoValue*, int) {
    const Input::InputManager* input = Inputs();
    return OvoValueFactory::CreateBoolean(input && input->IsBalanceBoardZeroPointCalibrated());
}

OvoValue* BalanceBoardCmdTranslator::sMethod_GetWeightOnBoard(OvoValue*, int) {
    float weight = 0.0f;
    if (const Input::InputVYK* board = Board()) {
        weight += board->getBalanceBoardWeightFrontLeftValue();
        weight += board->getBalanceBoardWeightFrontRightValue();
        weight += board->getBalanceBoardWeightRearRightValue();
        weight += board->getBalanceBoardWeightRearLeftValue();
    }
    return OvoValueFactory::CreateFloat(weight);
}

OvoValue* BalanceBoardCmdTranslator::sMethod_DetectBalanceBoard(OvoValue*, int) {
    const Input::InputVYK* board = Board();
    return OvoValueFactory::CreateBoolean(board && board->IsActive());
}

OvoValue* BalanceBoardCmdTranslator::sMethod_GetSensorValues(OvoValue*, int) {
    const Input::InputVYK* board = Board();
    OvoObject* result = CreateNewOvoObject(4);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "frontLeft", board ? board->getBalanceBoardWeightFrontLeftValue() : 0.0f);
    AddReturnParam(result, "frontRight", board ? board->getBalanceBoardWeightFrontRightValue() : 0.0f);
    AddReturnParam(result, "rearRight", board ? board->getBalanceBoardWeightRearRightValue() : 0.0f);
    AddReturnParam(result, "rearLeft", board ? board->getBalanceBoardWeightRearLeftValue() : 0.0f);
    return result;
}

OvoValue* BalanceBoardCmdTranslator::sMethod_GetUsingBalanceBoard(OvoValue*, int) {
    return OvoValueFactory::CreateBoolean(BE::GameBackEnd::sGameInfo.controlScheme == BE::eControlScheme_BalanceBoard);
}

}  // namespace Vyk::FE
