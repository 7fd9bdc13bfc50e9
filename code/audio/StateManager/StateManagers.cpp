#include "code/audio/StateManager/StateManagers.h"

#include "code/audio/AudioSystem.h"
#include "code/audio/States/SoundStates.h"

namespace Vyk::Audio {

namespace {
template <typename Manager> CSTATEMGR_Base* MakeSoundStateManager(int32_t) { return new Manager(); }

CSTATE_Base* NewSetUpState(CSTATEMGR_Base& manager, int32_t flags) {
    CSTATE_Base* state = manager.CreateState(0);
    if (state) state->Setup(flags);
    return state;
}
}  // namespace

const CSTATEMGR_Base::StateInfo CSTATEMGR_Main::s_StateInfo = {eMM_MAIN, "CSTATEMGR_Main", &MakeSoundStateManager<CSTATEMGR_Main>};
const CSTATEMGR_Base::StateInfo CSTATEMGR_Player::s_StateInfo = {eMM_PLAYER, "CSTATEMGR_Player",
                                                                 &MakeSoundStateManager<CSTATEMGR_Player>};
const CSTATEMGR_Base::StateInfo CSTATEMGR_Environment::s_StateInfo = {eMM_ENVIRONMENT, "CSTATEMGR_Environment",
                                                                      &MakeSoundStateManager<CSTATEMGR_Environment>};
const CSTATEMGR_Base::StateInfo CSTATEMGR_Emitter::s_StateInfo = {eMM_EMITTER, "CSTATEMGR_Emitter",
                                                                  &MakeSoundStateManager<CSTATEMGR_Emitter>};
const CSTATEMGR_Base::StateInfo CSTATEMGR_Crowd::s_StateInfo = {eMM_CROWD, "CSTATEMGR_Crowd", &MakeSoundStateManager<CSTATEMGR_Crowd>};

// ---- main ----

void CSTATEMGR_Main::Initialize(int32_t stateKind) {
    CSTATEMGR_Base::Initialize(stateKind);
    if (CSTATE_Base* state = NewSetUpState(*this, kSetupFlags)) state->Attach(nullptr);
}

// ---- player ----

void CSTATEMGR_Player::EnterGamePlay() {
    if (bIsInitialized) return;  // already in game play: its states stay
    mPreviousLocal = -1;
    mIdCount = 1;
    NewSetUpState(*this, kSetupFlags);
    CSTATEMGR_Base::EnterGamePlay();
}

CSTATE_Base* CSTATEMGR_Player::GetFreeState(void* attachment) {
    if (CSTATE_Base* free = CSTATEMGR_Base::GetFreeState(attachment)) return free;
    if (!attachment || !m_pHeadStateObj) return nullptr;
    m_pHeadStateObj->Detach();  // the newest request takes the state over
    return m_pHeadStateObj;
}

bool CSTATEMGR_Player::IsAttached(int32_t local) const {
    for (const CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (s->bIsAttached && static_cast<const CSTATE_Player*>(s)->mStateData.skaterID == local) return true;
    return false;
}

void CSTATEMGR_Player::UpdateParams(float seconds) {
    CSTATEMGR_Base::UpdateParams(seconds);
    if (!bIsInitialized) return;
    const PresentedAudioFrame& frame = GetPresentedAudioFrame();
    const int32_t count = int32_t(frame.skaterCount);
    const int32_t local = count >= 1 ? count - 1 : -1;
    if (local != mPreviousLocal) {
        for (CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState)
            if (s->bIsAttached) s->Detach();
        mPreviousLocal = local;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = frame.GetSkater(uint32_t(i));
        if (!record) break;
        float position[3];
        SkaterRecord::V3(record, SkaterRecord::kPos, position);
        // The controllers follow the local skater, so the state is attached to it and checked by
        // it (not by a fixed skater 0).
        if (!CSTATE_Player::IsInRange(position) || IsAttached(local)) continue;
        SkaterAudioStateData data;
        data.skaterID = local;
        if (CSTATE_Base* state = GetFreeState(&data)) state->Attach(&data);
    }
}

// ---- environment ----

void CSTATEMGR_Environment::EnterGamePlay() {
    if (bIsInitialized) return;  // already in game play: its states stay
    mAmbianceEnvironment = NewSetUpState(*this, 0x1);
    mMusicEnvironment = NewSetUpState(*this, 0x2);
    CSTATEMGR_Base::EnterGamePlay();
}

CSTATE_Base* CSTATEMGR_Environment::GetFreeState(void* attachment) {
    if (!attachment) return nullptr;
    CSTATE_Base* state = nullptr;
    switch (static_cast<const EnvironmentInfo*>(attachment)->mType) {
        case eEnvironmentInfoType_Ambiance: state = mAmbianceEnvironment; break;
        case eEnvironmentInfoType_Music: state = mMusicEnvironment; break;
        default: return nullptr;
    }
    return state && !state->bIsAttached ? state : nullptr;
}

void CSTATEMGR_Environment::ExitGamePlay() {
    CSTATEMGR_Base::ExitGamePlay();
    mAmbianceEnvironment = mMusicEnvironment = nullptr;  // deleted with the list
}

// ---- emitter ----

void CSTATEMGR_Emitter::EnterGamePlay() {
    if (bIsInitialized) return;  // already in game play: its states stay
    for (int32_t i = 0; i < kNumEmitters; ++i) NewSetUpState(*this, 0x1);
    CSTATEMGR_Base::EnterGamePlay();
}

// ---- crowd ----

void CSTATEMGR_Crowd::EnterGamePlay() {
    if (bIsInitialized) return;  // already in game play: its states stay
    NewSetUpState(*this, 0x1);
    CSTATEMGR_Base::EnterGamePlay();
}

void CSTATEMGR_Crowd::UpdateParams(float seconds) {
    if (bIsInitialized) {
        const uint8_t on = AudioSystemUtil::GetCrowdType() != eCrowdType_None ? 1 : 0;
        if (on != mbTournamentOn) {
            mbTournamentOn = on;
            if (on) {
                if (CSTATE_Base* state = GetFreeState(nullptr)) state->Attach(nullptr);
            } else if (m_pHeadStateObj) {
                m_pHeadStateObj->Detach();
            }
        }
    }
    CSTATEMGR_Base::UpdateParams(seconds);
}

void CSTATEMGR_Crowd::ExitGamePlay() {
    CSTATEMGR_Base::ExitGamePlay();
    mbTournamentOn = 0;  // the next world attaches its crowd afresh
}

}  // namespace Vyk::Audio
