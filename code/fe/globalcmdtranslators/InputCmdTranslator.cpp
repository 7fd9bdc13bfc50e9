#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"

#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/input/InputManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "scaffold/InputDevices.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoIntegration.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const InputCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_INPUT_NAME(name) #name,
    CORVALO_INPUT_METHODS(CORVALO_INPUT_NAME)
#undef CORVALO_INPUT_NAME
};

const uint32_t InputCmdTranslator::kCaptionHashes[kNumCaptions] = {
    0xCB85B0BAu, 0x6DD8AE6Au, 0xD945A25Au, 0x967809BEu, 0xE396C870u, 0x50B72650u, 0xE52F0C5Au,
};

namespace {

Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }
OvoInputIntegration* Binding() {
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    return ovo ? ovo->GetInputIntegration() : nullptr;
}
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }

OvoValue* ControllerId(int32_t id) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(1);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, "controllerid", id);
    return result;
}

}  // namespace

void InputCmdTranslator::Initialize() {
#define CORVALO_INPUT_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_INPUT_METHODS(CORVALO_INPUT_ADD)
#undef CORVALO_INPUT_ADD
}

OvoValue* InputCmdTranslator::sMethod_SetControllerEnable(OvoValue*, int) {
    const int32_t controller = GetIntParam(0);
    const bool on = GetBoolParam(1);
    if (!IsController(controller)) return None();  // -1 (every controller) is the push's alone
    if (OvoInputIntegration* binding = Binding()) binding->SetActiveStatus(controller, on);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_SetLockedController(OvoValue*, int) {
    const int32_t player = GetIntParam(0);
    const int32_t controller = GetIntParam(1);
    const bool lock = GetBoolParam(2);
    Input::InputManager* input = Inputs();
    if (!input || !IsController(player)) return None();
    if (!lock) {
        input->UnlockControllerForPlayer(player);
    } else if (IsController(controller)) {
        input->LockControllerAndDeviceFilter(player, controller, 0xFFFFu);
    }
    return None();
}

OvoValue* InputCmdTranslator::sMethod_GetLockedController(OvoValue*, int) {
    const int32_t player = GetIntParam(0);
    Input::InputManager* input = Inputs();
    return ControllerId(input && IsController(player) ? input->GetControllerChannelForPlayer(player) : -1);
}

OvoValue* InputCmdTranslator::sMethod_GetUnPluggedControllerID(OvoValue*, int) {
    Input::InputManager* input = Inputs();
    return ControllerId(input ? input->GetUnpluggedControllerID() : -1);
}

OvoValue* InputCmdTranslator::sMethod_MapPlayerToController(OvoValue*, int) {
    (void)GetIntParam(0);
    (void)GetIntParam(1);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_PushInputState(OvoValue*, int) {
    // The binding's push opens a row with every controller off (and empties the runtime's input
    // queue); at the last row it is refused and the monitoring stays as it was.
    OvoInputIntegration* binding = Binding();
    if (!binding || !binding->PushInputState()) return None();
    binding->SetActiveStatus(-1, false);
    if (Input::InputManager* input = Inputs()) input->EnableUnplugMonitoring(false);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_PopInputState(OvoValue*, int) {
    if (OvoInputIntegration* binding = Binding()) binding->PopInputState(-1);
    if (Input::InputManager* input = Inputs()) input->EnableUnplugMonitoring(true);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_EnableUnplugged(OvoValue*, int) {
    const bool on = GetBoolParam(0);
    Input::InputManager* input = Inputs();
    Input::cInputDeviceMgr* devices = input ? input->GetInputDeviceMgr() : nullptr;
    if (!devices) return None();
    const bool monitoring = devices->IsUnplugMonitoringOn();
    if (on && !monitoring) input->EnableUnplugMonitoring(true);
    if (!on && monitoring) input->EnableUnplugMonitoring(false);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_SetControllerActiveCallback(OvoValue*, int) {
    // The binding keeps the name in its own bounded field, cut there.
    if (OvoInputIntegration* binding = Binding()) binding->SetCallbackFunctionName(GetStringParam(0));
    return None();
}

OvoValue* InputCmdTranslator::sMethod_GetControllerActiveState(OvoValue*, int) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(4);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    const OvoInputIntegration* binding = Binding();
    for (int32_t c = 0; c < 4; ++c) {
        char name[24];
        zt::core::stdc::Snprintf(name, sizeof name, "controllerId%d", int(c));
        AddReturnParam(result, name, bool(binding && binding->IsConnected(c)));
    }
    return result;
}

OvoValue* InputCmdTranslator::sMethod_GetActiveControlScheme(OvoValue*, int) {
    const Input::InputManager* input = Inputs();
    return OvoValueFactory::CreateInteger(input ? int32_t(input->GetActiveControlScheme(0)) : int32_t(BE::eControlScheme_WiiRemote));
}

OvoValue* InputCmdTranslator::sMethod_IsPlayerStanceRegular(OvoValue*, int) {
    const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    return OvoValueFactory::CreateBoolean(players && players->IsPlayerStanceRegular(0) ? 1 : 0);
}

const char* InputCmdTranslator::Caption(int32_t c, char* text, uint32_t size) {
    if (text && size) text[0] = '\0';
    if (c >= 0 && c < int32_t(kNumCaptions)) GameCmdTranslator::FormatText(kCaptionHashes[c], nullptr, 0, text, size);
    return c == Input::eControlSchemeCaption_BalanceBoardBatteryLow ? "1" : "0";
}

OvoValue* InputCmdTranslator::sMethod_GetControlSchemeCaption(OvoValue*, int) {
    Input::InputManager* input = Inputs();
    char text[GameCmdTranslator::kTextBytes] = {};
    const char* batteryLow = Caption(input ? int32_t(input->GetControlSchemeCaption()) : -1, text, sizeof text);
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(2);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    AddReturnParam(result, "caption", text);
    AddReturnParam(result, "batteryLow", batteryLow);
    return result;
}

OvoValue* InputCmdTranslator::sMethod_SetControlScheme(OvoValue*, int) {
    const int32_t scheme = GetIntParam(0);
    if (scheme < 0 || scheme >= BE::eControlScheme_Total) return None();
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetControlScheme(BE::eControlScheme(scheme));
    return None();
}

OvoValue* InputCmdTranslator::sMethod_TurnOffBalanceBoard(OvoValue*, int) {
    if (Input::InputManager* input = Inputs()) input->UnplugBalanceBoard();
    return None();
}

OvoValue* InputCmdTranslator::sMethod_DeactivateControlSchemeScreen(OvoValue*, int) {
    if (FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get()) fe->CloseScreenInGame();
    return None();
}

OvoValue* InputCmdTranslator::sMethod_DisableHomeButton(OvoValue*, int) {
    const int32_t milliseconds = GetIntParam(0);
    if (milliseconds > 0) HomeButton::DisableHBMForDuration((unsigned long)milliseconds);
    return None();
}

OvoValue* InputCmdTranslator::sMethod_EnableHomeButton(OvoValue*, int) { return None(); }

OvoValue* InputCmdTranslator::sMethod_AllowControlerUnpluggedPopup(OvoValue*, int) {
    if (Input::InputManager* input = Inputs()) input->mIsControlerUnpluggedPopupAllowed = GetBoolParam(0) ? 1 : 0;
    return None();
}

}  // namespace Vyk::FE
