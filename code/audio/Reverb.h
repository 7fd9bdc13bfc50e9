#pragma once
// The mix's two reverbs as the game sets them: a global one for the level's space and a local one
// for the ambience zone the listener is in, both voices of the global patch. Settings are kept
// here and written into the patch by Update; the local influence cross-fades the input between
// the two (at 1 only the local reverb is fed, at 0 only the global one).

namespace Vyk::Audio::VoiceBuilder {
class Global_Patch;
}

namespace Vyk::Audio {

struct ReverbInfo {
    bool isOn = false;
    float time = 0.0f;
    float spaceSize = 0.0f;
    float brightness = 0.0f;
    float inVolume = 0.0f;   // gain into the reverb
    float outVolume = 0.0f;  // the reverb's send gain
    void Reset() { *this = ReverbInfo{}; }
};

class Reverb {
public:
    explicit Reverb(VoiceBuilder::Global_Patch* patch);
    virtual ~Reverb() = default;
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;

    void SetActive(bool on);  // then Update
    void SetGlobalReverbParams(const ReverbInfo& info) { mGlobalInfo = info; }
    void SetLocalReverbParams(const ReverbInfo& info, float influence);  // influence kept within 0..1
    void Update();

    bool IsOn() const { return mbIsOn; }
    float GetLocalInfluence() const { return mLocalInfluence; }
    // The gains into each reverb the last Update computed and wrote to the global patch's reverb
    // send (0 for a reverb that is off).
    float GetGlobalInGain() const { return mGlobalInGain; }
    float GetLocalInGain() const { return mLocalInGain; }

private:
    VoiceBuilder::Global_Patch* mpPatch;
    bool mbIsOn = false;
    ReverbInfo mGlobalInfo;
    ReverbInfo mLocalInfo;
    float mLocalInfluence = 0.0f;
    float mGlobalInGain = 0.0f;
    float mLocalInGain = 0.0f;
    bool mbLocalSounding = false;  // the local reverb's time was last written above 0
};

}  // namespace Vyk::Audio
