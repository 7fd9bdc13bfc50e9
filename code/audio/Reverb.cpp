#include "code/audio/Reverb.h"

#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "zt/audio/core/System.h"

namespace Vyk::Audio {

namespace {
// The global patch is the audio thread's too: its parameters and update go under the engine's
// lock, as the master voice's own update does.
struct ReverbEngineLock {
    zt::audio::core::System* system = AudioCore::GetSystem();
    ReverbEngineLock() {
        if (system) system->Lock();
    }
    ~ReverbEngineLock() {
        if (system) system->Unlock();
    }
    ReverbEngineLock(const ReverbEngineLock&) = delete;
    ReverbEngineLock& operator=(const ReverbEngineLock&) = delete;
};
}  // namespace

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
    // The application's purge releases the mastering patch before the sound singletons go, and
    // they switch the reverb off on their way out: a patch that is no longer the audio core's is
    // gone, and nothing is written to it.
    if (!mpPatch || mpPatch != AudioCore::GetMasterPatch()) return;
    ReverbEngineLock lock;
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
        mbLocalSounding = true;
    } else if (mbIsOn && mbLocalSounding) {
        // The zone is left while the local reverb still rings: a reverb time of 0 silences the
        // model within one block, a step in the mix. Its send ramps a new gain over one block, so
        // the tail goes out through the send first and the model stops on the next update.
        mpPatch->Set_ReverbLocal_Send_Gain(0.0f);
        mbLocalSounding = false;
    } else {
        mpPatch->Set_ReverbLocal_ReverbModel1_Reverb_time(0.0f);
        mbLocalSounding = false;
    }
    // The gains into the two reverbs on the effects' reverb send: the local influence cross-fades
    // the input from the global reverb to the local one; a reverb that is off takes nothing.
    mpPatch->Set_ReverbGlobal_Input_Gain(mGlobalInGain);
    mpPatch->Set_ReverbLocal_Input_Gain(mLocalInGain);
    // No time passes for this update: the master voice's own update advances the patch's fades.
    if (ZtPatchManager* patches = AudioCore::GetPatchMan())
        if (zt::audio::controller::System* controllers = patches->GetControllerSystem()) controllers->mElapsedTime = 0.0f;
    mpPatch->Update();
}

}  // namespace Vyk::Audio
