#include <algorithm>
#include <cstring>

#include "platform/os/OSInterrupts.h"
#include "platform/os/OSTime.h"
#include "scaffold/AppMan.h"
#include "scaffold/InputDevices.h"

namespace Vyk::Input {

namespace {

constexpr int32_t kBatteryTicks = 501;
constexpr uint32_t kConnectDebounceMs = 500;
constexpr uint32_t kBoardDebounceMs = 1600;
constexpr int kBalanceBoardChannel = 3;

// The manager whose status requests are answered; the library's callback carries no context.
std::atomic<cInputDeviceMgr*> gStatusTarget{nullptr};

void ControllerStatusCallback(int32_t channel, int32_t result) {
    if (cInputDeviceMgr* mgr = gStatusTarget.load(std::memory_order_acquire))
        mgr->ControllerStatusCallbackInternal(channel, result);
}

int32_t CurrentUpdateTick() { return AppMan::sTheAppMan ? AppMan::sTheAppMan->GetModuleUpdateTick() : 0; }
uint32_t NowMs() { return uint32_t(OSTicksToMilliseconds(OSGetTime())); }
bool ValidPlayer(int player) { return player >= 0 && player < kMaxPads; }
bool IsRemoteType(uint32_t t) {
    return t == WPAD_DEV_CORE || t == WPAD_DEV_FREESTYLE || t == WPAD_DEV_CLASSIC || t == WPAD_DEV_FUTURE ||
           t == WPAD_DEV_NOT_SUPPORTED;
}

class Locked {
public:
    explicit Locked(Qe::Thread::Mutex& m) : mM(m) { mM.Lock(); }
    ~Locked() { mM.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Qe::Thread::Mutex& mM;
};

}  // namespace

// ---- cInputDeviceMgr ----

void cInputDeviceMgr::ClearSlot(UNPLUG_STATUS& s) {
    std::memset(&s, 0, sizeof s);
    s.ControllerChannel = -1;
    s.controllerInfo.battery = 4;
    s.connectionDeviceTypeFilter = DT_FILTER_DEV_ALL;
}

void cInputDeviceMgr::ResetUnplugged(UNPLUG_STATUS& s) {
    s.wasBatteryLow = 0;
    s.controllerInfo.battery = 5;
    s.isPlugged = s.hasNunchuk = s.hasClassic = s.hasBalanceBoard = s.debouncingHasBegun = 0;
    s.connectionTime = 0;
}

void cInputDeviceMgr::ClearPlayer3Battery() {
    mUnplugStatus[3].wasBatteryLow = 0;
    mUnplugStatus[3].controllerInfo.battery = 5;
}

cInputDeviceMgr::cInputDeviceMgr() {
    for (UNPLUG_STATUS& s : mUnplugStatus) ClearSlot(s);
    mLastStatusRequest = CurrentUpdateTick() - 500;
    for (int c = 0; c < kMaxPads; ++c) KPADDisableDPD(c);
    gStatusTarget.store(this, std::memory_order_release);
}

cInputDeviceMgr::~cInputDeviceMgr() {
    cInputDeviceMgr* self = this;
    gStatusTarget.compare_exchange_strong(self, nullptr);
    Purge();
}

void cInputDeviceMgr::Init() {
    Purge();
    mNumPadDevices = cPadDevice::Construct(mPadDevices, kMaxPads);
    ClearCaches();
}

void cInputDeviceMgr::InitWithDevices(cPadDevice* const* devices, int count) {
    Purge();
    mNumPadDevices = std::clamp(count, 0, kMaxPads);
    for (int i = 0; i < mNumPadDevices; ++i) mPadDevices[i] = devices[i];
    ClearCaches();
}

void cInputDeviceMgr::ClearCaches() {
    for (auto& half : mActive) std::fill(std::begin(half), std::end(half), false);
    for (auto& half : mInputCache)
        for (CacheLine& line : half) line = CacheLine{};
    mActiveIndex.store(0, std::memory_order_release);
}

void cInputDeviceMgr::Purge() {
    for (cPadDevice*& d : mPadDevices) {
        delete d;
        d = nullptr;
    }
    mNumPadDevices = 0;
}

int cInputDeviceMgr::ActiveIndex() const {
    const bool level = OSDisableInterrupts();
    const int index = mActiveIndex.load(std::memory_order_acquire);
    OSRestoreInterrupts(level);
    return index;
}

uint8_t cInputDeviceMgr::DeviceTypeForPadLocked(int pad) const {
    const UNPLUG_STATUS& s = mUnplugStatus[pad];
    if (!s.isLocked || !s.isPlugged)
        return uint8_t(pad == kBalanceBoardChannel && mUnplugStatus[0].hasBalanceBoard ? WPAD_DEV_BALANCE_CHECKER
                                                                                : WPAD_DEV_NOT_FOUND);
    if (s.hasNunchuk) return uint8_t(WPAD_DEV_FREESTYLE);
    if (s.hasClassic) return uint8_t(WPAD_DEV_CLASSIC);
    return uint8_t(WPAD_DEV_CORE);
}

void cInputDeviceMgr::PollHardwareForInput(bool enabled) {
    const int inactive = 1 - mActiveIndex.load(std::memory_order_acquire);
    uint8_t types[kMaxPads];
    {
        Locked lock(mMutex);
        for (int j = 0; j < kMaxPads; ++j) types[j] = DeviceTypeForPadLocked(j);
    }
    const int pads = std::min(mNumPadDevices, kMaxPads);
    for (int j = 0; j < pads; ++j) {
        CacheLine& line = mInputCache[inactive][j];
        line.DevType = types[j];
        mPadDevices[j]->UpdateActuators();
        if (enabled) {
            line.NumButtons = mPadDevices[j]->SampleButtons(line.Buttons, kMaxButtons, types[j]);
            mActive[inactive][j] = line.NumButtons != 0;
        } else {
            line.NumButtons = 0;
            mActive[inactive][j] = false;
        }
    }
    const bool level = OSDisableInterrupts();
    mActiveIndex.store(inactive, std::memory_order_release);
    OSRestoreInterrupts(level);
}

void cInputDeviceMgr::LockControllerAndDeviceFilter(int player, int channel, uint32_t filter) {
    // Both come from data (a UI movie can lock controllers): ignore what names no slot or channel.
    if (!ValidPlayer(player) || channel < -1 || channel >= kMaxPads) return;
    Locked lock(mMutex);
    mbHasLockedAController = true;
    UNPLUG_STATUS& s = mUnplugStatus[player];
    if (!s.isPlugged) {
        ResetUnplugged(s);
        s.hasBalanceBoard = 0;
    }
    s.connectionDeviceTypeFilter = filter;
    if (channel >= 0) {
        s.isLocked = 1;
        s.ControllerChannel = channel;
    } else {
        s.isLocked = 0;
        s.ControllerChannel = -1;
    }
}

void cInputDeviceMgr::UnlockControllerForPlayer(int player) {
    if (!ValidPlayer(player)) return;
    Locked lock(mMutex);
    ClearSlot(mUnplugStatus[player]);
}

void cInputDeviceMgr::UnlockAllControllers() {
    Locked lock(mMutex);
    for (UNPLUG_STATUS& s : mUnplugStatus) ClearSlot(s);
}

int cInputDeviceMgr::GetControllerChannelForPlayer(int player) {
    if (!ValidPlayer(player)) return -1;
    Locked lock(mMutex);
    return mUnplugStatus[player].isLocked ? mUnplugStatus[player].ControllerChannel : -1;
}

bool cInputDeviceMgr::IsControllerUnpluggedForPlayer(int player) {
    if (mDisabled.load(std::memory_order_acquire) || !ValidPlayer(player)) return false;
    Locked lock(mMutex);
    const UNPLUG_STATUS& s = mUnplugStatus[player];
    return !s.isLocked || !s.isPlugged;
}

bool cInputDeviceMgr::IsPluggedForPlayer(int player) {
    if (!ValidPlayer(player)) return false;
    Locked lock(mMutex);
    return mUnplugStatus[player].isPlugged;
}

bool cInputDeviceMgr::HasBalanceBoard(int player) {
    if (!ValidPlayer(player)) return false;
    Locked lock(mMutex);
    return mUnplugStatus[player].hasBalanceBoard;
}

int cInputDeviceMgr::GetUnpluggedControllerID() {
    if (mDisabled.load(std::memory_order_acquire)) return -1;
    Locked lock(mMutex);
    for (const UNPLUG_STATUS& s : mUnplugStatus)
        if (s.ControllerChannel >= 0 && !s.isPlugged) return s.ControllerChannel;
    return -1;
}

void cInputDeviceMgr::UnplugBalanceBoard() {
    WPADDisconnect(kBalanceBoardChannel);
    Locked lock(mMutex);
    for (UNPLUG_STATUS& s : mUnplugStatus) {
        s.hasBalanceBoard = 0;
        s.balanceBoardConnectionTime = 0;
        s.balanceBoardDebouncingHasBegun = 0;
    }
}

void cInputDeviceMgr::SetDPDStateForController(int channel, bool on) {
    if (channel < 0 || channel >= kMaxPads || mDPDState[channel] == on) return;
    if (on)
        KPADEnableDPD(channel);
    else
        KPADDisableDPD(channel);
    mDPDState[channel] = on;
}

void cInputDeviceMgr::CheckControllerConnectionState() {
    if (mDisabled.load(std::memory_order_acquire)) return;
    Locked lock(mMutex);
    const uint32_t now = NowMs();
    for (UNPLUG_STATUS& s : mUnplugStatus) {
        if (s.ControllerChannel < 0) continue;
        if (!s.isLocked) {
            ClearPlayer3Battery();
            s.isPlugged = s.hasNunchuk = s.hasClassic = s.hasBalanceBoard = s.debouncingHasBegun = 0;
            s.connectionTime = 0;
            continue;
        }
        uint32_t type = WPAD_DEV_NOT_FOUND;
        const int32_t result = WPADProbe(s.ControllerChannel, &type);
        if (result == WPAD_ERR_TRANSFER || result == WPAD_ERR_NO_CONTROLLER) {
            ResetUnplugged(s);
        } else if (result == WPAD_ERR_NONE) {
            if (!s.isPlugged) {
                if (!s.debouncingHasBegun) {
                    s.debouncingHasBegun = 1;
                    s.connectionTime = now;
                    continue;
                }
                if (now - s.connectionTime < kConnectDebounceMs) continue;
            }
            if (type == WPAD_DEV_CORE || type == WPAD_DEV_FUTURE || type == WPAD_DEV_UNKNOWN) {
                s.isPlugged = 1;
                s.hasNunchuk = s.hasClassic = 0;
            } else if (type == WPAD_DEV_FREESTYLE) {
                s.isPlugged = s.hasNunchuk = 1;
                s.hasClassic = 0;
            } else if (type == WPAD_DEV_CLASSIC) {
                s.isPlugged = s.hasClassic = 1;
                s.hasNunchuk = 0;
            } else {
                ResetUnplugged(s);
                continue;
            }
        }
        if (!(s.connectionDeviceTypeFilter & DT_FILTER_DEV_BALANCE_CHECKER)) continue;
        uint32_t boardType = WPAD_DEV_NOT_FOUND;
        if (WPADProbe(kBalanceBoardChannel, &boardType) == WPAD_ERR_NONE && boardType == WPAD_DEV_BALANCE_CHECKER) {
            if (!s.hasBalanceBoard) {
                if (!s.balanceBoardDebouncingHasBegun) {
                    s.balanceBoardDebouncingHasBegun = 1;
                    s.balanceBoardConnectionTime = now;
                } else if (now - s.balanceBoardConnectionTime >= kBoardDebounceMs) {
                    s.hasBalanceBoard = 1;
                }
            }
        } else {
            s.hasBalanceBoard = s.balanceBoardDebouncingHasBegun = 0;
            s.balanceBoardConnectionTime = 0;
        }
        if (!s.hasBalanceBoard) ClearPlayer3Battery();
    }
}

void cInputDeviceMgr::UnplugUnlockedAndInvalidControllers() {
    Locked lock(mMutex);
    if (!mbHasLockedAController) return;
    bool keep[kMaxPads] = {};
    bool boardProbed = false;
    for (UNPLUG_STATUS& s : mUnplugStatus) {
        if (!s.isLocked || s.ControllerChannel < 0) continue;
        if ((s.connectionDeviceTypeFilter & DT_FILTER_DEV_BALANCE_CHECKER) && !boardProbed) {
            uint32_t type = WPAD_DEV_NOT_FOUND;
            const int32_t r = WPADProbe(kBalanceBoardChannel, &type);
            if (r == WPAD_ERR_NO_CONTROLLER || !IsRemoteType(type)) keep[kBalanceBoardChannel] = true;
            boardProbed = true;
        }
        const int ch = s.ControllerChannel;
        uint32_t type = WPAD_DEV_NOT_FOUND;
        if (WPADProbe(ch, &type) != WPAD_ERR_NO_CONTROLLER) {
            if (type == WPAD_DEV_BALANCE_CHECKER && boardProbed) continue;
            if (!(FilterBitForDeviceType(type) & s.connectionDeviceTypeFilter)) {
                WPADDisconnect(ch);
                ResetUnplugged(s);
                continue;
            }
        }
        if (!(ch == kBalanceBoardChannel && keep[kBalanceBoardChannel])) keep[ch] = true;
    }
    for (int c = 0; c < kMaxPads; ++c) {
        if (keep[c]) continue;
        WPADDisconnect(c);
        ResetUnplugged(mUnplugStatus[c]);
    }
}

void cInputDeviceMgr::CheckBatteryLevel() {
    const int32_t tick = CurrentUpdateTick();
    Locked lock(mMutex);
    if (tick - mLastStatusRequest < kBatteryTicks) return;
    for (int i = 0; i < kMaxPads; ++i) {
        UNPLUG_STATUS& s = mUnplugStatus[i];
        const bool asked = (s.isLocked && s.isPlugged) || (i == kBalanceBoardChannel && !s.isLocked && mUnplugStatus[0].hasBalanceBoard);
        if (!asked) continue;
        // A locked slot asks its own channel: a player need not sit on the channel of its number.
        const int ch = s.ControllerChannel >= 0 ? s.ControllerChannel : i;
        mLastStatusRequest = WPADGetInfoAsync(ch, &s.controllerInfo, ControllerStatusCallback) == WPAD_ERR_NONE ? tick : 0;
    }
}

void cInputDeviceMgr::ControllerStatusCallbackInternal(int32_t, int32_t result) {
    mLastStatusUpdate.store(result == WPAD_ERR_NONE ? CurrentUpdateTick() : 0, std::memory_order_release);
}

bool cInputDeviceMgr::IsBatteryLowForPlayer(int player) {
    if (!ValidPlayer(player)) return false;
    Locked lock(mMutex);
    UNPLUG_STATUS& s = mUnplugStatus[player];
    bool board = false;
    for (const UNPLUG_STATUS& o : mUnplugStatus) board = board || o.hasBalanceBoard;
    if (!s.isPlugged && !(player == kBalanceBoardChannel && board)) {
        s.controllerInfo.battery = 5;
        s.wasBatteryLow = 0;
        return false;
    }
    const uint8_t level = s.controllerInfo.battery;
    if (!s.wasBatteryLow) {
        if (level < 2) s.wasBatteryLow = 1;
        return s.wasBatteryLow;
    }
    if (level >= 3) s.wasBatteryLow = 0;
    return s.wasBatteryLow;
}

// ---- cPadCache ----

void cPadCache::Init() {
    mCacheWritePos.store(1, std::memory_order_release);
    mCacheReadPos.store(0, std::memory_order_release);
    mNumPadDevices = std::min(mMgr->NumPadDevices(), kMaxPads);
}

void cPadCache::CacheInput(uint32_t stamp) {
    const int half = mMgr->ActiveIndex();
    const int write = mCacheWritePos.load(std::memory_order_relaxed);
    for (int j = 0; j < mNumPadDevices; ++j) mInputCache[write][j] = mMgr->Line(half, j);
    mStamps[write] = stamp;
    // The ring never runs onto the row being read: when the reader lags three rows behind, the
    // newest row is written again instead.
    const int next = (write + 1) % 4;
    if (next != mCacheReadPos.load(std::memory_order_acquire)) mCacheWritePos.store(next, std::memory_order_release);
}

void cPadCache::Flush() {
    mCacheReadPos.store((mCacheWritePos.load(std::memory_order_acquire) + 3) % 4, std::memory_order_release);
}

bool cPadCache::NextInput() {
    const int next = (mCacheReadPos.load(std::memory_order_relaxed) + 1) % 4;
    if (next == mCacheWritePos.load(std::memory_order_acquire)) return false;
    mCacheReadPos.store(next, std::memory_order_release);
    return true;
}

uint32_t cPadCache::CurrentStamp() const { return mStamps[mCacheReadPos.load(std::memory_order_relaxed)]; }

const CacheLine* cPadCache::CurrentRow(int pad) const {
    if (pad < 0 || pad >= mNumPadDevices) return nullptr;
    return &mInputCache[mCacheReadPos.load(std::memory_order_relaxed)][pad];
}

int cPadCache::GetDeviceType(int pad) const {
    const CacheLine* row = CurrentRow(pad);
    return row ? row->DevType : int(WPAD_DEV_NOT_FOUND);
}

int cPadCache::NumButtons(int pad) const {
    const CacheLine* row = CurrentRow(pad);
    return row ? row->NumButtons : 0;
}

const float* cPadCache::Buttons(int pad) const {
    const CacheLine* row = CurrentRow(pad);
    return row ? row->Buttons : nullptr;
}

// ---- cInputPad ----

void cInputPad::Update(const float* values, int count, uint8_t devType) {
    count = std::clamp(count, 0, kMaxButtons);
    for (int i = mNumButtons; i < count; ++i) mButtons[i] = tButton{};
    mNumButtons = count;
    mDeviceType = devType;
    for (int i = 0; i < count; ++i) {
        tButton& b = mButtons[i];
        b.Value = values[i];
        const uint8_t held = values[i] > 0.5f;
        if (b.DebounceCount <= 2) {
            b.IsPressed = b.IsReleased = 0;
            ++b.DebounceCount;
        } else if (held == b.IsHeld) {
            b.IsPressed = b.IsReleased = 0;
        } else {
            b.IsHeld = held;
            b.IsPressed = held;
            b.IsReleased = !held;
            b.DebounceCount = 0;
        }
        if (b.IsHeld) {
            if (b.RepeatCount == 0) {
                b.IsRepeated = 1;
                b.RepeatCount = 24;
            } else if (--b.RepeatCount == 0) {
                b.IsRepeated = 1;
                b.RepeatCount = 12;
            } else {
                b.IsRepeated = 0;
            }
        } else {
            b.IsRepeated = 0;
            b.RepeatCount = 0;
        }
    }
}

}  // namespace Vyk::Input
