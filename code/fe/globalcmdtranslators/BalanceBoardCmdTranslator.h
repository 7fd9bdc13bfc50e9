#pragma once
// "BalanceBoard": the Balance Board for the UI scripts: its battery, zero point and presence, the
// weights on its four sensors (input slot 3, in kg) and their sum, and whether the game is played
// with it. Without an input manager the board reads as absent and weightless.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_BALANCE_BOARD_METHODS(X)                                                             \
    X(IsLowBatteries) X(IsZeroPointCalibrated) X(GetWeightOnBoard) X(DetectBalanceBoard) X(GetSensorValues) \
    X(GetUsingBalanceBoard)

namespace Vyk::FE {

class BalanceBoardCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 6;
    static const char* const kMethodNames[kNumMethods];
    static constexpr int32_t kBoardSlot = 3;

    BalanceBoardCmdTranslator() : OvoBaseCmdTranslator("BalanceBoard") {}
    void Initialize() override;

#define CORVALO_BALANCE_BOARD_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_BALANCE_BOARD_METHODS(CORVALO_BALANCE_BOARD_DECLARE)
#undef CORVALO_BALANCE_BOARD_DECLARE
};

}  // namespace Vyk::FE
