#pragma once
// Sound questions others ask of the audio system. The surface-to-material table comes with the
// game-sound work; until then a surface's material is its own number, which indexes the sound
// tuning's sound map directly.

#include <cstdint>

#include "physout/PhysOutTypes.h"

namespace Vyk::Audio {

// The contest states the crowd sound follows.
enum eContestState : int32_t {
    eContestState_Undefined = 0,
    eContestState_StartRound = 1,
    eContestState_FinishRound = 2,
    eContestState_Descend = 3,
    eContestState_Jump = 4,
    eContestState_OutOfCompetition = 5,
    eContestState_Wipeout = 6,
    eContestState_Land = 7,
    eContestState_StartContest = 8,
    eContestState_OutroContest = 9,
};

struct AudioSystemUtil {
    static uint32_t GetAudioMaterial(Physics::tAudioSurfaceType surface) { return uint32_t(surface); }

    // The crowd's contest state and its value, and the score the contest music follows. The
    // crowd and the music come with the game sound; until then the values are kept.
    void SetContestState(eContestState state, int32_t value) {
        mContestState = state;
        mContestValue = value;
        ++mContestStateChanges;
    }
    void SetContestScore(float score) { mContestScore = score; }

    eContestState mContestState = eContestState_Undefined;
    int32_t mContestValue = 0;
    uint32_t mContestStateChanges = 0;
    float mContestScore = 0.0f;
};

}  // namespace Vyk::Audio
