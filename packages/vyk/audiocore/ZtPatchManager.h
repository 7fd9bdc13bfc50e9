#pragma once
// Voice patches and their manager, as far as the audio core needs them: the mastering patch
// ("Master": SubMix -> GainFader -> Dac) with its two output parameters. The manager keeps the
// interface the game's voice patches will use (register, load data, initialise, construct,
// release); its patch data and the thirteen generated patch classes come with the voice builder.

#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace zt::audio::core {
class PlugIn;
class PlugInRegistry;
class Voice;
}  // namespace zt::audio::core

namespace Vyk::Audio {

class ZtPatchManager;

namespace VoiceBuilder {

// A patch: named float parameters in its own storage, pushed to its plug-ins by Update.
class BasePatch {
public:
    virtual ~BasePatch() = default;
    virtual bool Construct() = 0;  // builds the patch's voices; false leaves none
    virtual void Update() = 0;
    virtual void Release() = 0;    // releases the voices; the patch object stays
    // The parameter slot of `name`, or null.
    virtual float* GetParameter(const char* name) = 0;
};

// The mastering voice's plug-ins, as the game and the movie player reach them.
class MasterVoiceWrapper {
public:
    zt::audio::core::PlugIn* GetSubMixPlugin() const;
    zt::audio::core::PlugIn* GetGainFaderPlugin() const;
    zt::audio::core::PlugIn* GetDacPlugin() const;
    zt::audio::core::Voice* mpVoice = nullptr;
};

// The global patch; for now its one voice is "Master".
class Global_Patch : public BasePatch {
public:
    static constexpr const char* kSampleRate = "Sample rate 06C78B87";
    static constexpr const char* kMode = "Mode E84E67F2";
    bool Construct() override;
    void Update() override;
    void Release() override;
    float* GetParameter(const char* name) override;
    MasterVoiceWrapper* GetMaster() { return &mMaster; }

private:
    MasterVoiceWrapper mMaster;
    float mSampleRate = 32000.0f;
    float mMode = 5.0f;
};

}  // namespace VoiceBuilder

class ZtPatchManager {
public:
    virtual ~ZtPatchManager() = default;
    void Init(Qe::Allocator::ICoreAllocator* allocator);
    void RegisterPatches();
    bool RegisterPlugins(zt::audio::core::PlugInRegistry* registry);  // caller holds the system lock
    bool LoadPatchData(Qe::Allocator::ICoreAllocator* allocator);
    void InitializePatch(VoiceBuilder::BasePatch* patch);
    bool ConstructPatch(VoiceBuilder::BasePatch* patch);
    void ReleasePatchData();
    void Deinit();
    Qe::Allocator::ICoreAllocator* GetAllocator() const { return mpAllocator; }

private:
    Qe::Allocator::ICoreAllocator* mpAllocator = nullptr;
};

}  // namespace Vyk::Audio
