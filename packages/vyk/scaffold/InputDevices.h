#pragma once
// The controller device layer: every controller becomes a flat array of up to 77 float buttons.
// Remote channels and GameCube ports are read through the platform's controller libraries; the
// device manager samples them on the timer thread into a double buffer, each input group copies
// the complete half into its own ring (cPadCache), and cInputPad turns a row into edges, debounce
// and repeats.

#include <atomic>
#include <cstdint>

#include "platform/pad/KPAD.h"
#include "scaffold/Accelerometer.h"
#include "platform/pad/PAD.h"
#include "platform/pad/WPAD.h"
#include "thread/Mutex.h"

namespace Vyk::Input {

inline constexpr int kMaxButtons = 77;
inline constexpr int kMaxPads = 4;

enum eINPUT_GROUP : int32_t { kINPUT_SIM = 0, kINPUT_PRES = 1, kINPUT_NUM_GROUPS = 2 };


enum DeviceTypeFilter : uint32_t {
    DT_FILTER_DEV_FREESTYLE = 1,
    DT_FILTER_DEV_CORE = 2,
    DT_FILTER_DEV_CLASSIC = 4,
    DT_FILTER_DEV_FUTURE = 8,
    DT_FILTER_DEV_NOT_SUPPORTED = 16,
    DT_FILTER_DEV_BALANCE_CHECKER = 32,
    DT_FILTER_DEV_ALL = 65535,
};
uint32_t FilterBitForDeviceType(uint32_t devType);

// The rumble motor of one controller: a desired strength set by the game and an accumulator that
// turns a weak strength into single pulses of rumble.
class RumbleAccumulator {
public:
    void SetDesired(float strength) { mDesired.store(int32_t(36000.0f * strength), std::memory_order_release); }
    int32_t Desired() const { return mDesired.load(std::memory_order_acquire); }
    // One update; true when the motor's state changed (a command must be sent).
    bool Update();
    bool MotorOn() const { return mMotorOn; }
    int32_t Accumulated() const { return mAccumulator; }

private:
    std::atomic<int32_t> mDesired{0};  // written by the game, read by the timer thread
    int32_t mAccumulator = 0;
    bool mMotorOn = false;
};

class cPadDevice {
public:
    virtual ~cPadDevice();
    // Writes the buttons of `devType`'s layout (at most `max`) and returns how many there are.
    virtual int SampleButtons(float* buttons, int max, uint8_t devType) = 0;
    virtual void UpdateActuators() = 0;
    virtual int NumActuators() = 0;
    virtual void SetActuator(int index, float strength) = 0;
    virtual bool IsIntercepted() { return false; }
    virtual AccelerometerBuffer* GetAccelerometerBufferRaw() { return nullptr; }
    // The newest controller-library record; null for devices without one.
    virtual const KPADStatus* GetKPADStatus() const { return nullptr; }
    // The Balance Board's zero point is set, a zero-point calibration runs, someone stands on it.
    virtual bool BalanceBoardCalibrated() const { return false; }
    virtual bool BalanceBoardZeroPointCalibrating() const { return false; }
    virtual bool BalanceBoardHasLoad() const { return false; }

    void ResetActuators();
    void BeginPoll() {}

    // Fills `slots` with min(count, 4) Remote channels and, from 5 on, count - 4 GameCube ports.
    static int Construct(cPadDevice** slots, int count);
};

// Scales (x, y) to length 0 inside `inner`, 1 from `outer`, linear between.
void MapDeadZone_Circle(float& x, float& y, float inner, float outer);

class cNWiiPadDevice : public cPadDevice {
public:
    explicit cNWiiPadDevice(int channel);
    int SampleButtons(float* buttons, int max, uint8_t devType) override;
    void UpdateActuators() override;
    int NumActuators() override { return 1; }
    void SetActuator(int index, float strength) override;
    AccelerometerBuffer* GetAccelerometerBufferRaw() override { return &mAccelerometerBuffer; }
    bool IsActive() const;
    void SetDefaultPlayRadiusAndSensitivity();

