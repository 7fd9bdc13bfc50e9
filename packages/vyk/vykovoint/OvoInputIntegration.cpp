#include "vykovoint/OvoInputIntegration.h"

#include <cmath>

#include "code/main/VykAppMan.h"
#include "input/InputVYK.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoRuntime.h"
#include "vykrender/GraphicsMan.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

using Input::eInputStates;

namespace {

constexpr uint32_t kPressed = kOvoInputState_Pressed;
constexpr uint32_t kReleased = kOvoInputState_Released;
using G = OvoInputIntegration;

void CallNoArguments(const char* name) { OvoCallFunction(name, nullptr, 0, nullptr, 0); }

// A pointer coordinate in -1..1 to a position in 0..size; NaN counts as the middle.
int32_t ToPosition(float v, int32_t size) {
    if (!(v == v)) v = 0.0f;
    const float scaled = 0.5f * (1.0f + v) * float(size);
    if (scaled <= 0.0f) return 0;
    if (scaled >= float(size)) return size;
    return int32_t(scaled);
}

}  // namespace

const OvoInputIntegration::tOvoInputMap OvoInputIntegration::mPlatformButtonMap[kNumMappings] = {
    {Input::kIS_OvoStart, "OvoStart", 301, kPressed, G::kGroupButtons},
    {Input::kIS_OvoSelect, "OvoSelect", 300, kPressed, G::kGroupButtons},
    {Input::kIS_OvoHome, "OvoHome", 3, kPressed, G::kGroupButtons},
    {Input::kIS_OvoNext, "OvoNext", 302, kPressed, G::kGroupButtons},
    {Input::kIS_OvoPrevious, "OvoPrevious", 303, kPressed, G::kGroupButtons},
    {Input::kIS_OvoOption, "OvoOption", 305, kPressed, G::kGroupButtons},
    {Input::kIS_OvoMisc, "OvoMisc", 304, kPressed, G::kGroupButtons},
    {Input::kIS_OvoRShift1, "OvoRShift1", 309, kPressed, G::kGroupNone},
    {Input::kIS_OvoRShift2, "OvoRShift2", 307, kPressed, G::kGroupNone},
    {Input::kIS_OvoLShift1, "OvoLShift1", 308, kPressed, G::kGroupNone},
    {Input::kIS_OvoLShift2, "OvoLShift2", 307, kPressed, G::kGroupNone},
    {Input::kIS_OvoUp, "OvoUp", 14, kPressed, G::kGroupDirections},
    {Input::kIS_OvoDown, "OvoDown", 15, kPressed, G::kGroupDirections},
    {Input::kIS_OvoLeft, "OvoLeft", 1, kPressed, G::kGroupDirections},
    {Input::kIS_OvoRight, "OvoRight", 2, kPressed, G::kGroupDirections},
    {Input::kIS_OvoUpReleased, "OvoUpReleased", 14, kReleased, G::kGroupNone},
    {Input::kIS_OvoDownReleased, "OvoDownReleased", 15, kReleased, G::kGroupNone},
    {Input::kIS_OvoLeftReleased, "OvoLeftReleased", 1, kReleased, G::kGroupNone},
    {Input::kIS_OvoRightReleased, "OvoRightReleased", 2, kReleased, G::kGroupNone},
    {Input::kIS_OvoStartReleased, "OvoStartReleased", 301, kReleased, G::kGroupNone},
    {Input::kIS_OvoSelectReleased, "OvoSelectReleased", 300, kReleased, G::kGroupNone},
    {Input::kIS_OvoHomeReleased, "OvoHomeReleased", 3, kReleased, G::kGroupNone},
    {Input::kIS_OvoNextReleased, "OvoNextReleased", 302, kReleased, G::kGroupNone},
    {Input::kIS_OvoPreviousReleased, "OvoPreviousReleased", 303, kReleased, G::kGroupNone},
    {Input::kIS_OvoOptionReleased, "OvoOptionReleased", 305, kReleased, G::kGroupNone},
    {Input::kIS_OvoMiscReleased, "OvoMiscReleased", 304, kReleased, G::kGroupNone},
    {Input::kIS_OvoRShift1Released, "OvoRShift1Released", 309, kReleased, G::kGroupNone},
    {Input::kIS_OvoRShift2Released, "OvoRShift2Released", 307, kReleased, G::kGroupNone},
    {Input::kIS_OvoLShift1Released, "OvoLShift1Released", 308, kReleased, G::kGroupNone},
    {Input::kIS_OvoLShift2Released, "OvoLShift2Released", 307, kReleased, G::kGroupNone},
};

