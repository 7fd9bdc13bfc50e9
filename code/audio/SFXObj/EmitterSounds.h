#pragma once
// The world's emitter sounds: one positional emitter (the emitter state's object, a C_emitter
// chosen by the emitter's sound id, ended after its time-out when it expires) and the ambience
// (the environment state's object: the level's ambience bank and the emitter bank, the global
// ambience bed while no crowd is present, the local ambience of the zone the listener is in, and
// the reverbs: global by contest, local by zone).

#include <cstdint>

#include "audiocore/SoundInterfaces.h"
#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SoundObjects.h"
#include "code/audio/States/SoundStates.h"

namespace Vyk::Audio {

class SFXObj_Emitter : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    // Mixer outputs by the emitter's kind: level, pitch and filter.
    enum : int32_t { kVolumeLevel = 4, kVolumePitch = 5, kVolumeFilter = 6, kRandomLevel = 2, kRandomPitch = 1, kRandomFilter = 3, kAzimuth = 0 };
    ~SFXObj_Emitter() override { Destroy(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void AttachController(SndBase* controller) override;
    void SetupSFX(CSTATE_Base* state) override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float) override {}
    void ProcessUpdate() override;

    CSTATE_Emitter* mpEmitterState = nullptr;
    tEmitterInfo* mpEmitterInfo = nullptr;
    SFXCTL_3DEmitterPos* mpSFXCTLPosition = nullptr;
    Dulk::C_emitter* mpEmitter = nullptr;
    float mCurrentTime = 0.0f;
    SoundVector3 mPosition;  // the emitter's place, which the position controller reads
};

class SFXObj_Ambience : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kAssetGroup = 4;
    SFXObj_Ambience();
    ~SFXObj_Ambience() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t) const override { return -1; }
    void AttachController(SndBase*) override {}
    void SetupSFX(CSTATE_Base* state) override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override;
    void UpdateParams(float) override {}
    void ProcessUpdate() override;

    void LoadAmbianceData();
    void StartLocalAmbiance();
    void UpdateReverb();
    void UpdateGlobalReverb();
    const AmbianceInfo* GetAmbianceInfo() const;
    // The level's bank name (its own aud_ambiance collection, or the shared one).
    static uint64_t AmbianceCollectionForLevel(int32_t level);

    Dulk::Ambiance_start* mpGlobalAmbiance = nullptr;
    Dulk::Emitter_ambience* mpEmitterAmbiance = nullptr;
    uint8_t mbAmbianceOn = 0;
    uint8_t mbEmitterAmbianceOn = 0;
    uint8_t mbInContest = 0;
    CSTATE_Environment* mpEnvironmentState = nullptr;
    int32_t mLoadedBanks = 0;  // of the two
    uint32_t mGlobalReverbSwitches = 0;
    int32_t mLastProximity = -1;
};

}  // namespace Vyk::Audio
