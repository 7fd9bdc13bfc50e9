#pragma once
// "Tricks": what the trick display's movie shows of the live trick, the sequence, the line and the
// momentum: the trick display manager's composed name and flags, and the tricks back end's
// numbers of its last update. Pure readers; without a back end or a front end the numbers are 0
// and the texts empty.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace Vyk::HUD {

class TrickDisplayCmdTranslator : public FE::OvoBaseCmdTranslator {
public:
    TrickDisplayCmdTranslator() : FE::OvoBaseCmdTranslator("Tricks") {}
    void Initialize() override;

    static constexpr uint32_t kNumMethods = 17;
    static const char* const kMethodNames[kNumMethods];  // in registration order

    // The multiplier the display shows: the back end's when it is exactly 1.5, 2 or 3, else 1.
    static float DisplayedMultiplier(float multiplier);
    // Seconds and thresholds as whole numbers, truncated toward zero (0 for NaN, clamped to int).
    static int32_t Truncate(float value);

    static OvoValue* sMethod_GetCurrentTrickMetrics(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetCurrentTrickStance(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetCurrentSequenceScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetFormattedCurrentSequenceScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetMomentumScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetGestureString(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimeRemaining(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetSequenceMultiplier(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimerFirstThreshold(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimerSecondThreshold(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimerThirdThreshold(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetMomentumMaxPoints(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimerMaxPoints(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetLineTimerPoints(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetFormatLineScore(OvoValue* self, int argCount);
    static OvoValue* sMethod_IsSketchyLanding(OvoValue* self, int argCount);
};

// A packed localised text as the script's UTF-8 string (at most 250 characters); the text as
// written when no language is loaded.
OvoValue* CreatePackedText(const char* packed);

}  // namespace Vyk::HUD
