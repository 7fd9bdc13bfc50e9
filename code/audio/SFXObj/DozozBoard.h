#pragma once
// The board's sound: the rolling of the wheels (grain players for the seven grain surfaces, a
// sound-interface rolling object for the seven others), the rattle of a push, the skid of sliding
// wheels, the squeak of tilted trucks and the ducking of the rolling on patterned pavement. Two
// rolling slots let one surface fade out while the next starts. Reads the skater's physics
// controller; feeds the mixer inputs 0-4 and reads its outputs 1-16.

#include <cstdint>

#include "GrainPlayer/AudBoard.h"
#include "audiocore/AudioUtils.h"
#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Dulk {
class Class_rolling;
class Class_wheels_skid;
class Class_Squeaks;
class Rolling_Rattle_Class;
}  // namespace Dulk

namespace Vyk::Audio {

namespace VoiceBuilder {
class BoardSubmix_Patch;
}

enum eSurfaceTypes : int32_t {
    eSurfaceType_Plywood = 0,
    eSurfaceType_RoughAsphalt,
    eSurfaceType_RoughConcrete,
    eSurfaceType_SmoothAsphalt,
    eSurfaceType_SmoothConcrete,
    eSurfaceType_WoodRamp,
    eSurfaceType_Aggregate,
    eSurfaceType_Grass,
    eSurfaceType_Dirt,
    eSurfaceType_Metal,
    eSurfaceType_Manhole,
    eSurfaceType_Drain,
    eSurfaceType_Grate,
    eSurfaceType_Vehicle,
    eSurfaceType_Max,  // no surface: in the air, or silenced
};
enum eRollingType : int32_t { eRollingType_Mivo = 0, eRollingType_Grain = 1 };
enum eRollingWheel : int32_t { eRollingWheel_First = 0, eRollingWheel_Second = 1, eRollingWheel_Max = 2 };
enum eDozozBoardSFX : int32_t {
    eDozozBoard_Plywood_Hard_Load = 0,
    eDozozBoard_Aggregate_Hard_NoLoad = 13,
    eDozozBoard_Plywood_Soft_Load = 14,
    eDozozBoard_Aggregate_Soft_NoLoad = 27,
    eDozozBoard_Skids = 28,
    eDozozBoard_Squeaks,
    eDozozBoard_Rattle,
    eDozozBoard_Objects,
    eDozozBoard_Rocks,
    eDozozBoard_Surfaces,
    eDozozBoard_SpiderCracks,
    eDozozBoard_Max = 35,
};

class SFXObj_DozozBoard : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kGrainAssetGroup = 2;
    static constexpr const char* kGrainFolder = "data\\audio\\grains\\%s";

    SFXObj_DozozBoard();
    ~SFXObj_DozozBoard() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : index == 1 ? 1 : -1; }
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;
    void PauseGrains();
    void ResumeGrains();

    // The collection key of a surface with a wheel hardness, and its Load/NoLoad recordings (left
    // untouched for a surface without recordings: the no-surface key).
    static uint64_t GetSurfaceKey(int32_t surface, eWheelType wheels, int32_t* load, int32_t* noload);
    static uint64_t NoSurfaceKey();
    static eRollingType GetRollingType(int32_t surface) { return surface >= 7 && surface <= 13 ? eRollingType_Mivo : eRollingType_Grain; }
    static int32_t RollingSurfaceToMivoIndex(int32_t surface);
    static float GetValueFromSpline(const Attrib::Gen::RawBytes<64>& matrix, float x);
    static float SmoothData(float current, float target, float step);
    static int32_t GetAngularValue(int32_t threshold, float value, float max);
    // The grain recording a surface plays: its own, else the hard-wheel one of the same surface
    // (plywood and soft wheels have none of their own on the disc), else null (silence).
    const void* GrainDataFor(int32_t index, uint32_t* size) const;

    int32_t GetSurfaceType(int32_t slot);
    bool IsInManual();
    eWheelType GetWheelType() const;
    int32_t GetMivoSpeed(int32_t mivoIndex) const;
    int32_t GetRattleSurface() const;
    float GetTurnIntensity();
    bool IsWheelSlide() const;
    void UpdateSurfaceType();
    void UpdateRolling(float seconds);
    void UpdateGForce();
    void UpdateVoices();
    void CheckForSkids();
    void UpdateSkids();
    void CheckForSqueaks();
    void UpdateSqueaks();
    void UpdateRattle();
    void CheckForPatternScaling(float seconds);
    void UpdatePatternScaling();
    void CalcDuckerValues(float* level, int32_t* milliseconds) const;
    int32_t GetPowerSlideSurface() const;
    void StopSlot(int32_t slot);
    void StartSlot(int32_t slot, int32_t surface);
    bool CreateDozozBoardVoice();
    void FreeDozozBoardVoice();
    const Attrib::Gen::aud_skateboard& Leading() const { return mSkateboardAttrib[mFrontLeft]; }

    const void* pBoardData[eDozozBoard_Max] = {};
    uint32_t mBoardDataSize[eDozozBoard_Max] = {};
    Attrib::Gen::aud_skateboard mSkateboardAttrib[2];
    uint64_t mSurfaceKey = 0;
    int32_t mSurfaceType[2] = {eSurfaceType_Max, eSurfaceType_Max};
    Utils::PathLine mPushScale;
    Utils::PathLine mPushFrequency;
    float mfLastTurnIntensity = 0.0f;
    float mfTurnIntensity = 0.0f;
    float mfBreakingIntensity = 0.0f;
    Utils::Slope mSlopeFootBreak;
    AudBoard* mBoardGrainPlayer[2][2] = {};
    VoiceBuilder::BoardSubmix_Patch* mBoardVoicePatch = nullptr;
    bool mBoardVoiceBuilt = false;
    Dulk::Class_wheels_skid* mpWheelSkid = nullptr;
    Dulk::Class_Squeaks* mpSqueaks = nullptr;
    uint8_t mPrevSign = 1;
    Dulk::Rolling_Rattle_Class* mpRattle = nullptr;
    Dulk::Class_rolling* mpRolling[2] = {};
    eRollingType mCurrentRollingType[2] = {eRollingType_Grain, eRollingType_Grain};
    uint8_t mbGrainsInitialized[2] = {};
    int32_t mCurrentSurfacePattern = 0;
    Utils::PathLine mPatternScale;
    uint8_t mbDuckingForSurfacePattern = 0;
    float mDuckingTarget = 1.0f;
    float mVolumeDuckerMin = 1.0f, mVolumeDuckerMax = 1.0f;
    int32_t mVolumeDuckerMinTime = 0, mVolumeDuckerMaxTime = 0;
    int32_t mMivoRollingID[2] = {-1, -1};
    uint8_t mbIsRolling[2] = {};
    int32_t mFrontLeft = eRollingWheel_First;
    uint8_t mbWasInManual = 0;
    float mGForceBowl = 0.0f, mGForceHill = 0.0f;
    int32_t mAddToAngle = 0;
    uint32_t mRandomState = 0x2545F491u;

private:
    void LoadDataForSurface(uint64_t key, int32_t load, int32_t noload);
    uint32_t NextRandom();
};

}  // namespace Vyk::Audio