    const KPADStatus* GetKPADStatus() const override { return &mLastInputValues; }
    bool BalanceBoardCalibrated() const override { return mBalanceBoardCalibrated; }
    bool BalanceBoardZeroPointCalibrating() const override { return mZeroPointCalibrationTimer > 0; }
    bool BalanceBoardHasLoad() const override { return mBalanceBoardHasLoad; }
    int ZeroPointSamplesLeft() const { return mZeroPointCalibrationTimer; }
    const double* ZeroPointValues() const { return mZeroPointValues; }

private:
    int SampleRemote(float* buttons, int max, const KPADStatus& status, bool nunchuk);
    int SampleBalanceBoard(float* buttons, int max);

    int mId;
    AccelerometerElement mAccelerometerStorage[kAccelerometerSamples] = {};
    AccelerometerBuffer mAccelerometerBuffer;
    int mNbValidInputBuffer = 0;
    KPADStatus mInputValues[KPAD_MAX_READ_BUFS + 1] = {};
    float mDPDPositionSamples[8][2] = {};
    int mNextDPDPositionSample = 0;
    KPADStatus mLastInputValues = {};
    int mZeroPointCalibrationTimer = 0;
    double mZeroPointValues[4] = {};
    bool mBalanceBoardHasLoad = false;
    bool mBalanceBoardCalibrated = false;
    RumbleAccumulator mRumble;
    int64_t mCalibrationStartTime = 0;
    bool mCalibrationCounterStarted = false;
};

class cNGCPadDevice : public cPadDevice {
public:
    explicit cNGCPadDevice(int port);
    int SampleButtons(float* buttons, int max, uint8_t devType) override;
    void UpdateActuators() override;
    int NumActuators() override { return 1; }
    void SetActuator(int index, float strength) override;
    bool IsActive() const;
    uint32_t RumbleMotorsSupport() const { return mRumbleMotorsSupport; }

private:
    int mId;
    uint32_t mRumbleMotorsSupport = 0;
    PADStatus mInputValues[PAD_MAX_CONTROLLERS] = {};
    uint32_t mNbTicks = 0;
    int mReconnectTicksMax = 30;
    uint32_t mReconnectTicks = 0;
    PADStatus mLastInputValues = {};
    RumbleAccumulator mRumble;
};

struct CacheLine {
    int32_t NumButtons = 0;
    float Buttons[kMaxButtons] = {};
    uint8_t DevType = uint8_t(WPAD_DEV_NOT_FOUND);
};

struct UNPLUG_STATUS {
    uint8_t isLocked, isPlugged, hasNunchuk, hasClassic, hasBalanceBoard;
    uint8_t debouncingHasBegun, balanceBoardDebouncingHasBegun;
    WPADInfo controllerInfo;
    uint8_t wasBatteryLow;
    int32_t ControllerChannel;
    uint32_t connectionDeviceTypeFilter;
    uint32_t connectionTime, balanceBoardConnectionTime;  // ms of the system clock
};

class cInputDeviceMgr {
public:
    cInputDeviceMgr();
    ~cInputDeviceMgr();
    cInputDeviceMgr(const cInputDeviceMgr&) = delete;
    cInputDeviceMgr& operator=(const cInputDeviceMgr&) = delete;

    void Init();
    // Adopts `devices` (deleted by Purge) instead of the console's controllers, for an input
    // source of the host's own.
    void InitWithDevices(cPadDevice* const* devices, int count);
    void Purge();

    // Timer-thread work; they run on whatever thread the caller gives them.
    void PollHardwareForInput(bool enabled);
    void CheckControllerConnectionState();
    void UnplugUnlockedAndInvalidControllers();
    void CheckBatteryLevel();

    void LockControllerAndDeviceFilter(int player, int channel, uint32_t filter);
    void UnlockControllerForPlayer(int player);
    void UnlockAllControllers();
    int GetControllerChannelForPlayer(int player);
    bool IsControllerUnpluggedForPlayer(int player);
    int GetUnpluggedControllerID();
    void EnableUnplugMonitoring(bool on) { mDisabled.store(!on, std::memory_order_release); }
    bool IsUnplugMonitoringOn() const { return !mDisabled.load(std::memory_order_acquire); }
    void UnplugBalanceBoard();
    void SetDPDStateForController(int channel, bool on);
    bool GetDPDStateForController(int channel) const { return channel >= 0 && channel < kMaxPads && mDPDState[channel]; }
    bool IsBatteryLowForPlayer(int player);
    bool HasBalanceBoard(int player);
    bool IsPluggedForPlayer(int player);

