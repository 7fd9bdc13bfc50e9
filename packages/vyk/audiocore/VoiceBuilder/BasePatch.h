#pragma once
// The game's side of a voice patch: a patch object owns one engine patch (parameters and
// voices), its registry names the patch file and registers the plug-in types it uses, and its
// voice wrappers give the plug-ins of each voice by position. The generated classes of every
// patch (VoicePatches.h) derive from these.

#include <cstdint>

#include "audiocore/ztaudiocontroller/PatchBinary.h"

namespace zt::audio::core {
class PlugIn;
class PlugInRegistry;
class Voice;
}  // namespace zt::audio::core
namespace zt::audio::controller {
class Patch;
}

namespace Vyk::Audio::VoiceBuilder {

class VoiceWrapper {
public:
    explicit VoiceWrapper(const char* voiceName) : mVoiceName(voiceName) {}
    void SetVoiceData(zt::audio::core::Voice* voice);  // null unbinds
    zt::audio::core::Voice* getZtVoice() const { return mZtVoice; }

    zt::audio::core::PlugIn** mppPluginPtrs = nullptr;  // the voice's plug-ins in chain order
    const char* mVoiceName;
    zt::audio::core::Voice* mZtVoice = nullptr;

protected:
    zt::audio::core::PlugIn* GetPlugIn(uint32_t position) const;  // null while unbound
};

class PatchRegistry {
public:
    virtual bool RegisterPlugins(zt::audio::core::PlugInRegistry* registry) = 0;  // caller holds the engine lock
    virtual const char* getPatchBinaryFileName() const = 0;  // "NAME.ptc"
    virtual const char* getPatchName() const = 0;
    virtual ~PatchRegistry() = default;

    void SetPatchData(void* data, uint32_t size) { mPatchData = data, mPatchDataSize = size; }
    void ClearPatchData() { mPatchData = nullptr, mPatchDataSize = 0; }
    void* getPatchData() const { return mPatchData; }
    uint32_t getPatchDataSize() const { return mPatchDataSize; }

    void* mPatchData = nullptr;  // the loaded image, null while unloaded
    uint32_t mPatchDataSize = 0;
};

class BasePatch {
public:
    virtual ~BasePatch() = default;
    virtual PatchRegistry* getRegistry() const = 0;
    virtual uint32_t getNumVoices() const = 0;
    virtual VoiceWrapper* getVoiceWrapper(uint32_t index) const = 0;  // index below getNumVoices

    int32_t Construct();  // the engine patch's voices built; -1 without an engine patch
    void Update();        // every controller of the engine patch updated
    void Shutdown();      // the engine patch released and every wrapper unbound
    void Release();       // Shutdown when attached, then the object destroyed
    zt::audio::controller::Patch* getZtPatch() const { return mZtPatch; }
    void SetZtPatch(zt::audio::controller::Patch* patch) { mZtPatch = patch; }

    zt::audio::controller::Patch* mZtPatch = nullptr;
};

class PatchInterface : public BasePatch {
public:
    virtual void InitPatch(zt::audio::controller::Patch* patch) = 0;  // stores it and binds the handles
};

// One parameter a generated class binds: its key, type and the bound handle.
struct BoundParameter {
    const char* text;
    uint8_t type;
    zt::audio::controller::ParameterHandle (*handle)(const PatchInterface* patch);
};

}  // namespace Vyk::Audio::VoiceBuilder
