#pragma once
// "Options": the current profile's settings for the options screens. Fractions of 0 to 1 go to
// the scripts as whole percentages (times 100, truncated: 0.53 reads back as 52) and come back
// divided by 100; a percentage outside 0 to 100 is clamped before it is stored. The physics
// settings reach player 0 at once, the camera choice the simulation's camera manager; nothing is
// saved here (the profile is, later).

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_OPTIONS_METHODS(X)                                                                                       \
    X(GetMusicVolume) X(SetMusicVolume) X(GetSfxVolume) X(SetSfxVolume) X(GetDialogueVolume) X(SetDialogueVolume)       \
    X(GetBrightness) X(SetBrightness) X(GetTruckTightness) X(SetTruckTightness) X(GetWheelStiffness)                   \
    X(SetWheelStiffness) X(GetBalanceBoardSensivity) X(SetBalanceBoardSensivity) X(GetAutosave) X(SetAutosave)         \
    X(GetSubtitles) X(SetSubtitles) X(GetCompass) X(SetCompass) X(IsImperialSystem) X(SetImperialSystem) X(GetCamera) \
    X(SetCamera) X(PopupResponseCB)

namespace Vyk::FE {

class OptionsCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 25;
    static const char* const kMethodNames[kNumMethods];

    OptionsCmdTranslator() : OvoBaseCmdTranslator("Options") {}
    void Initialize() override;

    static int32_t ToPercent(float fraction);  // truncated; 0 to 100 (NaN reads as 0)
    static float FromPercent(int32_t percent);  // clamped to 0 to 100 first

#define CORVALO_OPTIONS_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_OPTIONS_METHODS(CORVALO_OPTIONS_DECLARE)
#undef CORVALO_OPTIONS_DECLARE
};

}  // namespace Vyk::FE
