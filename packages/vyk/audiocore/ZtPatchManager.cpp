#include "audiocore/ZtPatchManager.h"

#include <cstring>

#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;

namespace VoiceBuilder {

core::PlugIn* MasterVoiceWrapper::GetSubMixPlugin() const { return mpVoice ? mpVoice->GetPlugIn(0) : nullptr; }
core::PlugIn* MasterVoiceWrapper::GetGainFaderPlugin() const { return mpVoice ? mpVoice->GetPlugIn(1) : nullptr; }
core::PlugIn* MasterVoiceWrapper::GetDacPlugin() const { return mpVoice ? mpVoice->GetPlugIn(2) : nullptr; }

bool Global_Patch::Construct() {
    core::System* system = core::System::spInstance;
    if (!system || mMaster.mpVoice) return mMaster.mpVoice != nullptr;
    core::PlugInRegistry* registry = system->GetPlugInRegistry();
    core::Param name[1];
    name[0].SetPString("Master");
    // Four channels: the surround output takes front and surround pairs.
    const core::PlugInConfig1 configs[3] = {{name, registry->GetPlugInHandle(core::SubMix::GetPlugInDescRunTime()->guid), 4},
                                            {nullptr, registry->GetPlugInHandle(core::GainFader::GetPlugInDescRunTime()->guid), 4},
                                            {nullptr, registry->GetPlugInHandle(core::Dac::GetPlugInDescRunTime()->guid), 0}};
    for (const core::PlugInConfig1& c : configs)
        if (!c.plugInHandle) return false;
    system->Lock();
    mMaster.mpVoice = core::Voice::CreateInstanceBody(system, 1, 3, configs);
    if (mMaster.mpVoice) mMaster.mpVoice->mpName = "Master";
    system->Unlock();
    return mMaster.mpVoice != nullptr;
}

void Global_Patch::Update() {
    core::PlugIn* dac = mMaster.GetDacPlugin();
    if (!dac) return;
    dac->SetAttribute(1, mSampleRate);
    dac->SetAttribute(0, mMode);
}

void Global_Patch::Release() {
    if (mMaster.mpVoice) mMaster.mpVoice->Release();
    mMaster.mpVoice = nullptr;
}

float* Global_Patch::GetParameter(const char* name) {
    if (std::strcmp(name, kSampleRate) == 0) return &mSampleRate;
    if (std::strcmp(name, kMode) == 0) return &mMode;
    return nullptr;
}

}  // namespace VoiceBuilder

void ZtPatchManager::Init(Qe::Allocator::ICoreAllocator* allocator) { mpAllocator = allocator; }
void ZtPatchManager::RegisterPatches() {}

bool ZtPatchManager::RegisterPlugins(core::PlugInRegistry* registry) {
    // What the global patch's voice needs besides the standard run time.
    return registry && registry->RegisterPlugInRunTime(core::SubMix::GetPlugInDescRunTime()) &&
           registry->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime()) &&
           registry->RegisterPlugInRunTime(core::Dac::GetPlugInDescRunTime());
}

bool ZtPatchManager::LoadPatchData(Qe::Allocator::ICoreAllocator*) { return true; }
void ZtPatchManager::InitializePatch(VoiceBuilder::BasePatch*) {}
bool ZtPatchManager::ConstructPatch(VoiceBuilder::BasePatch* patch) { return patch && patch->Construct(); }
void ZtPatchManager::ReleasePatchData() {}
void ZtPatchManager::Deinit() { mpAllocator = nullptr; }

}  // namespace Vyk::Audio
