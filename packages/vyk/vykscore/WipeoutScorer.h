#pragma once
// Bail scoring: how fast the skater was going when the bail began, how long and how far the body
// fell through the air, how long the wipeout lasted and how badly each skeleton part was hurt.
// A live score while the wipeout runs, the final one in the step it ends.

#include <cstdint>

#include "physout/PhysOut.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/ScoringRecords.h"

namespace Vyk::Score::HoM {

// One skeleton part's state in the running wipeout.
struct BoneInfo {
    void Reset();                                                // damage 0, surface 0, not airborne
    void Update(const Physics::BoneCollisionInfo& collision);    // airborne unless it rests on the world
    EDamageLevel GetDamageLevel(const BoneAttribData& tuning) const;  // highest threshold passed

    float mDamageAmount = 0.0f;
    uint32_t mContactSurfaceID = 0;
    bool mIsAirborne = false;
};

class WipeoutScorer {
public:
    static constexpr int kNumParts = Physics::SkeletonCollisionInfo::kNumBones;  // 0 to 23; 1 to 23 score
    // Links are data: around a cycle whose factors keep the amount above the cut-off, damage would
    // flow for ever. It flows at most this many links from the hit part.
    static constexpr int kMaxDamageDepth = 8;
    static constexpr float kMinDamage = 0.1f;       // smaller amounts neither hurt nor spread
    static constexpr float kRestingNormalY = 0.33f;  // a contact this flat holds the part up

    explicit WipeoutScorer(Physics::PhysOut* physOut);
    void Reset();   // positions, counts, score, flags and bones cleared
    void Update();  // every step, after the collectors

    int64_t GetBoneScore() const;       // points of every part's level
    int32_t GetBailSpeedScore() const;  // by the speed at the bail's start
    int32_t GetBailDurationScore() const;
    int32_t GetDropTimeScore(float seconds) const;
    const BoneInfo& GetBoneInfo(int part) const { return mBoneInfo[part]; }
    bool IsWipingOut() const { return mIsWipingOut; }

    Attrib::Gen::scoring_wipeouts mAttribData;
    Physics::Vec3 mAirStartPos{0.0f, 0.0f, 0.0f};
    Physics::Vec3 mAirApexPos{0.0f, 0.0f, 0.0f};
    Physics::Vec3 mBailStartVelocity{0.0f, 0.0f, 0.0f};
    Physics::PhysOut* mPhysOut;  // not owned
    BoneInfo mBoneInfo[kNumParts];
    uint32_t mWipeoutDurationInFrames = 0;
    uint32_t mAirDurationInFrames = 0;
    uint32_t mMaxAirDurationInFrames = 0;
    // Points of the falls and the bail speed. Graphs are data and may pay negative points, so the
    // sum is kept wide and clamped only where it is reported.
    int64_t mScore = 0;
    float mMaxAirDrop = 0.0f;
    bool mIsWipingOut = false;
    bool mIsAirborne = false;

private:
    void StartWipeout();
    void EndWipeout();
    void UpdateInWipeout();
    void UpdateBones();
    void DamageBone(int part, int from, float amount, int depth);
    void EndAir();
    void FillBoneData(BoneSetScoringOutData& out) const;
    uint32_t TotalScore() const;  // bones, duration and falls, clamped into 0 .. 2^32 - 1
    Physics::Vec3 CentreOfMass() const;
};

}  // namespace Vyk::Score::HoM