    void ControllerStatusCallbackInternal(int32_t channel, int32_t result);

    int NumPadDevices() const { return mNumPadDevices; }
    cPadDevice* PadDevice(int pad) const { return pad >= 0 && pad < mNumPadDevices ? mPadDevices[pad] : nullptr; }
    // The complete half, read with interrupts disabled.
    int ActiveIndex() const;
    const CacheLine& Line(int half, int pad) const { return mInputCache[half][pad]; }
    bool IsPadActive(int half, int pad) const { return mActive[half][pad]; }
    int32_t LastStatusUpdate() const { return mLastStatusUpdate.load(std::memory_order_acquire); }
    int32_t LastStatusRequest() const { return mLastStatusRequest; }

private:
    static void ClearSlot(UNPLUG_STATUS& s);
    static void ResetUnplugged(UNPLUG_STATUS& s);
    void ClearPlayer3Battery();
    void ClearCaches();
    uint8_t DeviceTypeForPadLocked(int pad) const;

    CacheLine mInputCache[2][kMaxPads];
    std::atomic<int32_t> mActiveIndex{0};
    int mNumPadDevices = 0;
    cPadDevice* mPadDevices[kMaxPads] = {};
    bool mActive[2][kMaxPads] = {};
    std::atomic<int32_t> mLastStatusUpdate{0};
    int32_t mLastStatusRequest = 0;
    std::atomic<bool> mDisabled{false};
    UNPLUG_STATUS mUnplugStatus[kMaxPads];
    bool mDPDState[kMaxPads] = {};
    bool mbHasLockedAController = false;
    mutable Qe::Thread::Mutex mMutex;
};

// One input group's ring of four rows of every pad's buttons.
class cPadCache {
public:
    explicit cPadCache(cInputDeviceMgr* mgr) : mMgr(mgr) {}
    void Init();
    void Purge() {}
    // Timer thread, after the poll. `stamp` goes with the row: the tick it was cached for.
    void CacheInput(uint32_t stamp = 0);
    void Flush();
    bool NextInput();
    uint32_t CurrentStamp() const;  // the stamp of the row being read
    int GetDeviceType(int pad) const;
    int NumButtons(int pad) const;
    const float* Buttons(int pad) const;

private:
    const CacheLine* CurrentRow(int pad) const;

    cInputDeviceMgr* mMgr;
    CacheLine mInputCache[4][kMaxPads];
    uint32_t mStamps[4] = {};
    std::atomic<int32_t> mCacheReadPos{0};
    std::atomic<int32_t> mCacheWritePos{1};
    int mNumPadDevices = 0;
};

struct tButton {
    float Value = 0;
    uint8_t IsPressed = 0, IsReleased = 0, IsHeld = 0, IsRepeated = 0;
    int32_t RepeatCount = 0;
    int32_t DebounceCount = 0;
};

class cInputPad {
public:
    virtual ~cInputPad() = default;
    void Update(const float* values, int count, uint8_t devType);
    float GetButtonValue(int i) const { return Valid(i) ? mButtons[i].Value : 0.0f; }
    bool IsButtonPressed(int i) const { return Valid(i) && mButtons[i].IsPressed; }
    bool IsButtonReleased(int i) const { return Valid(i) && mButtons[i].IsReleased; }
    bool IsButtonHeld(int i) const { return Valid(i) && mButtons[i].IsHeld; }
    bool IsButtonRepeated(int i) const { return Valid(i) && mButtons[i].IsRepeated; }
    int NumButtons() const { return mNumButtons; }
    uint8_t DeviceType() const { return mDeviceType; }

private:
    bool Valid(int i) const { return i >= 0 && i < mNumButtons; }

    int mNumButtons = 0;
    tButton mButtons[kMaxButtons];
    uint8_t mDeviceType = uint8_t(WPAD_DEV_NOT_FOUND);
};

}  // namespace Vyk::Input
