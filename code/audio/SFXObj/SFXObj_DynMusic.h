#pragma once
// The music's two sound objects: the dynamic music of the main state (it runs the music logic of
// the current game mode and feeds five mixer inputs with the music's state) and the environment
// music (the music voices' dry and wet sends in game play).

#include <cstdint>

#include "code/audio/Music/MusicLogic.h"
#include "code/audio/SoundObjects.h"

namespace Vyk::Audio {

class SFXObj_DynMusic : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    ~SFXObj_DynMusic() override { Destroy(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void AttachController(SndBase* controller) override;
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;
    void Destroy() override;
    void Detach() override { Destroy(); }

    eMusicMode mCurrentMode = eMusicMode_None;
    MusicLogic* mpLogic = nullptr;
    SFXCTL_DynMusic* mpMusicCtl = nullptr;
};

class SFXObj_Music : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t) const override { return -1; }
    void AttachController(SndBase*) override {}
    void SetupSFX(CSTATE_Base* state) override;
    void UpdateParams(float) override {}
    void Detach() override {}
    void ProcessUpdate() override;
    void ReadGlobalVolumes();

    float mGlobalDryVolume = 0.0f, mGlobalWetVolume = 0.0f;
    CSTATE_Base* mpEnvironmentState = nullptr;
};

}  // namespace Vyk::Audio
