#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"

#include "code/input/InputManager.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRuntime.h"
#include "scaffold/InputDevices.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrender/GraphicsMan.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const DPDCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_DPD_NAME(name) #name,
    CORVALO_DPD_METHODS(CORVALO_DPD_NAME)
#undef CORVALO_DPD_NAME
};

namespace {

bool IsPlayer(int32_t p) { return p >= 0 && p <= 3; }
Input::InputManager* Inputs() { return dizov::SingletonHolder<Input::InputManager>::Get(); }
Input::InputVYK* SimInput(int32_t p) {
    Input::InputManager* input = Inputs();
    return input && IsPlayer(p) ? input->GetInputRecord(Input::kINPUT_SIM, p) : nullptr;
}
OvoInputIntegration* Binding() {
    OvoIntegration* ovo = dizov::SingletonHolder<OvoIntegration>::Get();
    return ovo ? ovo->GetInputIntegration() : nullptr;
}
bool Widescreen() {
    if (DPDCmdTranslator::sWidescreenForTest >= 0) return DPDCmdTranslator::sWidescreenForTest != 0;
    return Render::GfxMan && Render::GfxMan->IsWideScreen();
}
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Invalid() {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(1);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, "isValid", int32_t(0));
    return result;
}

OvoValue* EventController(OvoDPDEvent event) {
    char path[DPDCmdTranslator::kClipPathSize];
    zt::core::stdc::Snprintf(path, sizeof path, "%s", OvoBaseCmdTranslator::GetStringParam(0));
    uint32_t id = kOvoInputController_InvalidDPD;
    if (path[0]) OvoGetDPDEventControllerId(path, event, id);
    // Only the four pointers name a controller; anything else reads as none.
    if (id < kOvoInputController_DPD0 || id > kOvoInputController_DPD3) id = kOvoInputController_InvalidDPD;
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(1);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, "controllerId", int32_t(id) - int32_t(kOvoInputController_DPD0));
    return result;
}

}  // namespace

void DPDCmdTranslator::Initialize() {
#define CORVALO_DPD_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_DPD_METHODS(CORVALO_DPD_ADD)
#undef CORVALO_DPD_ADD
}

bool DPDCmdTranslator::IsPointerValid(int32_t player) {
    const Input::InputVYK* input = SimInput(player);
    return input && input->GetPad() && input->GetPad()->NumButtons() > 0 && input->getOvoRemoteValidValue() > 0.0f;
}

OvoValue* DPDCmdTranslator::sMethod_GetWiiDPDPosition(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const OvoInputIntegration* binding = Binding();
    // Player 3's pointer never reports a position.
    if (p == 3 || !IsPlayer(p) || !binding || !IsPointerValid(p)) return Invalid();
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(3);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    AddReturnParam(result, "x", binding->GetDPDPosX(p) - (Widescreen() ? kWidescreenShift : 0));
    AddReturnParam(result, "y", binding->GetDPDPosY(p));
    AddReturnParam(result, "isValid", int32_t(1));
    return result;
}

OvoValue* DPDCmdTranslator::sMethod_GetWiiRoll(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const OvoInputIntegration* binding = Binding();
    if (!IsPlayer(p) || !binding || !IsPointerValid(p)) return Invalid();
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(2);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    AddReturnParam(result, "value", binding->GetRoll(p));
    AddReturnParam(result, "isValid", int32_t(1));
    return result;
}

OvoValue* DPDCmdTranslator::sMethod_SetEnableWiiCursor(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const bool pointer = GetBoolParam(1);
    const bool button = GetBoolParam(2);
    Input::InputVYK* input = SimInput(p);
    if (!input) return None();
    if ((input->mIsDPDPositionUpdated != 0) != pointer) {
        input->mIsDPDPositionUpdated = pointer ? 1 : 0;
        // Through the binding's sink, the runtime's entries (which take the runtime lock).
        if (!pointer && OvoInputIntegration::sSink.setDPDPosition)
            OvoInputIntegration::sSink.setDPDPosition(kOffScreen, kOffScreen, uint8_t(p));
    }
    if ((input->mIsOvoButtonUpdated != 0) != button) {
        input->mIsOvoButtonUpdated = button ? 1 : 0;
        if (!button && OvoInputIntegration::sSink.addToInputQueue)
            OvoInputIntegration::sSink.addToInputQueue(kOvoInputType_MouseButton0, kOvoInputState_Released,
                                                       kOvoInputController_DPD0 + uint32_t(p));
    }
    return None();
}

OvoValue* DPDCmdTranslator::sMethod_GetPressingControllerId(OvoValue*, int) { return EventController(OvoDPDEvent_Press); }
OvoValue* DPDCmdTranslator::sMethod_GetReleasingControllerId(OvoValue*, int) { return EventController(OvoDPDEvent_Release); }
OvoValue* DPDCmdTranslator::sMethod_GetRollingOverControllerId(OvoValue*, int) { return EventController(OvoDPDEvent_RollOver); }
OvoValue* DPDCmdTranslator::sMethod_GetRollingOutControllerId(OvoValue*, int) { return EventController(OvoDPDEvent_RollOut); }

OvoValue* DPDCmdTranslator::sMethod_SetDPDEnabled(OvoValue*, int) {
    const int32_t controller = GetIntParam(0);
    const bool on = GetBoolParam(1);
    Input::InputManager* input = Inputs();
    Input::cInputDeviceMgr* devices = input ? input->GetInputDeviceMgr() : nullptr;
    if (devices && IsPlayer(controller)) devices->SetDPDStateForController(controller, on);
    return None();
}

}  // namespace Vyk::FE
