#pragma once
// What the local skater's sound objects share: the player state and physics controller they are
// attached to, the mixer read as angles and pitches, speeds as fractions of tuned maxima, the
// material map (sfx_map), the board's patch parameters, and a journal of the one-shot sounds
// played (for the tests and the trace).

#include <cstdint>

#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SoundObjects.h"

namespace Vyk::Audio {

class CSTATE_Player;

namespace VoiceBuilder {
class PatchInterface;
}

// Fields of an sfx_map entry (byte offsets of its ten big-endian words).
enum eSfxMapField : uint32_t {
    kSfxMaterial = 0,
    kSfxRollingSurface = 4,
    kSfxOllieLandMaterial = 8,
    kSfxSkidSurface = 12,
    kSfxGrindSurface = 16,
    kSfxFootSurface = 20,
    kSfxBodySlideSurface = 24,
    kSfxHardness = 28,
    kSfxCrackSurface = 32,
    kSfxCrackSurfaceSlats = 36,
};

class SFXObj_SkaterBase : public SFXObjBase {
public:
    static constexpr int32_t kMaterialNone = 83;

    // Controller type = bits 4..10 of its object id: 0 the physics, 1 the player's 3D position.
    void AttachController(SndBase* controller) override;
    void SetupSFX(CSTATE_Base* state) override;
    int32_t GetAzimuthFromMixer(int32_t slot) const override;
    int32_t GetPitchFromMixer(int32_t slot) const override;

    // The field of the map's entry for a material; 0 for an entry past the map (its default).
    static int32_t SfxMap(int32_t material, eSfxMapField field);
    // clamp(3.6 × speed / maxKmh, 0, 1); 0 for a maximum of 0 or a speed that is not a number.
    static float SpeedFraction(float metresPerSecond, float maxKmh);
    // trunc(1000 × value / max), not clamped but saturating; 0 for a maximum of 0 or a result
    // that is not a number (a tuning value that reads 0).
    static int32_t PerMille(float value, float max);
    float BoardSpeed() const;
    float FrameSeconds() const;  // the state's frame time

    CSTATE_Player* mpPlayerState = nullptr;
    SFXCTL_PlayerPhysics* mpPhysicsCtrl = nullptr;
    SFXCTL_3DObjPos* mpSFXCTLPlayerPosition = nullptr;
};

// A float written into a patch parameter by its handle (nothing without an engine patch).
void SetPatchFloat(VoiceBuilder::PatchInterface* patch, const void* handle, float value);

// A one-shot or running sound made, in order; the journal keeps the last 64.
struct SkaterSoundPlay {
    const char* name;
    int32_t values[4];
};
inline constexpr uint32_t kKeptSkaterSoundPlays = 64;
void NoteSkaterSound(const char* name, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
uint32_t GetSkaterSoundCount();
const SkaterSoundPlay* GetSkaterSound(uint32_t i);  // among the kept ones; null past them
void ClearSkaterSounds();

// A file name taken from the tuning stays inside its folder: no separators, no "..", no device.
bool IsPlainSoundFileName(const char* name);

}  // namespace Vyk::Audio
