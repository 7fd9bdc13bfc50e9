#pragma once
// The game's answers to the emitter system: emitter descriptions from aud_emitter collections,
// random-emitter sets from aud_wp_emitters, the level's data file "data\audio\EmitterData\<level>.ems",
// and the sound states a volume or a random emitter plays through (a plain emitter in the emitter
// state manager, an ambience or a music volume in the environment state manager).

#include <cstdint>

#include "emittersystem/EmitterSystem.h"

namespace Vyk::Audio {

class VykEmitterSystem : public EmitterSystem {
public:
    static constexpr int32_t kNumReverbPresets = 24;
    static constexpr const char* kDataFilePattern = "data\\audio\\EmitterData\\%s.ems";
    static constexpr const char* kBankFolder = "data\\audio\\MIVO\\";

    using EmitterSystem::EmitterSystem;
    using EmitterSystem::EnterGamePlay;
    ~VykEmitterSystem() override {
        if (IsInGamePlay()) ExitGamePlay();
    }

    // Game play on the current level: bank swapping on, the level's one data file over `box`.
    void EnterGamePlay(const float boxMin[3], const float boxMax[3]);
    void ExitGamePlay() override { EmitterSystem::ExitGamePlay(); }
    // The listener is the given one (the camera's microphone), or the debug camera's position
    // while the debug camera is on (modes 1 and 2).
    void Update(float seconds, const float listener[3]) override;
    // Where the last update heard the emitters from.
    const float* GetListenerUsed() const { return mListenerUsed; }

    eVolumeType GetVolumeType(uint64_t key) override;
    int32_t GetNumEmitters(uint64_t set) override;
    uint64_t GetRandomEmitterKey(uint64_t set, int32_t index) override;
    int32_t GetEmitterWeight(uint64_t set, int32_t index) override;  // 10 past the weights
    // "data\audio\MIVO\<bank>": false for no bank, one that leaves the folder, or too long a name.
    bool GetEmitterFilename(uint64_t key, char* buffer, uint32_t size) override;
    float ChooseTimeForNextRandomEmitter(uint64_t set) override;
    void PlayEmitter(tEmitterStatus& status) override;
    bool EmitterIsValid(uint64_t key) override;
    void PlayVolume(tEmitterVolumeStatus& status) override;
    void UpdateVolume(tEmitterVolumeStatus& status) override;
    uint64_t GetEmitterKey() override { return 0; }
    uint64_t GetKeyFromVolume(const tEmitterVolume& volume) override;
    bool IsStateAttached(const CSTATE_Base* state) override;
    void DetachState(CSTATE_Base* state) override;
    int32_t GetNotifyValue(uint64_t key);
    bool VerifyReverbKey(uint64_t key);
    void SetRenderAudioSpheres(bool) {}
    bool GetRenderAudioSpheres() const { return false; }
    void SetDynamicCameraMode(int32_t) {}
    void SetDynamicCameraPosition(const float*) {}

    // A music volume's dry or wet level: the emitter's bounds with the default music emitter's
    // value replacing the lower bound for a falling curve (types 0-4), the upper for a rising one.
    static float ClampMusicVolume(float a, float b, float c, float distance, int32_t falloffType);
    void GetMusicVolumes(float distance, uint64_t key, float* dry, float* wet);
    static uint64_t DefaultMusicEmitterKey();

    // The reverb preset table's keys (collection keys of aud_emitter reverb presets).
    static const uint64_t verbHash[kNumReverbPresets];

    // What was played, for the trace and tests.
    uint32_t GetVolumePlays() const { return mVolumePlays; }
    uint32_t GetRandomPlays() const { return mRandomPlays; }

private:
    void PlayEmitterVolume(tEmitterVolumeStatus& status);
    void UpdateEmitterVolume(tEmitterVolumeStatus& status);
    void PlayAmbianceVolume(tEmitterVolumeStatus& status);
    void UpdateAmbianceVolume(tEmitterVolumeStatus& status);
    void PlayMusicVolume(tEmitterVolumeStatus& status);
    void UpdateMusicVolume(tEmitterVolumeStatus& status);
    static char sDataFileName[96];
    uint32_t mVolumePlays = 0, mRandomPlays = 0;
    float mListenerUsed[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace Vyk::Audio
