#pragma once
// Which parts of the game are paused. Whoever takes over (a menu, a cutscene, loading, a pulled
// controller, a system error) pushes a pause state and pulls it when done; the state on top of
// the stack selects the pause flags every pausable subsystem asks about. Any thread may call.

#include <array>
#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "menusys/cMenuPause.h"
#include "thread/SpinLock.h"

namespace Vyk {

enum ePauseState : int32_t {
    kPAUSE_STATE_INIT = 0,
    kPAUSE_STATE_CAC_FLOW = 1,
    kPAUSE_STATE_MENUSYS = 2,
    kPAUSE_STATE_FRONTEND = 3,
    kPAUSE_STATE_WORLDPREPARE = 4,
    kPAUSE_STATE_CHALLENGE = 5,
    kPAUSE_STATE_CHALLENGE_CONTEST = 6,
    kPAUSE_STATE_MANUALCAM = 7,
    kPAUSE_STATE_REPLAY = 8,
    kPAUSE_STATE_SHOTEDIT = 9,
    kPAUSE_STATE_SINGLESTEP = 10,
    kPAUSE_STATE_FOCUSSTALLED = 11,
    kPAUSE_STATE_NIS_EDITOR = 12,
    kPAUSE_STATE_NIS = 13,
    kPAUSE_STATE_ONLINE = 14,
    kPAUSE_STATE_CAREER_INTRO = 15,
    kPAUSE_STATE_GAMELOAD = 16,
    kPAUSE_STATE_GAMEUNLOAD = 17,
    kPAUSE_STATE_CONTROLLERPULLED = 18,
    kPAUSE_STATE_PROGRESSION_FLOW = 19,
    kPAUSE_STATE_SYSTEM_INTERUPT = 20,
    kPAUSE_STATE_TRANSITIONMANAGER = 21,
    kPAUSE_STATE_QUICKLOAD = 22,
    kPAUSE_STATE_REPLAYLOAD = 23,
    kPAUSE_STATE_MOVIEPLAYER = 24,
    kPAUSE_STATE_MOVABLEOBJECT = 25,
    kPAUSE_STATE_BALANCEBOARD = 26,
    kPAUSE_STATE_EXCEPTION = 27,
    kPAUSE_STATE_NUM = 28,
};

enum ePauseFlag : int32_t {
    kPAUSE_FLAG_NONE = 0,
    kPAUSE_FLAG_SIM = 0x1,
    kPAUSE_FLAG_OVO = 0x2,  // the UI runtime
    kPAUSE_FLAG_CHALLENGE = 0x4,
    kPAUSE_FLAG_ENCODING = 0x8,
    kPAUSE_FLAG_DATASYSRESTORE = 0x10,
    kPAUSE_FLAG_MOVABLEOBJECT = 0x20,
    kPAUSE_FLAG_GAMEASSETMANAGER = 0x40,
    kPAUSE_FLAG_AUDIO_SYSTEM = 0x80,
    kPAUSE_FLAG_AUDIO_SFX = 0x100,
    kPAUSE_FLAG_AUDIO_AMBIANCE = 0x200,
    kPAUSE_FLAG_AUDIO_MUSIC = 0x400,
    kPAUSE_FLAG_AUDIO_SPEECH = 0x800,
    kPAUSE_FLAG_ALL = -1,
};

// The pause flags of each state. Bits above 0x800 name no flag; every row but the two empty
// ones sets them all.
extern const std::array<uint32_t, kPAUSE_STATE_NUM> kFlagsTable;

class PauseMan : public cMenuPause {
public:
    static constexpr uint32_t kMaxStackDepth = 56;

    PauseMan();  // the stack holds the initial state
    ~PauseMan() override = default;
    void AddMenuPauseState() override;     // Push (kPAUSE_STATE_MENUSYS)
    void RemoveMenuPauseState() override;  // Pull (kPAUSE_STATE_MENUSYS)

    void Push(ePauseState state);  // refused when the stack is full or the state is unknown
    void Pull(ePauseState state);  // removes every occurrence; the new top's flags apply
    void Clear();                  // empty, then the initial state
    bool IsPaused(ePauseFlag flag);
    bool IsActive(ePauseFlag flag) { return !IsPaused(flag); }

    uint32_t GetStackDepth();
    uint32_t GetFlags();

private:
    void RecomputeFlagsLocked();

    Qe::Thread::SpinLock mMutex;
    std::array<ePauseState, kMaxStackDepth> mStack{};  // mMutex
    uint32_t mStackSize = 0;                           // mMutex
    uint32_t mFlags = 0;                               // mMutex: the table word of the top state
    uint32_t mMask = 0xFFFFFFFFu;                      // mMutex: ANDed into every query
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::PauseMan>::sName;
