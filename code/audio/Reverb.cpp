#include "code/audio/Reverb.h"

#include "audiocore/VoiceBuilder/VoicePatches.h"

namespace Vyk::Audio {

Reverb::Reverb(VoiceBuilder::Global_Patch* patch) : mpPatch(patch) {
    mGlobalInfo.Reset();
    mLocalInfo.Reset();
    SetActive(false);
}

void Reverb::SetActive(bool on) {
    mbIsOn = on;
    Update();
}

void Reverb::SetLocalReverbParams(const ReverbInfo& info, float influence) {
    mLocalInfo = info;
    // NaN reads as no influence.
    mLocalInfluence = influence > 1.0f ? 1.0f : influence > 0.0f ? influence : 0.0f;
}

void Reverb::Update() {
    const bool globalOn = mbIsOn && mGlobalInfo.isOn;
    const bool localOn = mbIsOn && mLocalInfo.isOn && mLocalInfluence > 0.0f;
    mGlobalInGain = globalOn ? mGlobalInfo.inVolume * (1.0f - mLocalInfluence) : 0.0f;
    mLocalInGain = localOn ? mLocalInfo.inVolume * mLocalInfluence : 0.0f;
    if (!mpPatch) return;
    if (globalOn) {
        mpPatch->Set_ReverbGlobal_ReverbModel1_Reverb_time(mGlobalInfo.time);
        mpPatch->Set_ReverbGlobal_ReverbModel1_Space_size(mGlobalInfo.spaceSize);
        mpPatch->Set_ReverbGlobal_ReverbModel1_Brightness(mGlobalInfo.brightness);
        mpPatch->Set_ReverbGlobal_Send_Gain(mGlobalInfo.outVolume);
    } else {
        mpPatch->Set_ReverbGlobal_ReverbModel1_Reverb_time(0.0f);
    }
    if (localOn) {
        mpPatch->Set_ReverbLocal_ReverbModel1_Reverb_time(mLocalInfo.time);
        mpPatch->Set_ReverbLocal_ReverbModel1_Space_size(mLocalInfo.spaceSize);
        mpPatch->Set_ReverbLocal_ReverbModel1_Brightness(mLocalInfo.brightness);
        mpPatch->Set_ReverbLocal_Send_Gain(mLocalInfo.outVolume);
    } else {
        mpPatch->Set_ReverbLocal_ReverbModel1_Reverb_time(0.0f);
    }
    mpPatch->Update();
}

}  // namespace Vyk::Audio
