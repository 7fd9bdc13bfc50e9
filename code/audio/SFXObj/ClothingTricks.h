#pragma once
// The skater's body and the board in the air: the flapping of clothes and the wind at speed, the
// body sliding along the ground in a bail, and the whoosh of the board flipping and spinning in an
// air trick (one sound per trick, ended on landing or when the trick changes).

#include <cstdint>

#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Dulk {
class C_cloth_flapping;
class C_body_slide;
class Class_Flips;
}  // namespace Dulk

namespace Vyk::Audio {

enum eFootStepSurface : int32_t {
    eFootStepSurface_SmoothConcrete = 0,
    eFootStepSurface_Wood = 1,
    eFootStepSurface_RoughConcrete = 2,
    eFootStepSurface_Dirt = 3,
};

struct tBodySlide {
    Dulk::C_body_slide* mpBodySlide = nullptr;
    int32_t duration = 0;  // accumulated slide time, in the tuning's steps
    void SafeDestroy();
};

class SFXObj_Clothing : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kTorso = 1;

    SFXObj_Clothing();
    ~SFXObj_Clothing() override { Destroy(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;

    int32_t FlapSpeed() const;  // the skater's speed on the 0..1000 scale of Flap_Max_Speed
    void HandleFlapping();
    void UpdateFlapping();
    void GetBodySlideInfo(int32_t* surface, int32_t* speed, bool* sliding) const;
    void CheckForBodySlides();
    void UpdateBodySlides();

    Attrib::Gen::aud_collisions mCollisionsAttrib;
    Dulk::C_cloth_flapping* mpFlapping = nullptr;
    tBodySlide mTheBodySlide;
};

class SFXObj_Tricks : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    ~SFXObj_Tricks() override { Destroy(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float) override { CheckForBoardFlips(); }
    void ProcessUpdate() override { UpdateBoardFlips(); }

    // min(1000, trunc(1000 × |value| / max)); 0 below the threshold or for a maximum of 0.
    static int32_t GetAngularValue(int32_t threshold, float value, float max);
    void AxisSpeeds(int32_t* x, int32_t* y, int32_t* z) const;
    int32_t GameSpeed() const;
    void CheckForBoardFlips();
    void UpdateBoardFlips();

    Dulk::Class_Flips* mpBoardFlip = nullptr;
    int32_t mCurTrick = -1;
};

}  // namespace Vyk::Audio