const OvoInputIntegration::tExclusivityInfo OvoInputIntegration::mExclusivityGroupsDelay[2] = {
    {2, kBlockAllControllers},     // buttons
    {5, kBlockIssuingController},  // directions
};

OvoInputIntegration::tSink OvoInputIntegration::sSink = {OvoAddToInputQueue, OvoSetDPDPosition, CallNoArguments,
                                                         OvoFlushInputQueue};

void OvoInputIntegration::UseRuntimeSink() {
    sSink = {OvoAddToInputQueue, OvoSetDPDPosition, CallNoArguments, OvoFlushInputQueue};
}

void OvoInputIntegration::Reset() {
    for (auto& row : mActiveController)
        for (uint32_t c = 0; c < kNumControllers; ++c) row[c] = c < 2 ? 1 : 0;
    mCurDepth = 0;
}

void OvoInputIntegration::SetActiveStatus(int32_t controller, bool active) {
    if (controller == -1) {
        for (uint8_t& c : mActiveController[mCurDepth]) c = active ? 1 : 0;
        if (sSink.flushInputQueue) sSink.flushInputQueue();
    } else if (Valid(controller)) {
        mActiveController[mCurDepth][controller] = active ? 1 : 0;
    }
}

bool OvoInputIntegration::PushInputState() {
    if (mCurDepth >= kNumDepths - 1) return false;
    ++mCurDepth;
    for (uint8_t& c : mActiveController[mCurDepth]) c = 0;
    return true;
}

bool OvoInputIntegration::PopInputState(int32_t depth) {
    if (mCurDepth <= 0) return false;
    if (depth >= 0 && depth < mCurDepth)
        for (int32_t row = depth; row < kNumDepths - 1; ++row)
            for (uint32_t c = 0; c < kNumControllers; ++c) mActiveController[row][c] = mActiveController[row + 1][c];
    mPopInputDelay = kPopSilence;
    --mCurDepth;
    return true;
}

void OvoInputIntegration::SetCallbackFunctionName(const char* name) {
    zt::core::stdc::Snprintf(mCallbackFunctionName, sizeof mCallbackFunctionName, "%s", name ? name : "");
}

bool OvoInputIntegration::IsActive(int32_t depth, int32_t controller) const {
    return depth >= 0 && depth < kNumDepths && Valid(controller) && mActiveController[depth][controller] != 0;
}

bool OvoInputIntegration::IsConnected(int32_t controller) const {
    return Valid(controller) && mControllerActiveState[controller] != 0;
}

void OvoInputIntegration::Block(bool (&blocked)[2][kNumControllers], eExclusivityGroups group, uint32_t player) {
    if (group != kGroupButtons && group != kGroupDirections) return;
    if (mExclusivityGroupsDelay[group].Type == kBlockAllControllers) {
        for (bool& b : blocked[group]) b = true;
    } else {
        blocked[group][player] = true;
    }
}

void OvoInputIntegration::Update() {
    tPlayerInput players[kNumPlayersRead];
    for (uint32_t p = 0; p < kNumPlayersRead; ++p) {
        const Input::InputVYK* input = VYKApp ? VYKApp->GetSimInput(int32_t(p)) : nullptr;
        if (!input) continue;
        tPlayerInput& in = players[p];
        in.connected = input->IsActive();
        in.buttonsUpdated = input->mIsOvoButtonUpdated != 0;
        in.pointerUpdated = input->mIsDPDPositionUpdated != 0;
        for (uint32_t e = 0; e < kNumMappings; ++e) in.actions[e] = input->State(mPlatformButtonMap[e].inputState);
        in.remoteValid = input->getOvoRemoteValidValue();
        in.remoteX = input->getOvoRemoteXValue();
        in.remoteY = input->getOvoRemoteYValue();
        in.roll = input->getOvoRollValue();
        in.next = input->getOvoNextValue();
        in.nextReleased = input->getOvoNextReleasedValue();
    }
    Process(players, Render::GfxMan && Render::GfxMan->IsWideScreen());
}

