#pragma once
// The snapshot controller (Sna0): a string parameter, the selector, names one of the patch's
// snapshots; selecting one fades each of its output parameters from its current value to the
// snapshot's input value over the snapshot's fade time, by the entry's curve. The fade advances
// by the system's mElapsedTime on every update.

#include <cstdint>

#include "audiocore/ztaudiocontroller/System.h"

namespace zt::audio::controller {

enum Fader : uint32_t {
    kStubInterpolate = 0,
    kLinearInterpolateFloat,
    kLinearInterpolateDouble,
    kLinearInterpolateInt,
    kSineInterpolateFloat,
    kSineInterpolateDouble,
    kSineInterpolateInt,
    kInverseSineInterpolateFloat,
    kInverseSineInterpolateDouble,
    kInverseSineInterpolateInt,
};

// One entry of the active snapshot: its two ends (int, float or double, host order) and its curve.
struct ParameterFadeState {
    uint8_t startValue[8];
    uint8_t endValue[8];
    be<uint32_t> pFader;  // a Fader
    uint32_t pad;
};
static_assert(sizeof(ParameterFadeState) == 24);

// The instance and the fade states after it live in the patch's block, in console memory.
class Snapshot {
public:
    static const ControllerDescriptor& GetDescriptor();
    static uint32_t GetSize(const void* data);  // 68 + 24 per parameter a snapshot may list
    static bool Check(const PatchHeaderBinary* header, const void* data, uint32_t size);
    static void Resolve(System* system, PatchHeaderBinary* header, void* data);
    static int32_t CreateInstance(Patch* patch, void* data, void* instance);
    static uint32_t Update(Patch* patch, void* instance);
    // Writes the fade's value at t (0 to 1) through the output handle.
    static void Interpolate(Fader fader, Patch* patch, const ParameterFadeState& state, ParameterHandle output, float t);

    void SelectNewSnapshot(Patch* patch, const char* name);
    void Fade(Patch* patch);

    ptr32<SnapshotHeaderBinary> mpSnapshotHeaderBinary;
    ptr32<SnapshotBinary> mpSnapshotBinary;
    ptr32<SnapshotParameterMapBinary> mpSnapshotParameterMapBinary;
    char mCurrentSnapshotName[kNameSize];
    ptr32<SnapshotParameterMapBinary> mpCurrentSnapshotParameterMapBinary;
    ptr32<SnapshotParameterMapBinary> mpCurrentSnapshotParameterMapBinaryEnd;
    uint8_t mFadeInProgress;
    uint8_t pad[3];
    be<float> mTargetFadeTime;
    be<float> mCurrentFadeTime;
    ptr32<ParameterFadeState> mpParameterFadeState;
};
static_assert(sizeof(Snapshot) == 68);

}  // namespace zt::audio::controller
