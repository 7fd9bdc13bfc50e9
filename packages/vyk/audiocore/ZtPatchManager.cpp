#include "audiocore/ZtPatchManager.h"

#include <cstdio>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ztaudiocontroller/DeRuvavEdidVoice.h"
#include "audiocore/ztaudiocontroller/Snapshot.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk::Audio {

namespace controller = zt::audio::controller;

ZtPatchManager::~ZtPatchManager() { Deinit(); }

bool ZtPatchManager::Init(Qe::Allocator::ICoreAllocator* allocator) {
    if (!mZtAudioControllerSystem)
        mZtAudioControllerSystem = new (dizov::kMemCategory_Audio, "ZtAudioControllerSystem", 0) controller::System();
    if (!mZtAudioControllerSystem) return false;
    mZtAudioControllerSystem->Initialize(allocator);
    mZtAudioControllerSystem->RegisterController(controller::DeRuvavEdidVoice::GetDescriptor());
    mVoiceControllerDescriptor = &controller::DeRuvavEdidVoice::GetDescriptor();
    mZtAudioControllerSystem->RegisterController(controller::Snapshot::GetDescriptor());
    return true;
}

void ZtPatchManager::Deinit() {
    dizov::Delete(mZtAudioControllerSystem);
    mZtAudioControllerSystem = nullptr;
}

void ZtPatchManager::RegisterPatches() {
    using namespace VoiceBuilder;
    PatchRegistry* const order[] = {
        Global_Patch::getPatchRegistry(),          WheelsSpindown_Patch::getPatchRegistry(),
        WheelsSubmix_Patch::getPatchRegistry(),    BoardSubmix_Patch::getPatchRegistry(),
        MivoPlayer1_Pan_Patch::getPatchRegistry(), MivoPlayer1_Low_Pan_Patch::getPatchRegistry(),
        MivoPlayer1_DrySend_Patch::getPatchRegistry(), MivoPlayer2_Patch::getPatchRegistry(),
        MivoPlayer4_Patch::getPatchRegistry(),     MivoPlayer4_Pan_Patch::getPatchRegistry(),
        HwMivoPlayer_Patch::getPatchRegistry(),    Speech_Patch::getPatchRegistry(),
        Music_Patch::getPatchRegistry(),
    };
    mPatchList.fill(nullptr);
    mNumPatches = 0;
    for (PatchRegistry* r : order) mPatchList[mNumPatches++] = r;
}

bool ZtPatchManager::RegisterPlugins(zt::audio::core::PlugInRegistry* registry) {
    bool all = registry != nullptr;
    for (uint32_t i = 0; i < mNumPatches && all; ++i) all = mPatchList[i]->RegisterPlugins(registry);
    return all;
}

bool ZtPatchManager::LoadPatchData(Qe::Allocator::ICoreAllocator* allocator) {
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    bool all = true;
    mpImageAllocator = allocator;
    for (uint32_t i = 0; i < mNumPatches; ++i) {
        VoiceBuilder::PatchRegistry* r = mPatchList[i];
        if (r->getPatchData()) continue;
        char path[256];
        std::snprintf(path, sizeof path, kPatchFolderFormat, r->getPatchBinaryFileName());
        uint32_t size = 0;
        void* image = loader && allocator ? loader->SyncLoad(path, &size, 1, 16, allocator) : nullptr;
        int32_t result = controller::kResultNotFound;
        if (image && zt::core::IsInConsoleMemory(image, size)) result = mZtAudioControllerSystem->RegisterPatch(image, size);
        if (result != controller::kResultOk) {
            OSReport("ZtPatchManager: %s %s; its patch cannot be created\n", path,
                     image ? "is not a well-formed patch" : "could not be read");
            if (image) allocator->Free(image, size);
            all = false;
            continue;
        }
        r->SetPatchData(image, size);
    }
    mPatchDataLoaded = true;
    return all;
}

void ZtPatchManager::ReleasePatchData() {
    for (uint32_t i = 0; i < mNumPatches; ++i) {
        VoiceBuilder::PatchRegistry* r = mPatchList[i];
        void* image = r->getPatchData();
        if (!image) continue;
        if (mZtAudioControllerSystem) mZtAudioControllerSystem->UnregisterPatch(image);
        const uint32_t size = r->getPatchDataSize();
        r->ClearPatchData();
        if (mpImageAllocator) mpImageAllocator->Free(image, size);
    }
    mPatchDataLoaded = false;
}

void ZtPatchManager::InitializePatch(VoiceBuilder::PatchInterface* patch) {
    if (!patch || !mZtAudioControllerSystem) return;
    controller::Patch* ztPatch = nullptr;
    mZtAudioControllerSystem->CreatePatch(patch->getRegistry()->getPatchName(), &ztPatch);
    // Without an engine patch nothing is bound: the handles keep their inert defaults.
    if (ztPatch) patch->InitPatch(ztPatch);
}

bool ZtPatchManager::ConstructPatch(VoiceBuilder::BasePatch* patch) {
    if (!patch || !patch->getZtPatch()) return false;
    const bool built = patch->Construct() == 0;
    for (uint32_t i = 0; i < patch->getNumVoices(); ++i) {
        if (VoiceBuilder::VoiceWrapper* wrapper = patch->getVoiceWrapper(i)) wrapper->SetVoiceData(LocateVoice(patch, wrapper->mVoiceName));
    }
    return built;
}

zt::audio::core::Voice* ZtPatchManager::LocateVoice(VoiceBuilder::BasePatch* patch, const char* voiceName) const {
    if (!patch || !patch->getZtPatch() || !mVoiceControllerDescriptor) return nullptr;
    void* found = patch->getZtPatch()->GetController(mVoiceControllerDescriptor->guid, voiceName);
    return found ? static_cast<controller::DeRuvavEdidVoice*>(found)->GetZtVoice() : nullptr;
}

}  // namespace Vyk::Audio
