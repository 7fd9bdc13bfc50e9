#pragma once
// The wheels spinning down when they leave the ground (in the air, in a manual), from a point of
// a spin-down recording that matches the board's speed, two recordings alternating; and the
// grind loop while the skater grinds or slides on a rail or ledge.

#include <cstdint>

#include "code/audio/SFXObj/SkaterSoundBase.h"

namespace Dulk {
class Class_grind;
}

namespace Vyk::Audio {

namespace VoiceBuilder {
class WheelsSpindown_Patch;
class WheelsSubmix_Patch;
}  // namespace VoiceBuilder

enum eWheelsType : int32_t { eWheelsType_InAir = 0, eWheelsType_InManual = 1, eWheelsType_Max = 2 };

class SFXObj_Wheels : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kAssetGroup = 3;
    static constexpr const char* kFolder = "data\\audio\\WheelSpins\\%s";

    SFXObj_Wheels();
    ~SFXObj_Wheels() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void ProcessUpdate() override;

    void ProcessWheels(eWheelsType type, bool active, uint8_t& playing);
    void StartWheelsSound(eWheelsType type);
    // Where the recording starts, in its length's unit: length × (1 − speed fraction).
    float StartPosition(float length) const;
    void StartWheelVoice(eWheelsType type, int32_t recording, float start);
    void UpdateWheelsSound(eWheelsType type);
    void UpdateWheelsVoice(eWheelsType type, float gain, float pitch);
    void FreeWheelVoice(eWheelsType type);
    bool HasVoice(eWheelsType type) const { return mVoiceBuilt[type]; }
    void UpdateSubmix();

    const void* mpWheelsData[2] = {};
    uint8_t* mpSeekTable[2] = {};
    uint32_t mSeekTableSize[2] = {};
    float mSampleLength[2] = {};
    uint8_t mbPlayingAirWheels = 0, mbPlayingManualWheels = 0;
    VoiceBuilder::WheelsSubmix_Patch* mWheelsSubmix = nullptr;
    bool mSubmixBuilt = false;
    VoiceBuilder::WheelsSpindown_Patch* mpWheelsPatch[eWheelsType_Max] = {};
    bool mVoiceBuilt[eWheelsType_Max] = {};
    int32_t mLastRecording[eWheelsType_Max] = {-1, -1};  // which recording each voice started with
    uint8_t mbPlayData1 = 1;
    float mMaxSpeed = 0.0f;
};

class SFXObj_Rail : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    ~SFXObj_Rail() override { Destroy(); }
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;

    void GetGrindParams(int32_t* speed, int32_t* parts, int32_t* surface) const;
    static int32_t CalcPartsFromType(int32_t grindType);
    // The tuning array's entry for a surface (past its length: the last entry; none: 0).
    static float RailArray(const char* name, int32_t surface, int32_t parts);
    static float GetRailVolumeMultiplier(int32_t surface, int32_t parts);
    static int32_t GetLevel(const char* prefix, int32_t surface, int32_t parts);

    Dulk::Class_grind* mpRailSound = nullptr;
};

}  // namespace Vyk::Audio
