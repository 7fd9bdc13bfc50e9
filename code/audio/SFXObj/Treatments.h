#pragma once
// Sounds about the game rather than a contact: the whoosh that rises while the skater is in the
// air and nears the ground, and the warning while a challenge has him out of its area, its
// proximity growing as the countdown runs out. The out-of-bounds state arrives as a message on
// the challenge port; its handler only stores a byte the next analysis pass reads.

#include <atomic>
#include <cstdint>

#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "eventsys/Postrel.h"

class cMsgOutOfBounds;

namespace Dulk {
class Class_Pre_landing;
class Class_Out_of_Bounds;
}  // namespace Dulk

namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}

namespace Vyk::Audio {

class AudioSystemUtil;

class SFXObj_Treatments : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;

    SFXObj_Treatments();
    ~SFXObj_Treatments() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    // Subscribes to the challenge system's port (none without a challenge system).
    void InitSFX() override;
    void Detach() override;
    void Destroy() override;
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;
    // No player-state test: the mixer's output read as it is.
    int32_t GetAzimuthFromMixer(int32_t slot) const override { return GetDMixOutput(slot, Kestrin::DMX_PRESET_AZIMUTH); }
    int32_t GetPitchFromMixer(int32_t slot) const override { return GetDMixOutput(slot, Kestrin::DMX_PRESET_PITCH); }

    // The subscription to a port's cMsgOutOfBounds; a previous one is released first.
    void Subscribe(Challenge::cChallengeEventBroadcaster* port);
    void OnOutOfBounds(const cMsgOutOfBounds& message);
    float GetCountdownTime() const;  // the audio system's out-of-bounds countdown (0 without one)
    // trunc(10000 × (1 − countdown / start)); 0 for a start of 0 or less.
    static int32_t Proximity(float countdown, float start);
    // The proximity the warning last played with, -1 while none plays (the audio trace's).
    static int32_t LastOutOfBoundsProximity() { return sLastProximity.load(); }

    void UpdatePrelandWhoosh();
    void ProcessPreLandWhoosh();
    void UpdateOutOfBounds();
    void ProcessOutOfBounds();

    Dulk::Class_Pre_landing* mpPreLandWhoosh = nullptr;
    Dulk::Class_Out_of_Bounds* mpOutOfBounds = nullptr;
    Postrel::SmartHandle mOutOfBoundsListener;
    std::atomic<uint8_t> mbIsOutOfBounds{0};  // written by the handler, on whichever thread delivers
    float mCountDownStartTime = 0.0f;
    static inline std::atomic<int32_t> sLastProximity{-1};
    const AudioSystemUtil* mpAudioUtil = nullptr;  // where the HUD's timer leaves the countdown
};

}  // namespace Vyk::Audio
