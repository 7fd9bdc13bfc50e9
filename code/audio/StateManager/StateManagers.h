#pragma once
// The five sound state managers: main (built and attached at start-up, never detached), the
// local skater's, the two environments, five emitters and the contest crowd.

#include <cstdint>

#include "code/audio/SoundObjects.h"

namespace Vyk::Audio {

class CSTATEMGR_Main : public CSTATEMGR_Base {
public:
    static const StateInfo s_StateInfo;
    static constexpr int32_t kSetupFlags = 0x144;  // master, pause, dynamic music
    void Initialize(int32_t stateKind) override;
};

class CSTATEMGR_Player : public CSTATEMGR_Base {
public:
    static const StateInfo s_StateInfo;
    static constexpr int32_t kSetupFlags = 0x17F;
    void EnterGamePlay() override;
    // The base's answer; with none and an attachment, the first state is taken over.
    CSTATE_Base* GetFreeState(void* attachment) override;
    void UpdateParams(float seconds) override;
    // Whether a state follows the skater of index `local`.
    bool IsAttached(int32_t local) const;
    int32_t mPreviousLocal = -1;
    int32_t mIdCount = 1;
};

class CSTATEMGR_Environment : public CSTATEMGR_Base {
public:
    static const StateInfo s_StateInfo;
    void EnterGamePlay() override;
    // The attachment is an EnvironmentInfo: its type's state, or null when that one is attached.
    CSTATE_Base* GetFreeState(void* attachment) override;
    CSTATE_Base* mAmbianceEnvironment = nullptr;
    CSTATE_Base* mMusicEnvironment = nullptr;
    void ExitGamePlay() override;
};

class CSTATEMGR_Emitter : public CSTATEMGR_Base {
public:
    static const StateInfo s_StateInfo;
    static constexpr int32_t kNumEmitters = 5;
    void EnterGamePlay() override;
};

class CSTATEMGR_Crowd : public CSTATEMGR_Base {
public:
    static const StateInfo s_StateInfo;
    void EnterGamePlay() override;
    void UpdateParams(float seconds) override;
    void ExitGamePlay() override;
    uint8_t mbTournamentOn = 0;
};

}  // namespace Vyk::Audio
