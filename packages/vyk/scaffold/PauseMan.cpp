#include "scaffold/PauseMan.h"

#include "platform/os/OSReport.h"

template <> const char* dizov::SingletonHolder<Vyk::PauseMan>::sName = "Vyk::ThePauseMan";

namespace Vyk {

namespace {

constexpr uint32_t kUnnamedBits = 0xFFFFF000u;

// Holds the spin lock for one operation; nothing calls out while it is held.
class SpinSection {
public:
    explicit SpinSection(Qe::Thread::SpinLock& lock) : mLock(lock) { mLock.Lock(); }
    ~SpinSection() { mLock.Unlock(); }
    SpinSection(const SpinSection&) = delete;
    SpinSection& operator=(const SpinSection&) = delete;

private:
    Qe::Thread::SpinLock& mLock;
};

}  // namespace

const std::array<uint32_t, kPAUSE_STATE_NUM> kFlagsTable = {
    0x00000000u,                  // INIT
    kUnnamedBits | 0x335,         // CAC_FLOW
    kUnnamedBits | 0x325,         // MENUSYS
    kUnnamedBits | 0x335,         // FRONTEND
    kUnnamedBits | 0x32C,         // WORLDPREPARE
    kUnnamedBits | 0x321,         // CHALLENGE
    kUnnamedBits | 0x121,         // CHALLENGE_CONTEST
    kUnnamedBits | 0x325,         // MANUALCAM
    kUnnamedBits | 0x221,         // REPLAY
    kUnnamedBits | 0x325,         // SHOTEDIT
    kUnnamedBits | 0x325,         // SINGLESTEP
    kUnnamedBits | 0x335,         // FOCUSSTALLED
    kUnnamedBits | 0x231,         // NIS_EDITOR
    kUnnamedBits | 0x131,         // NIS
    kUnnamedBits | 0x331,         // ONLINE
    kUnnamedBits | 0x335,         // CAREER_INTRO
    kUnnamedBits | 0x335,         // GAMELOAD
    kUnnamedBits | 0x335,         // GAMEUNLOAD
    kUnnamedBits | 0xF25,         // CONTROLLERPULLED
    kUnnamedBits | 0x325,         // PROGRESSION_FLOW
    kUnnamedBits | 0x33D,         // SYSTEM_INTERUPT
    0x00000000u,                  // TRANSITIONMANAGER
    kUnnamedBits | 0x335,         // QUICKLOAD
    kUnnamedBits | 0x335,         // REPLAYLOAD
    kUnnamedBits | 0xF7F,         // MOVIEPLAYER
    kUnnamedBits | 0x315,         // MOVABLEOBJECT
    kUnnamedBits | 0x33D,         // BALANCEBOARD
    0xFFFFFFFFu,                  // EXCEPTION
};

PauseMan::PauseMan() { Push(kPAUSE_STATE_INIT); }

void PauseMan::AddMenuPauseState() {
    Push(kPAUSE_STATE_MENUSYS);
    OSReport("PauseMan: the debug menus' pause state added (stack depth %u)\n", GetStackDepth());
}

void PauseMan::RemoveMenuPauseState() {
    Pull(kPAUSE_STATE_MENUSYS);
    OSReport("PauseMan: the debug menus' pause state removed (stack depth %u)\n", GetStackDepth());
}

void PauseMan::Push(ePauseState state) {
    SpinSection section(mMutex);
    if (state < 0 || state >= kPAUSE_STATE_NUM || mStackSize == kMaxStackDepth) return;
    mStack[mStackSize++] = state;
    mFlags = kFlagsTable[state];
}

void PauseMan::Pull(ePauseState state) {
    SpinSection section(mMutex);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mStackSize; ++i)
        if (mStack[i] != state) mStack[kept++] = mStack[i];
    mStackSize = kept;
    RecomputeFlagsLocked();
}

void PauseMan::Clear() {
    {
        SpinSection section(mMutex);
        mStackSize = 0;
        RecomputeFlagsLocked();
    }
    Push(kPAUSE_STATE_INIT);
}

bool PauseMan::IsPaused(ePauseFlag flag) {
    SpinSection section(mMutex);
    return (uint32_t(flag) & mMask & mFlags) != 0;
}

uint32_t PauseMan::GetStackDepth() {
    SpinSection section(mMutex);
    return mStackSize;
}

uint32_t PauseMan::GetFlags() {
    SpinSection section(mMutex);
    return mFlags;
}

void PauseMan::RecomputeFlagsLocked() { mFlags = mStackSize ? kFlagsTable[mStack[mStackSize - 1]] : 0; }

}  // namespace Vyk
