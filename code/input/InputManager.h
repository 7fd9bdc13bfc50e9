#pragma once
// The input manager, as far as the application uses it: it owns the controller channels'
// connection state and the device filter, and caches input for its two consumers. Polling here
// only probes the channels; it takes no reports from the Remote library, so that the boot
// screen's own reads still see every press. The samples themselves come with the controller
// subsystem: until then a cached sample carries no values, and each group keeps only whether a
// sample was cached since its consumer last took one.
//
// The timer thread polls and caches; the main thread takes samples and flushes.

#include <atomic>
#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "code/input/GestureRecognizer.h"
#include "input/InputVYK.h"
#include "platform/pad/KPAD.h"
#include "scaffold/Accelerometer.h"
#include "scaffold/InputDevices.h"

namespace Vyk::Input {

// The two input groups are the device layer's: the simulation's samples and the presentation's.
using eInputGroup = eINPUT_GROUP;
inline constexpr int32_t kNUM_INPUT_GROUPS = kINPUT_NUM_GROUPS;

class InputManager {
public:
    static constexpr int32_t kNumChannels = 4;
    static constexpr int32_t kNumPlayers = 4;

    void Init();
    void LockControllerAndDeviceFilter(uint32_t controller, uint32_t device, uint32_t mask);
    void PollHardwareForInput();  // probes every channel

    void CacheInput(int32_t group);  // caches one sample for the group
    void FlushCache(int32_t group);  // drops the group's cached sample
    bool LastInput(int32_t group);   // true when a sample was cached since the last call; takes it
    bool NextInput(int32_t group);   // true while a cached sample waits, without taking it
    void UpdateFromInput();          // applies the cached input to the input records
    // The player's record of the group; null for a player or group out of range.
    InputVYK* GetInputRecord(int32_t group, int32_t player);
    uint32_t GetCachedCount(int32_t group) const;  // samples cached so far

    // Copies the controller's buffered accelerometer samples into `out`, at most its mSize, and
    // sets its mUsed; 0 for a controller out of range.
    uint32_t GetAccelerometerBuffer(int32_t controller, AccelerometerBuffer* out) const;
    // What the controller layer will buffer from the Remote's reports (at most 16 kept).
    void SetAccelerometerSamples(int32_t controller, const AccelerometerElement* samples, uint32_t count);
    void UpdateRumble();
    // The controller's last status from the Remote library (its roll in `horizon`); null for a
    // channel out of range. The controller subsystem fills it; until then SetKPADStatusForPad does.
    const KPADStatus* GetKPADStatusForPad(int32_t channel) const {
        return channel >= 0 && channel < kNumChannels ? &mKPADStatus[channel] : nullptr;
    }
    void SetKPADStatusForPad(int32_t channel, const KPADStatus& status) {
        if (channel >= 0 && channel < kNumChannels) mKPADStatus[channel] = status;
    }
    void StopAllPhysicalRumble();
    void StopAllLogicalRumble();
    GestureRecognizer* GetGestureRecognizer() { return &mGestureRecognizer; }
    bool AreControlsTaken() const { return mControlsTaken; }  // the movable-objects input has them
    void SetControlsTaken(bool taken) { mControlsTaken = taken; }

    // The Balance Board's calibration as the board's set-up screens leave it, and what the
    // simulation reports back for the board's HUD. The calibration itself comes with the
    // controller subsystem; until then it is whatever SetBalanceBoardCalibration was given.
    float GetBalanceBoardDeadzoneX() const { return mBoardDeadzoneX; }  // negative: regular stance
    float GetBalanceBoardDeadzoneY() const { return mBoardDeadzoneY; }
    float GetBalanceBoardCalibrationWeight() const { return mBoardCalibrationWeight; }
    bool IsBalanceBoardUnderLoad() const { return mBoardUnderLoad; }
    bool IsBalanceBoardCentrePointCalibrated() const { return mBoardCentreCalibrated; }
    void SetBalanceBoardCalibration(float deadzoneX, float deadzoneY, float weight, bool centreCalibrated);
    void SetBalanceBoardUnderLoad(bool loaded) { mBoardUnderLoad = loaded; }
    void SetTrickSetName(const char* name) { mTrickSetName = name; }
    const char* GetTrickSetName() const { return mTrickSetName; }
    void SetBalanceBoardX(float x) { mBoardX = x; }
    void SetBalanceBoardXConditioned(float x) { mBoardXConditioned = x; }
    void SetBalanceBoardY(float y) { mBoardY = y; }
    float GetBalanceBoardX() const { return mBoardX; }
    float GetBalanceBoardXConditioned() const { return mBoardXConditioned; }
    float GetBalanceBoardY() const { return mBoardY; }
    static inline bool mUserStanceIsGoofy = false;

    bool IsInitialised() const { return mInitialised; }
    uint32_t GetFilterMask() const { return mFilterMask; }
    bool IsConnected(int32_t channel) const { return channel >= 0 && channel < kNumChannels && mConnected[channel]; }
    uint32_t GetDeviceType(int32_t channel) const { return channel >= 0 && channel < kNumChannels ? mDeviceType[channel].load() : 253; }
    uint32_t GetPollCount() const { return mPolls; }
    uint32_t GetUpdateCount() const { return mUpdates; }

private:
    static bool ValidGroup(int32_t group) { return group >= 0 && group < kNUM_INPUT_GROUPS; }

    bool mInitialised = false;
    uint32_t mFilterController = 0, mFilterDevice = 0, mFilterMask = 0;
    std::atomic<bool> mConnected[kNumChannels] = {};                 // written by the poll
    std::atomic<uint32_t> mDeviceType[kNumChannels] = {253, 253, 253, 253};
    std::atomic<uint32_t> mPolls{0};
    std::atomic<bool> mNewSample[kNUM_INPUT_GROUPS] = {};             // timer thread sets, consumer takes
    std::atomic<uint32_t> mCached[kNUM_INPUT_GROUPS] = {};
    uint32_t mUpdates = 0;                                            // main thread
    InputVYK mRecords[kNUM_INPUT_GROUPS][kNumPlayers];
    AccelerometerElement mAccel[kNumChannels][kAccelerometerSamples] = {};
    uint32_t mAccelCount[kNumChannels] = {};
    GestureRecognizer mGestureRecognizer;
    KPADStatus mKPADStatus[kNumChannels] = {};
    bool mControlsTaken = false;
    float mBoardDeadzoneX = 0.0f, mBoardDeadzoneY = 0.0f, mBoardCalibrationWeight = 0.0f;
    bool mBoardUnderLoad = false, mBoardCentreCalibrated = false;
    const char* mTrickSetName = nullptr;
    float mBoardX = 0.0f, mBoardXConditioned = 0.0f, mBoardY = 0.0f;
};

}  // namespace Vyk::Input

template <> const char* dizov::SingletonHolder<Vyk::Input::InputManager>::sName;
