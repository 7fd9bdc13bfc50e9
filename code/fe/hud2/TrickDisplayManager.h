#pragma once
// The HUD's trick display manager as the tricks back end drives it: its state, the start and end
// of a sequence, the end of an air and its reset. The display comes with the HUD; until then the
// manager keeps the last state and counts each call.

#include <cstdint>

namespace Vyk::FE {

enum eTrickUpdate : int32_t {
    eTrickUpdate_None = 0,
    eTrickUpdate_Start = 1,
    eTrickUpdate_Landed = 2,
};

class TrickDisplayManager {
public:
    void SetState(eTrickUpdate state) {
        mState = state;
        ++mStateChanges;
    }
    void StartSequence() { ++mSequencesStarted; }
    void EndSequence() { ++mSequencesEnded; }
    void Reset() { ++mResets; }
    void AirFinished() { ++mAirsFinished; }

    eTrickUpdate mState = eTrickUpdate_None;
    uint32_t mStateChanges = 0, mSequencesStarted = 0, mSequencesEnded = 0, mResets = 0, mAirsFinished = 0;
};

// The one trick display manager; it lives as long as the program. Main thread.
inline TrickDisplayManager& GetTrickDisplayManager() {
    static TrickDisplayManager sManager;
    return sManager;
}

}  // namespace Vyk::FE
