#pragma once
// "Input": what the UI scripts decide about the controllers: a controller locked to a player,
// the UI's controller input on and off (the push and pop around modal screens), unplugged and
// connected controllers, the control scheme and its caption, the HOME button and the unplug
// popup. Controllers and players outside 0 to 3 are refused (nothing changes; queries answer
// "controllerid" -1), and the callback name is cut to the binding's field.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

// The methods in registration order.
#define CORVALO_INPUT_METHODS(X)                                                                                    \
    X(SetControllerEnable) X(SetLockedController) X(GetLockedController) X(GetUnPluggedControllerID)                 \
    X(MapPlayerToController) X(PushInputState) X(PopInputState) X(EnableUnplugged) X(SetControllerActiveCallback)    \
    X(GetControllerActiveState) X(GetActiveControlScheme) X(IsPlayerStanceRegular) X(GetControlSchemeCaption)        \
    X(SetControlScheme) X(TurnOffBalanceBoard) X(DeactivateControlSchemeScreen) X(DisableHomeButton)                 \
    X(EnableHomeButton) X(AllowControlerUnpluggedPopup)

namespace Vyk::FE {

class InputCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 19;
    static const char* const kMethodNames[kNumMethods];
    static constexpr uint32_t kNumCaptions = 7;
    static const uint32_t kCaptionHashes[kNumCaptions];  // by eControlSchemeCaption

    InputCmdTranslator() : OvoBaseCmdTranslator("Input") {}
    void Initialize() override;

#define CORVALO_INPUT_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_INPUT_METHODS(CORVALO_INPUT_DECLARE)
#undef CORVALO_INPUT_DECLARE

    static bool IsController(int32_t c) { return c >= 0 && c <= 3; }
    // The caption text of eControlSchemeCaption c into `text` (empty above 6); the "batteryLow"
    // text, "1" only for the board's low battery.
    static const char* Caption(int32_t c, char* text, uint32_t size);
};

}  // namespace Vyk::FE
