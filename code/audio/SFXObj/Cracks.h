#pragma once
// The click of each wheel over a seam: the joints of a paved grid (cells of a pattern's size and
// rotation), the boards of a slatted surface (by distance rolled, the back wheels half a metre
// after the front), and the edge where one ground material meets another. Each click is a
// one-shot Class_Seams per wheel, found in UpdateParams and played in ProcessUpdate.

#include <cstdint>

#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Audio {

// The members of a wheel's next seam.
struct SeamData {
    int32_t dry_Level, wet_Level, azimuth, pitch, lowPass, highPass, speed, surface, wheelType, patterns, turning, rattleVol,
        transitionVol;
    uint8_t manual, pushing, triggerSound;
};

class SFXObj_Cracks : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kNoCell = 2147483647;
    static constexpr int32_t kTickWrap = 32768;
    static constexpr int32_t kSlatPatternId = 10;
    static constexpr float kBackWheelLag = 50.0f;  // cm between the front and back pairs' slat clicks
    static constexpr float kBackIdle = 999.0f;     // the back counter waiting for the front's next click

    SFXObj_Cracks();
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void InitSFX() override;
    void Detach() override {}
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;

    // True when a transition seam played (then nothing else happens this frame).
    bool CheckForSurfaceChanges();
    void ProcessWheels(int32_t direction);
    bool InContactWithCrack(int32_t wheel, int32_t direction);
    int32_t GetCrackSurface(int32_t wheel, bool transition) const;
    void PlaySeam(int32_t wheel, bool transition);
    void TriggerSounds();
    // The cell of a position along a direction of the current pattern's grid; kNoCell when the
    // cell size is 0 or the position is not a number.
    int32_t CellOf(int32_t wheel, int32_t direction) const;
    bool IsManual() const;

    Attrib::Gen::aud_cracks mCracksAttrib;
    uint64_t mCracksKey;  // the collection it points at
    SeamData mSeams[4]{};
    int32_t mLastCrackInDirection[2][4];
    float mDistanceSinceLastSlat[2] = {0.0f, kBackIdle};
    int32_t mPreviousWheelMaterial[4] = {kMaterialNone, kMaterialNone, kMaterialNone, kMaterialNone};
    uint8_t mbValidPreviousData = 0;
    int32_t mCurrentTick = 0;
    int32_t mSeamTick[4] = {};
    int32_t mLastTurn = 0;
};

}  // namespace Vyk::Audio