void OvoInputIntegration::Process(const tPlayerInput (&players)[kNumPlayersRead], bool widescreen) {
    // 1-2. Inputs issued in the last updates age and hold their groups back until their delay.
    bool blocked[2][kNumControllers] = {};
    for (uint32_t e = 0; e < kNumMappings; ++e) {
        const eExclusivityGroups group = mPlatformButtonMap[e].exclusiveGroup;
        for (uint32_t c = 0; c < kNumControllers; ++c) {
            int32_t& counter = mUpdatesSinceIssue[e][c];
            if (counter == 0) continue;
            ++counter;
            if (group == kGroupNone) {
                counter = 0;  // nothing to hold back
                continue;
            }
            Block(blocked, group, c);
            if (counter > mExclusivityGroupsDelay[group].Delay) counter = 0;
        }
    }
    // 3. After a pop the UI hears nothing for a while.
    if (mPopInputDelay >= 0) {
        --mPopInputDelay;
        return;
    }
    mPopInputDelay = -1;
    for (uint32_t p = 0; p < kNumPlayersRead; ++p) {
        const tPlayerInput& in = players[p];
        // a. A controller's connection changed: the scripts are told.
        if (uint8_t(in.connected) != mControllerActiveState[p]) {
            mControllerActiveState[p] = in.connected ? 1 : 0;
            if (mCallbackFunctionName[0] && sSink.callFunction) sSink.callFunction(mCallbackFunctionName);
        }
        // b.
        if (!mActiveController[mCurDepth][p] || !in.connected) continue;
        // c. The actions, the first of a group in table order winning.
        if (in.buttonsUpdated) {
            for (uint32_t e = 0; e < kNumMappings; ++e) {
                if (!in.actions[e]) continue;
                const tOvoInputMap& entry = mPlatformButtonMap[e];
                const bool grouped = entry.exclusiveGroup != kGroupNone;
                if (mEnforceMutualExclusiveParam && grouped && blocked[entry.exclusiveGroup][p]) continue;
                if (grouped) Block(blocked, entry.exclusiveGroup, p);
                mUpdatesSinceIssue[e][p] = 1;
                if (sSink.addToInputQueue) sSink.addToInputQueue(entry.ovoButton, entry.ovoState, p + kOvoInputController_Gamepad0);
            }
        }
        // d. The pointer.
        if (in.remoteValid > 0.0f) {
            mRoll[p] = in.roll;
            const int32_t width = widescreen ? 854 : 640;
            mDPDPosX[p] = ToPosition(in.remoteX, width);
            mDPDPosY[p] = ToPosition(in.remoteY, kPointerHeight);
            if (in.pointerUpdated) {
                mLastDPDPosX[p] = widescreen ? mDPDPosX[p] - kStageOffsetX : mDPDPosX[p];
                mLastDPDPosY[p] = mDPDPosY[p];
                if (sSink.setDPDPosition) sSink.setDPDPosition(mLastDPDPosX[p], mLastDPDPosY[p], uint8_t(p));
            }
        } else if (in.pointerUpdated && sSink.setDPDPosition) {
            sSink.setDPDPosition(mLastDPDPosX[p], mLastDPDPosY[p], uint8_t(p));
        }
        // e. The pointer's button.
        if (in.buttonsUpdated && sSink.addToInputQueue) {
            if (in.next != 0.0f) sSink.addToInputQueue(kOvoInputType_MouseButton0, kPressed, p + kOvoInputController_DPD0);
            if (in.nextReleased != 0.0f)
                sSink.addToInputQueue(kOvoInputType_MouseButton0, kReleased, p + kOvoInputController_DPD0);
        }
    }
}

}  // namespace Vyk::FE
