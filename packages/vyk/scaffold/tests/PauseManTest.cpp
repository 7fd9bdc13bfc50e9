#include <gtest/gtest.h>

#include "scaffold/PauseMan.h"
#include "thread/Thread.h"

namespace {

using namespace Vyk;

constexpr ePauseFlag kNamedFlags[] = {
    kPAUSE_FLAG_SIM,           kPAUSE_FLAG_OVO,          kPAUSE_FLAG_CHALLENGE,        kPAUSE_FLAG_ENCODING,
    kPAUSE_FLAG_DATASYSRESTORE, kPAUSE_FLAG_MOVABLEOBJECT, kPAUSE_FLAG_GAMEASSETMANAGER, kPAUSE_FLAG_AUDIO_SYSTEM,
    kPAUSE_FLAG_AUDIO_SFX,     kPAUSE_FLAG_AUDIO_AMBIANCE, kPAUSE_FLAG_AUDIO_MUSIC,     kPAUSE_FLAG_AUDIO_SPEECH,
};

struct StateFlags {
    ePauseState state;
    uint32_t flags;  // the named flags the state pauses
};

class EachState : public ::testing::TestWithParam<StateFlags> {};

TEST_P(EachState, PausesExactlyItsFlags) {
    PauseMan pause;
    pause.Push(GetParam().state);
    for (ePauseFlag flag : kNamedFlags) {
        bool expected = (GetParam().flags & uint32_t(flag)) != 0;
        EXPECT_EQ(pause.IsPaused(flag), expected) << std::hex << flag;
        EXPECT_EQ(pause.IsActive(flag), !expected) << std::hex << flag;
    }
    EXPECT_EQ(pause.IsPaused(kPAUSE_FLAG_ALL), GetParam().flags != 0);
    EXPECT_FALSE(pause.IsPaused(kPAUSE_FLAG_NONE));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EachState,
    ::testing::Values(StateFlags{kPAUSE_STATE_INIT, 0x000}, StateFlags{kPAUSE_STATE_CAC_FLOW, 0x335},
                      StateFlags{kPAUSE_STATE_MENUSYS, 0x325}, StateFlags{kPAUSE_STATE_FRONTEND, 0x335},
                      StateFlags{kPAUSE_STATE_WORLDPREPARE, 0x32C}, StateFlags{kPAUSE_STATE_CHALLENGE, 0x321},
                      StateFlags{kPAUSE_STATE_CHALLENGE_CONTEST, 0x121}, StateFlags{kPAUSE_STATE_MANUALCAM, 0x325},
                      StateFlags{kPAUSE_STATE_REPLAY, 0x221}, StateFlags{kPAUSE_STATE_SHOTEDIT, 0x325},
                      StateFlags{kPAUSE_STATE_SINGLESTEP, 0x325}, StateFlags{kPAUSE_STATE_FOCUSSTALLED, 0x335},
                      StateFlags{kPAUSE_STATE_NIS_EDITOR, 0x231}, StateFlags{kPAUSE_STATE_NIS, 0x131},
                      StateFlags{kPAUSE_STATE_ONLINE, 0x331}, StateFlags{kPAUSE_STATE_CAREER_INTRO, 0x335},
                      StateFlags{kPAUSE_STATE_GAMELOAD, 0x335}, StateFlags{kPAUSE_STATE_GAMEUNLOAD, 0x335},
                      StateFlags{kPAUSE_STATE_CONTROLLERPULLED, 0xF25},
                      StateFlags{kPAUSE_STATE_PROGRESSION_FLOW, 0x325},
                      StateFlags{kPAUSE_STATE_SYSTEM_INTERUPT, 0x33D},
                      StateFlags{kPAUSE_STATE_TRANSITIONMANAGER, 0x000}, StateFlags{kPAUSE_STATE_QUICKLOAD, 0x335},
                      StateFlags{kPAUSE_STATE_REPLAYLOAD, 0x335}, StateFlags{kPAUSE_STATE_MOVIEPLAYER, 0xF7F},
                      StateFlags{kPAUSE_STATE_MOVABLEOBJECT, 0x315}, StateFlags{kPAUSE_STATE_BALANCEBOARD, 0x33D},
                      StateFlags{kPAUSE_STATE_EXCEPTION, 0xFFF}));

TEST(PauseMan, TableRowsSetTheUnnamedBitsUnlessEmpty) {
    for (int state = 0; state < kPAUSE_STATE_NUM; ++state) {
        uint32_t row = kFlagsTable[size_t(state)];
        EXPECT_EQ(row & 0xFFFFF000u, (row & 0xFFFu) ? 0xFFFFF000u : 0u) << state;
    }
    EXPECT_EQ(kFlagsTable[kPAUSE_STATE_EXCEPTION], 0xFFFFFFFFu);
}

TEST(PauseMan, StartsWithTheInitialStateAndPausesNothing) {
    PauseMan pause;
    EXPECT_EQ(pause.GetStackDepth(), 1u);
    EXPECT_EQ(pause.GetFlags(), 0u);
    EXPECT_TRUE(pause.IsActive(kPAUSE_FLAG_SIM));
}

TEST(PauseMan, OnlyTheTopStateCounts) {
    PauseMan pause;
    pause.Push(kPAUSE_STATE_NIS);
    EXPECT_TRUE(pause.IsPaused(kPAUSE_FLAG_SIM));
    EXPECT_TRUE(pause.IsActive(kPAUSE_FLAG_OVO));
    pause.Push(kPAUSE_STATE_MOVIEPLAYER);
    EXPECT_TRUE(pause.IsPaused(kPAUSE_FLAG_OVO));
    EXPECT_TRUE(pause.IsPaused(kPAUSE_FLAG_GAMEASSETMANAGER));
    pause.Pull(kPAUSE_STATE_NIS);  // not on top: the movie's flags stay
    EXPECT_EQ(pause.GetFlags(), kFlagsTable[kPAUSE_STATE_MOVIEPLAYER]);
    pause.Pull(kPAUSE_STATE_MOVIEPLAYER);
    EXPECT_EQ(pause.GetFlags(), 0u);  // back to the initial state
    EXPECT_EQ(pause.GetStackDepth(), 1u);
}

TEST(PauseMan, PullRemovesEveryOccurrence) {
    PauseMan pause;
    pause.Push(kPAUSE_STATE_REPLAY);
    pause.Push(kPAUSE_STATE_CHALLENGE);
    pause.Push(kPAUSE_STATE_REPLAY);
    pause.Pull(kPAUSE_STATE_REPLAY);
    EXPECT_EQ(pause.GetStackDepth(), 2u);
    EXPECT_EQ(pause.GetFlags(), kFlagsTable[kPAUSE_STATE_CHALLENGE]);
    pause.Pull(kPAUSE_STATE_GAMELOAD);  // absent: nothing changes
    EXPECT_EQ(pause.GetStackDepth(), 2u);
    EXPECT_EQ(pause.GetFlags(), kFlagsTable[kPAUSE_STATE_CHALLENGE]);
}

TEST(PauseMan, AnEmptyStackPausesNothing) {
    PauseMan pause;
    pause.Push(kPAUSE_STATE_EXCEPTION);
    pause.Pull(kPAUSE_STATE_EXCEPTION);
    pause.Pull(kPAUSE_STATE_INIT);
    EXPECT_EQ(pause.GetStackDepth(), 0u);
    EXPECT_FALSE(pause.IsPaused(kPAUSE_FLAG_ALL));
    pause.Push(kPAUSE_STATE_SINGLESTEP);
    pause.Push(kPAUSE_STATE_ONLINE);
    pause.Clear();
    EXPECT_EQ(pause.GetStackDepth(), 1u);
    EXPECT_EQ(pause.GetFlags(), 0u);
}

TEST(PauseMan, AudioSystemIsPausedOnlyByTheExceptionState) {
    for (int state = 0; state < kPAUSE_STATE_NUM; ++state) {
        PauseMan pause;
        pause.Push(ePauseState(state));
        EXPECT_EQ(pause.IsPaused(kPAUSE_FLAG_AUDIO_SYSTEM), state == kPAUSE_STATE_EXCEPTION) << state;
    }
}

TEST(PauseMan, AFullStackRefusesFurtherStates) {
    PauseMan pause;
    for (uint32_t i = 1; i < PauseMan::kMaxStackDepth; ++i) pause.Push(kPAUSE_STATE_NIS);
    EXPECT_EQ(pause.GetStackDepth(), PauseMan::kMaxStackDepth);
    pause.Push(kPAUSE_STATE_EXCEPTION);
    EXPECT_EQ(pause.GetStackDepth(), PauseMan::kMaxStackDepth);
    EXPECT_EQ(pause.GetFlags(), kFlagsTable[kPAUSE_STATE_NIS]);
    pause.Push(ePauseState(kPAUSE_STATE_NUM));  // not a state
    pause.Pull(kPAUSE_STATE_NIS);
    pause.Push(ePauseState(-1));
    EXPECT_EQ(pause.GetStackDepth(), 1u);
}

TEST(PauseMan, TheDebugMenusPauseThroughTheirInterface) {
    PauseMan pause;
    cMenuPause* menus = &pause;
    menus->AddMenuPauseState();
    EXPECT_EQ(pause.GetFlags(), kFlagsTable[kPAUSE_STATE_MENUSYS]);
    menus->RemoveMenuPauseState();
    EXPECT_EQ(pause.GetStackDepth(), 1u);
}

struct Churn {
    PauseMan* pause;
    ePauseState state;
    static int32_t Run(void* context) {
        auto* self = static_cast<Churn*>(context);
        for (int i = 0; i < 2000; ++i) {
            self->pause->Push(self->state);
            self->pause->IsPaused(kPAUSE_FLAG_SIM);
            self->pause->Pull(self->state);
        }
        return 0;
    }
};

TEST(PauseMan, ThreadsPushingAndPullingTogetherLeaveTheStackWhole) {
    PauseMan pause;
    Churn churns[] = {{&pause, kPAUSE_STATE_NIS}, {&pause, kPAUSE_STATE_REPLAY}, {&pause, kPAUSE_STATE_ONLINE}};
    Qe::Thread::Thread threads[3];
    for (int i = 0; i < 3; ++i) threads[i].Begin(Churn::Run, &churns[i]);
    for (Qe::Thread::Thread& thread : threads) thread.WaitForEnd();
    EXPECT_EQ(pause.GetStackDepth(), 1u);
    EXPECT_EQ(pause.GetFlags(), 0u);
}

}  // namespace
