#include "code/input/InputManager.h"

#include "scaffold/CallTrace.h"

#include "platform/pad/WPAD.h"

template <> const char* dizov::SingletonHolder<Vyk::Input::InputManager>::sName = "Vyk::Input::TheInputManager";

namespace Vyk::Input {

void InputManager::Init() {
    for (int32_t chan = 0; chan < kNumChannels; ++chan) {
        mConnected[chan] = false;
        mDeviceType[chan] = WPAD_DEV_NOT_FOUND;
    }
    mInitialised = true;
}

void InputManager::LockControllerAndDeviceFilter(uint32_t controller, uint32_t device, uint32_t mask) {
    mFilterController = controller;
    mFilterDevice = device;
    mFilterMask = mask;
}

void InputManager::PollHardwareForInput() {
    ++mPolls;
    for (int32_t chan = 0; chan < kNumChannels; ++chan) {
        uint32_t type = WPAD_DEV_NOT_FOUND;
        mConnected[chan] = WPADProbe(chan, &type) == WPAD_ERR_NONE;
        mDeviceType[chan] = mConnected[chan] ? type : WPAD_DEV_NOT_FOUND;
    }
}

void InputManager::CacheInput(int32_t group) {
    if (!ValidGroup(group)) return;
    ++mCached[group];
    mNewSample[group] = true;
}

void InputManager::FlushCache(int32_t group) {
    if (ValidGroup(group)) mNewSample[group] = false;
}

bool InputManager::LastInput(int32_t group) { return ValidGroup(group) && mNewSample[group].exchange(false); }
bool InputManager::NextInput(int32_t group) { return ValidGroup(group) && mNewSample[group].load(); }
void InputManager::UpdateFromInput() { ++mUpdates; }

uint32_t InputManager::GetAccelerometerBuffer(int32_t controller, AccelerometerBuffer* out) const {
    if (!out) return 0;
    out->mUsed = 0;
    if (controller < 0 || controller >= kNumChannels || !out->mBuffer) return 0;
    uint32_t count = mAccelCount[controller] < out->mSize ? mAccelCount[controller] : out->mSize;
    for (uint32_t i = 0; i < count; ++i) out->mBuffer[i] = mAccel[controller][i];
    out->mUsed = count;
    return count;
}

void InputManager::SetAccelerometerSamples(int32_t controller, const AccelerometerElement* samples, uint32_t count) {
    if (controller < 0 || controller >= kNumChannels) return;
    if (!samples) count = 0;
    if (count > uint32_t(kAccelerometerSamples)) count = kAccelerometerSamples;
    for (uint32_t i = 0; i < count; ++i) mAccel[controller][i] = samples[i];
    mAccelCount[controller] = count;
}

void InputManager::UpdateRumble() { CallTrace("InputManager::UpdateRumble"); }
void InputManager::StopAllPhysicalRumble() { CallTrace("InputManager::StopAllPhysicalRumble"); }
void InputManager::StopAllLogicalRumble() { CallTrace("InputManager::StopAllLogicalRumble"); }

void InputManager::SetBalanceBoardCalibration(float deadzoneX, float deadzoneY, float weight, bool centreCalibrated) {
    mBoardDeadzoneX = deadzoneX;
    mBoardDeadzoneY = deadzoneY;
    mBoardCalibrationWeight = weight;
    mBoardCentreCalibrated = centreCalibrated;
}

InputVYK* InputManager::GetInputRecord(int32_t group, int32_t player) {
    if (!ValidGroup(group) || player < 0 || player >= kNumPlayers) return nullptr;
    return &mRecords[group][player];
}

uint32_t InputManager::GetCachedCount(int32_t group) const { return ValidGroup(group) ? mCached[group].load() : 0; }

}  // namespace Vyk::Input
