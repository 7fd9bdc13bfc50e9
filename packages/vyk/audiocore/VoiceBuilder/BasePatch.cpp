#include "audiocore/VoiceBuilder/BasePatch.h"

#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/XAllocator.h"
#include "zt/audio/core/Voice.h"

namespace Vyk::Audio::VoiceBuilder {

void VoiceWrapper::SetVoiceData(zt::audio::core::Voice* voice) {
    mZtVoice = voice;
    mppPluginPtrs = voice ? voice->mpPlugIns : nullptr;
}

zt::audio::core::PlugIn* VoiceWrapper::GetPlugIn(uint32_t position) const {
    return mppPluginPtrs && mZtVoice && position < mZtVoice->mNumPlugIns ? mppPluginPtrs[position] : nullptr;
}

int32_t BasePatch::Construct() { return mZtPatch ? mZtPatch->Construct() : -1; }

void BasePatch::Update() {
    if (mZtPatch) mZtPatch->Update();
}

void BasePatch::Shutdown() {
    if (mZtPatch) mZtPatch->Release();
    for (uint32_t i = 0; i < getNumVoices(); ++i)
        if (VoiceWrapper* wrapper = getVoiceWrapper(i)) wrapper->SetVoiceData(nullptr);  // null: its allocation failed
    mZtPatch = nullptr;
}

void BasePatch::Release() {
    if (mZtPatch) Shutdown();
    dizov::Delete(this);
}

}  // namespace Vyk::Audio::VoiceBuilder
