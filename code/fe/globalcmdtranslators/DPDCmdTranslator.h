#pragma once
// "DPD": the Wii Remote pointer for the UI scripts: its position and roll, a player's pointer and
// pointer button in the UI on and off, and which controller caused a pointer event on a clip.
// Players and controllers outside 0 to 3 are refused ("isValid" 0, "controllerId" 5, nothing
// changed); clip paths are cut to kClipPathSize.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_DPD_METHODS(X)                                                                             \
    X(GetWiiDPDPosition) X(GetWiiRoll) X(SetEnableWiiCursor) X(GetPressingControllerId)                    \
    X(GetReleasingControllerId) X(GetRollingOverControllerId) X(GetRollingOutControllerId) X(SetDPDEnabled)

namespace Vyk::FE {

class DPDCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 8;
    static const char* const kMethodNames[kNumMethods];
    static constexpr uint32_t kClipPathSize = 256;
    static constexpr int32_t kOffScreen = -1000;       // where a switched-off pointer goes
    static constexpr int32_t kNoController = 5;        // InvalidDPD minus DPD0
    static constexpr int32_t kWidescreenShift = 107;

    DPDCmdTranslator() : OvoBaseCmdTranslator("DPD") {}
    void Initialize() override;

#define CORVALO_DPD_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_DPD_METHODS(CORVALO_DPD_DECLARE)
#undef CORVALO_DPD_DECLARE

    // The pointer of player p is valid: a pad with buttons and a positive pointer-valid action.
    static bool IsPointerValid(int32_t player);
    // The widescreen shift; tests set it (null: the graphics manager's).
    static inline int sWidescreenForTest = -1;
};

}  // namespace Vyk::FE
