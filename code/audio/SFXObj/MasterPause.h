#pragma once
// The main state's two global sound objects: the master volumes (the player's settings, replay,
// game speed, speech, cutscenes, contests in; music, speech, front-end and cutscene levels out)
// and the pause (the pause manager's audio flags into the sound interface's pause switches, the
// music, the speech and the master voice).

#include <cstdint>

#include "code/audio/SoundObjects.h"

namespace Vyk::Audio {

class SFXObj_Master : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;

    int32_t mInit = 0;
    int32_t mMasterSFXVol = -1, mMasterMusicVol = -1, mMasterSpeechVol = -1, mMasterFeVol = -1;  // -1: the first frame sends
    uint8_t mMidnightMode = 0;
};

class SFXObj_Pause : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    void InitSFX() override;
    void UpdateParams(float seconds) override;
    void UpdateRampTime();
    // The pause manager's audio flags (its ePauseFlag bits) into the switches, each on a change.
    void ApplyPauseFlags(uint32_t flags);

    uint8_t mbSfxWasPaused = 0, mbAmbianceWasPaused = 0, mbSystemWasPaused = 0, mbMusicWasPaused = 0, mbSpeechWasPaused = 0;
};

}  // namespace Vyk::Audio
