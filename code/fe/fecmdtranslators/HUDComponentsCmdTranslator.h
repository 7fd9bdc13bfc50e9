#pragma once
// "HUDComponents": the prepared texts and values the HUD's screens show, read from the HUD
// manager's components by their registered names (timer, scoreboard, objectives, countdown, trick
// display, sign-up), and two notifications back. A component that is not registered, an
// objective index outside 0-3 and a challenge that no longer exists give undefined (or nothing);
// no method reads past a table.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace Vyk::HUD {

class HUDComponentsCmdTranslator : public FE::OvoBaseCmdTranslator {
public:
    static constexpr int32_t kObjectiveDataValues = 21;
    static constexpr int32_t kWipeoutOffsetFrames = 10;

    HUDComponentsCmdTranslator() : FE::OvoBaseCmdTranslator("HUDComponents") {}
    void Initialize() override;

    static constexpr uint32_t kNumMethods = 20;
    static const char* const kMethodNames[kNumMethods];  // in registration order

    // The viewport's sideways offset on a frame of the wipeout animation, by the frame's absolute
    // value; false for a frame past the table (the lowest int included), which moves nothing.
    static bool WipeoutViewportOffset(int32_t frame, float& x);

    static OvoValue* sMethod_Timer_GetData(OvoValue* self, int argCount);
    static OvoValue* sMethod_Scoreboard_GetData(OvoValue* self, int argCount);
    static OvoValue* sMethod_TrickTrialTimer_GetData(OvoValue* self, int argCount);
    static OvoValue* sMethod_DistanceMeter_GetData(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetData(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetScoringData(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetMaxNumObjectives(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetNumObjectives(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetObjectiveState(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetObjectiveType(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_GetObjectiveValue(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_ReadyToDisplayNewObjectives(OvoValue* self, int argCount);
    static OvoValue* sMethod_Objective_IsInTutorialMode(OvoValue* self, int argCount);
    static OvoValue* sMethod_Countdown_GetCountdownTime(OvoValue* self, int argCount);
    static OvoValue* sMethod_TrickDisplay_GetCurrentTrickName(OvoValue* self, int argCount);
    static OvoValue* sMethod_TrickDisplay_GetSequenceMultiplier(OvoValue* self, int argCount);
    static OvoValue* sMethod_SignUpHUD_GetChallengeName(OvoValue* self, int argCount);
    static OvoValue* sMethod_Scoreboard_GetLocationID(OvoValue* self, int argCount);
    static OvoValue* sMethod_HOMMilestone_WipeoutAnimComplete(OvoValue* self, int argCount);
    static OvoValue* sMethod_WipeoutHUD_NewWipeoutFrame(OvoValue* self, int argCount);
};

}  // namespace Vyk::HUD
