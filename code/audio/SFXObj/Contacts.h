#pragma once
// The skater's contacts with the world as sounds: wheel hits and landings (how many wheels, in
// which order), ollies, the tick of the wheels when a manual ends, foot catches, pushes, foot
// scrapes and drags, hand grabs, the impacts of the board and trucks on rails and landings, and
// the body's impacts in bails (part, cloth and breaking bone).
// One-shots are sound-interface objects made with all their members and released at once; the
// foot drag is kept while it sounds. Analysis in UpdateParams, output in ProcessUpdate.

#include <cstdint>

#include "code/audio/SFXObj/SkaterSoundBase.h"
#include "code/audio/States/SoundStates.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Dulk {
class Class_foot_drag;
}

namespace Vyk::Audio {

enum eOLMaterial : int32_t { eOLMaterial_Concrete = 0, eOLMaterial_Wood = 1 };
enum eNumWheels : int32_t { eNumWheels_Four = 0, eNumWheels_TwoFirst, eNumWheels_TwoLast, eNumWheels_One, eNumWheels_Tick, eNumWheels_Max };
enum eFootCatchType : int32_t { eFootCatchType_First_foot = 0, eFootCatchType_Second_foot, eFootCatchType_Both_feet };
enum eHandGrabType : int32_t { eHandGrabType_In_Air = 0, eHandGrabType_On_Ground, eHandGrabType_Release };
enum eCollisionSource : int32_t { eCollisionSource_Player = 0, eCollisionSource_Board = 1 };

// One row of the collision table: the collision sound type (-1 silent) and its flags.
struct tAudioSurfaceMapping {
    int32_t mivo_type;
    uint8_t onlySoft;
    uint8_t playLand;
};
const tAudioSurfaceMapping& AudioSurfaceMapping(int32_t material);  // material 83 or more: a silent row

struct tWheelHitInfo {
    int32_t hitLevel, material, wheelType, volume, azimuth, pitch, dry_Level, wet_Level, lowPass, hiPass, numWheels;
    uint8_t triggerSound;
    void Reset() {
        hitLevel = material = wheelType = volume = azimuth = pitch = 0;
        dry_Level = wet_Level = 32767, lowPass = 25000, hiPass = 0, numWheels = eNumWheels_Max, triggerSound = 0;
    }
};
struct tOllie {
    int32_t volume = 0, azimuth = 0, pitch = 0, material = 0, velocity = 0;
    uint8_t triggerSound = 0;
    void Init() { *this = tOllie{}; }
};
struct tFootInfo {
    uint8_t bWasInAir = 0;  // whether this foot was on the deck last frame
    float mTimeInAir = 0.0f;
    void Init() { *this = tFootInfo{}; }
};

class SFXObj_Contacts : public SFXObj_SkaterBase {
public:
    static const TypeInfo s_TypeInfo;
    static constexpr int32_t kLandSlots = 4;

    SFXObj_Contacts();
    ~SFXObj_Contacts() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float seconds) override;
    void ProcessUpdate() override;

    bool CheckForManual();
    void CheckForWheelHits(bool manualEnded);
    void CheckForJumpsAndLands();
    void TakeOffGround();
    void LandGround();
    void CheckForStops();
    void UpdateJumpsAndLands();
    void LandGroundTrigger();
    void LandRailTrigger();
    void TriggerSounds();
    void UpdateFootCatches();
    void UpdateFootScrapes();
    void UpdateStops();
    void UpdatePushes();
    void UpdateHandGrabs();
    void UpdateBoardCollisions();
    void CheckForBodyCollisions();
    void UpdateBodyCollisions();
    void PlayWheelHit(eNumWheels numWheels, int32_t level);
    void PlayWheelHitSound(const tWheelHitInfo& info);
    void PlayFootCatchHelper(float speed, int32_t foot);
    void PlayFootCatch(eFootCatchType type, int32_t foot, float speed);
    void PlayHandGrabSound(eHandGrabType type);
    void PlayCollisionSound(int32_t impactor, int32_t surface, int32_t impactorVelocity, int32_t surfaceVelocity,
                            int32_t impactorVolume, int32_t surfaceVolume, eCollisionSource source);
    int32_t GetOllieLandType(int32_t* wheelType) const;
    int32_t GetPushSurface() const;
    int32_t GetFootDragSurface(bool manualBraking) const;
    int32_t GetRailMaterial() const;
    static int32_t GetCollisionLevel(float x) { return SoundTruncToInt(1000.0f * x); }
    static int32_t GetAdjustedHardness(int32_t material);
    int32_t FirstLandedMaterial() const;
    bool PlayFootDragForPowerSlide() const;
    void UpdateTunableValues();

    tWheelHitInfo mOutOfManual{};
    tOllie mOllie;
    uint8_t mLastInAir = 0, mLastInManual = 0, mLastInGrind = 0, mTriggerLandCollision = 0, mTriggerLandRail = 0, mLastWasPushing = 0;
    float mTimeSinceLandBuffer = 0.0f;
    Dulk::Class_foot_drag* mpFootDrag = nullptr;
    uint8_t mWheelPlayed[4] = {1, 1, 1, 1};
    tWheelHitInfo mLand[kLandSlots]{};
    float mBodyPartCollisionCounter[8] = {};  // cool-down per body part, in frames
    float mBoardCollisionCounter = 0.0f;
    int32_t mNumFramesOfNoCollision = 0;  // the cool-down and threshold of the part being examined
    float mMinCollisionForce = 0.0f;
    float mMaxBodyCollisionForce = 0.0f;  // the largest body contact force of the last analysis
    int32_t mLandingImpactVol = 0, mLandingDecayVol = 0, mLandingSwtVol = 0, mLandingReverbVol = 0, mLandingTicVol = 0;
    int32_t mOlliesPreOllieVol = 0, mOlliesAttackVol = 0, mOlliesDecay1Vol = 0, mOlliesDecay2Vol = 0, mOlliesReverbVol = 0;
    int32_t mCollisionImpactVol = 0, mCollisionSwtVol = 0;
    float mTimeInAir = 0.0f;
    uint8_t mbWasWipingOut = 0;
    tFootInfo mFeet[2];  // 0 right foot, 1 left foot
    float mBothFeetTimeInAir = 0.0f;
    uint32_t mNumFeetOnBoard = 0;
    uint8_t mHandGrabsOn[2] = {}, mHandGrabsOff[2] = {};
    uint8_t mbFirstCollision = 0, mbInBailLastUpdate = 0;
    int32_t mLandTick = 0;
    Attrib::Gen::aud_collisions mCollisionsAttrib;
    Attrib::Gen::aud_contacts mContactsAttrib;
};

}  // namespace Vyk::Audio
