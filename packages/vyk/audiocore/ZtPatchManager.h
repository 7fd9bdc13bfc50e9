#pragma once
// The owner of the voice patches at run time: it creates the patch controller system with its
// two controller types, loads and registers the thirteen ".ptc" images once, turns patch objects
// into live engine patches with voices, and frees the images at shutdown.

#include <array>
#include <cstdint>

#include "audiocore/VoiceBuilder/BasePatch.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace zt::audio::controller {
struct ControllerDescriptor;
class System;
}  // namespace zt::audio::controller

namespace Vyk::Audio {

class ZtPatchManager {
public:
    static constexpr uint32_t kMaxPatches = 20;
    static constexpr const char* kPatchFolderFormat = "data\\audio\\VoiceBuilder\\%s";

    virtual ~ZtPatchManager();
    bool Init(Qe::Allocator::ICoreAllocator* allocator);  // false when the system cannot be made
    void Deinit();
    void RegisterPatches();
    bool RegisterPlugins(zt::audio::core::PlugInRegistry* registry);  // caller holds the engine lock
    // Every image loaded and registered; one missing, short or malformed is reported once and
    // left out (its patch then cannot be created). False when any was left out.
    bool LoadPatchData(Qe::Allocator::ICoreAllocator* allocator);
    void ReleasePatchData();
    void InitializePatch(VoiceBuilder::PatchInterface* patch);  // no engine patch when creation fails
    bool ConstructPatch(VoiceBuilder::BasePatch* patch);        // false: no engine patch, or a voice refused
    zt::audio::core::Voice* LocateVoice(VoiceBuilder::BasePatch* patch, const char* voiceName) const;

    zt::audio::controller::System* GetControllerSystem() const { return mZtAudioControllerSystem; }
    uint32_t GetNumPatches() const { return mNumPatches; }
    VoiceBuilder::PatchRegistry* GetPatch(uint32_t index) const { return mPatchList[index]; }

    zt::audio::controller::System* mZtAudioControllerSystem = nullptr;
    const zt::audio::controller::ControllerDescriptor* mVoiceControllerDescriptor = nullptr;
    std::array<VoiceBuilder::PatchRegistry*, kMaxPatches> mPatchList{};
    uint32_t mNumPatches = 0;
    bool mPatchDataLoaded = false;

private:
    Qe::Allocator::ICoreAllocator* mpImageAllocator = nullptr;
};

}  // namespace Vyk::Audio
