#include "code/audio/States/SoundStates.h"

#include <cmath>
#include <cstring>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"

namespace Vyk::Audio {

namespace SkaterRecord {
uint32_t U32(const uint8_t* record, uint32_t offset) {
    uint32_t bits = 0;
    for (uint32_t b = 0; b < 4; ++b) bits = (bits << 8) | record[offset + b];
    return bits;
}
int32_t I32(const uint8_t* record, uint32_t offset) { return int32_t(U32(record, offset)); }
float F32(const uint8_t* record, uint32_t offset) {
    const uint32_t bits = U32(record, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
void V3(const uint8_t* record, uint32_t offset, float out[3]) {
    for (uint32_t i = 0; i < 3; ++i) out[i] = F32(record, offset + 4 * i);
}
}  // namespace SkaterRecord

namespace {
template <typename State> CSTATE_Base* MakeSoundState(int32_t) { return new State(); }
}  // namespace

const CSTATE_Base::StateInfo CSTATE_Main::s_StateInfo = {eMM_MAIN << 16, "CSTATE_Main", &CSTATE_Base::s_StateInfo,
                                                         &MakeSoundState<CSTATE_Main>};
const CSTATE_Base::StateInfo CSTATE_Player::s_StateInfo = {eMM_PLAYER << 16, "CSTATE_Player", &CSTATE_Base::s_StateInfo,
                                                           &MakeSoundState<CSTATE_Player>};
const CSTATE_Base::StateInfo CSTATE_Environment::s_StateInfo = {eMM_ENVIRONMENT << 16, "CSTATE_Environment",
                                                                &CSTATE_Base::s_StateInfo, &MakeSoundState<CSTATE_Environment>};
const CSTATE_Base::StateInfo CSTATE_Emitter::s_StateInfo = {eMM_EMITTER << 16, "CSTATE_Emitter", &CSTATE_Base::s_StateInfo,
                                                            &MakeSoundState<CSTATE_Emitter>};
const CSTATE_Base::StateInfo CSTATE_Crowd::s_StateInfo = {eMM_CROWD << 16, "CSTATE_Crowd", &CSTATE_Base::s_StateInfo,
                                                          &MakeSoundState<CSTATE_Crowd>};

// ---- the player ----

void CSTATE_Player::Setup(int32_t flags) {
    CSTATE_Base::Setup(flags);
    if (HasCtrlBeenAdded(0)) return;
    if (NewSFXCtrl(0)) CreateSFXCtrls();  // asks the physics controller for its own
}

void CSTATE_Player::Attach(void* attachment) {
    // The manager builds the record for the call: copied here, the pointer not kept.
    if (attachment) mStateData = *static_cast<const SkaterAudioStateData*>(attachment);
    mWheelType = eWheelType_Hard;
    CSTATE_Base::Attach(nullptr);
}

bool CSTATE_Player::Detach() {
    CSTATE_Base::Detach();
    mStateData.skaterID = -1;
    return true;
}

bool CSTATE_Player::IsInRange(const float position[3]) {
    const MicrophoneMan* microphones = dizov::SingletonHolder<MicrophoneMan>::Get();
    if (!microphones) return false;
    const float* camera = microphones->GetMicrophone(MicrophoneMan::kCamera).v3CurPosition;
    const float dx = position[0] - camera[0], dy = position[1] - camera[1], dz = position[2] - camera[2];
    // NaN compares false: a broken record is out of range.
    return std::sqrt(dx * dx + dy * dy + dz * dz) < kRange;
}

void CSTATE_Player::UpdateParams(float seconds) {
    if (bIsAttached && mStateData.skaterID != -1) {
        const PresentedAudioFrame& frame = GetPresentedAudioFrame();
        const uint8_t* record = mStateData.skaterID >= 0 ? frame.GetSkater(uint32_t(mStateData.skaterID)) : nullptr;
        float position[3];
        if (record) SkaterRecord::V3(record, SkaterRecord::kPos, position);
        if (!record || !IsInRange(position)) Detach();
    }
    CSTATE_Base::UpdateParams(seconds);
}

// ---- environment and emitter: they own what they sound for ----

CSTATE_Environment::~CSTATE_Environment() { delete mpEnvironmentInfo; }

void CSTATE_Environment::Attach(void* attachment) {
    delete mpEnvironmentInfo;
    mpEnvironmentInfo = static_cast<EnvironmentInfo*>(attachment);
    CSTATE_Base::Attach(attachment);
}

bool CSTATE_Environment::Detach() {
    CSTATE_Base::Detach();
    delete mpEnvironmentInfo;
    mpEnvironmentInfo = nullptr;
    return true;
}

CSTATE_Emitter::~CSTATE_Emitter() { delete mpEmitterInfo; }

void CSTATE_Emitter::Attach(void* attachment) {
    delete mpEmitterInfo;
    mpEmitterInfo = static_cast<tEmitterInfo*>(attachment);
    CSTATE_Base::Attach(attachment);
}

bool CSTATE_Emitter::Detach() {
    CSTATE_Base::Detach();
    delete mpEmitterInfo;
    mpEmitterInfo = nullptr;
    return true;
}

// ---- the crowd ----

namespace {
const AudioSystemUtil* CrowdContestRecord() { return dizov::SingletonHolder<AudioSystem>::Get(); }
}  // namespace

int32_t CSTATE_Crowd::GetCrowdState() const {
    const AudioSystemUtil* util = CrowdContestRecord();
    return util ? int32_t(util->mContestState) : 0;
}
int32_t CSTATE_Crowd::GetStateStage() const {
    const AudioSystemUtil* util = CrowdContestRecord();
    return util ? util->mContestStateStage : 0;
}
int32_t CSTATE_Crowd::GetScore() const {
    const AudioSystemUtil* util = CrowdContestRecord();
    return util ? util->mContestScore : 0;
}

}  // namespace Vyk::Audio
