#pragma once
// Helps the board arrive on a targeted rail in a grindable pose. Each step of the flight it
// predicts the deck a few frames ahead, finds which of five points of the board (deck middle,
// nose, front truck, back truck, tail) crosses the rail's plane first and how far from the rail,
// picks the grind kind those crossings allow, and hands the skeleton a small position offset and
// turn so that the chosen point meets the rail at the kind's angle. One per skater; the known-air
// state starts it with the targeted rail and switches it on and off, the skeleton asks it for the
// adjustment every step.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "physgrindcollision/GrindGeometry.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysOut;
struct ProcessedPhysIn;

enum eGrindAirAdjust_Contact : int32_t {
    GRIND_AIR_CONTACT_DECK = 0,
    GRIND_AIR_CONTACT_NOSE = 1,
    GRIND_AIR_CONTACT_FRONT_TRUCK = 2,
    GRIND_AIR_CONTACT_BACK_TRUCK = 3,
    GRIND_AIR_CONTACT_TAIL = 4,
    NUM_GRIND_AIR_CONTACTS = 5,
};

enum eGrindAirAdjust_Type : int32_t {
    GRIND_AIR_TIPSLIDE_NOSE = 0,
    GRIND_AIR_TIPSLIDE_TAIL = 1,
    GRIND_AIR_BOARDSLIDE = 2,
    GRIND_AIR_5050 = 3,
    GRIND_AIR_5_0_FRONT = 4,
    GRIND_AIR_5_0_BACK = 5,
    NUM_GRIND_AIR_TYPES = 6,
};

// What the known-air state starts the adjustment with: the targeted rail and the board directions
// its grind kinds would take there.
struct GrindAirAdjustIn {
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
    GrindPrimitive mGrindPrimitive;
    PossibleGrindOrientations mGrindOrientations;
    Mat mTargetOrientations[6];
};

struct GrindAirAdjustOut {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    Vec3 mGrindDirection{0.0f, 0.0f, 0.0f};
    Vec3 mOffset{0.0f, 0.0f, 0.0f};            // total position offset, world space
    Vec3 mOrientationEuler{0.0f, 0.0f, 0.0f};  // radians: x about the rail, y about up
    bool mAdjustmentRequired = false;
};

struct GrindAirAdjustTargets {
    float mAngle = 0.0f;       // degrees between the board's long axis and the rail
    float mAngleRange = 0.0f;  // degrees
    float mMaxDistance = 0.0f;
    float mAngleAssistFactor = 0.0f;
    eGrindAirAdjust_Contact mContact = GRIND_AIR_CONTACT_DECK;
};

// The four per-kind factors are in the order tipslide, boardslide, 50-50, 5-0.
struct GrindAirAdjustTuning {
    float mKickOffsetScale;    // share of the kick length at which the nose and tail points sit
    float mAirAdjustLift;      // m/s², upward, added to gravity in the prediction
    int32_t mFramesToTest;     // frames to predict; more than the arrays hold are cut to 12
    float mMaxTotalOffset;     // m
    float mMaxOffsetPerFrame;  // m per step
    float mMaxAngleStep;       // degrees per step
    float mReachFactors[4];    // on the truck distance: each kind's largest miss
    float mAngleAssistFactors[4];
    float mAngleRanges[4];     // degrees
    float mDeckFlatLength;     // physicsdeck: between the kicks
    float mDeckKickLength;
    float mDeckKickAngle;      // degrees
    float mTruckOffset;        // physicstrucks: beyond half the flat length
    float mTruckHeight;        // truck contact height in deck space
};

const GrindAirAdjustTuning& DefaultGrindAirAdjustTuning();
// physics_grinds_air, physicsdeck and physicstrucks "default" when the vault has them, ours
// otherwise.
GrindAirAdjustTuning GrindAirAdjustTuningFromAttributes();

class GrindAirAdjust {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    static constexpr int kMaxFramesToTest = 12;

    // Tuning from the vault: the targets at construction and each start, the rest at each step.
    GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn);
    // Fixed tuning (tools and tests).
    GrindAirAdjust(const PhysOut* physOut, const ProcessedPhysIn* processedPhysIn, const GrindAirAdjustTuning& tuning);

    void Start(const GrindAirAdjustIn& in);                // a flight toward a targeted rail
    GrindAirAdjustOut UpdateGrindAdjust(const Mat& deckTransform);  // every step; the argument is unused

    // Set by the known-air state.
    bool mStarted = false;    // started since the known-air state was last left
    bool mActivated = false;  // adjustments are wanted

    // What the last step found (tests and debugging).
    int32_t GetChosenGrindType() const { return mChosenGrindType; }    // eGrindAirAdjust_Type, -1 none
    int32_t GetChosenContact() const { return mChosenContact; }        // eGrindAirAdjust_Contact, -1 none
    int32_t GetLastChosenGrindType() const { return mLastChosenGrindType; }
    bool IsChosenContactValid() const { return mChosenContactValid; }
    float GetFramesToHitGrindPlane(int contact) const { return mFramesToHitGrindPlane[contact]; }  // -1 none
    float GetDistanceToGrind(int contact) const { return mDistanceToGrind[contact]; }
    float GetClosestFrameToHit() const { return mClosestFrameToHit; }
    float GetChosenPredictedAngle() const { return mChosenPredictedAngle; }  // degrees
    float GetAngleBetweenDeckZandGrind(int frame) const { return mAngleBetweenDeckZandGrind[frame]; }
    int32_t GetNumFramesToTest() const { return mNumFramesToTest; }
    const GrindAirAdjustTargets& GetTargets(int type) const { return mTargets[type]; }
    const Vec3& GetOffsetPos(int contact) const { return mOffsetPos[contact]; }
    const Vec3& GetContactPos(int frame, int contact) const { return mContactPos[frame][contact]; }
    const Vec3& GetTotalAdjust() const { return mTotalAdjust; }
    const Vec3& GetPosAdjustPerFrame() const { return mPosAdjustPerFrame; }
    const Vec3& GetOrientTotalAdjust() const { return mOrientTotalAdjust; }
    const Vec3& GetOrientAdjustPerFrame() const { return mOrientAdjustPerFrame; }
    float GetXAngleDist() const { return mXAngleDist; }  // degrees
    float GetYAngleDist() const { return mYAngleDist; }  // degrees

private:
    GrindAirAdjustTuning Tuning() const;
    void InitTargets(const GrindAirAdjustTuning& t);
    void PredictDeck(const GrindAirAdjustTuning& t);
    void SelectContactPoint();
    void SelectGrind();
    bool IsThisGrindTypeWithinRange(int type) const;
    void UpdateOffset(const GrindAirAdjustTuning& t, GrindAirAdjustOut& out);
    void UpdateAngle(const GrindAirAdjustTuning& t, GrindAirAdjustOut& out);
    float BoardAngleToRail(const Vec3& tailToNose) const;  // degrees, signed
    int FrameOf(float crossing) const;                      // a crossing frame rounded into the predicted frames

    GrindAirAdjustTargets mTargets[NUM_GRIND_AIR_TYPES];
    const PhysOut* mPhysOut;
    const ProcessedPhysIn* mProcessedPhysIn;
    GrindAirAdjustIn mGrindAirAdjustIn{};
    Mat mDeckTransform[kMaxFramesToTest]{};
    Vec3 mOffsetPos[NUM_GRIND_AIR_CONTACTS]{};
    Vec3 mContactPos[kMaxFramesToTest][NUM_GRIND_AIR_CONTACTS]{};
    Vec3 mGrindPlaneIntersection[NUM_GRIND_AIR_CONTACTS]{};
    Vec3 mNearestPointOnGrind[NUM_GRIND_AIR_CONTACTS]{};
    Vec3 mWorldOffsetToHitGrind[NUM_GRIND_AIR_CONTACTS]{};
    float mFramesToHitGrindPlane[NUM_GRIND_AIR_CONTACTS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    float mDistanceToGrind[NUM_GRIND_AIR_CONTACTS]{};
    float mAngleBetweenDeckZandGrind[kMaxFramesToTest]{};
    Mat mGrindTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Mat mGrindVelTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Vec3 mPosAdjustPerFrame{0.0f, 0.0f, 0.0f};
    Vec3 mTotalAdjust{0.0f, 0.0f, 0.0f};
    Vec3 mOrientAdjustPerFrame{0.0f, 0.0f, 0.0f};
    Vec3 mOrientTotalAdjust{0.0f, 0.0f, 0.0f};
    bool mChosenContactValid = false;
    int32_t mChosenContact = -1;
    int32_t mChosenGrindType = -1;
    int32_t mLastChosenGrindType = -1;
    float mChosenPredictedAngle = 0.0f;
    float mXAngleDist = 0.0f;
    float mYAngleDist = 0.0f;
    float mClosestFrameToHit = 0.0f;
    int32_t mNumFramesToTest = 0;
    bool mHasFixedTuning = false;
    GrindAirAdjustTuning mFixedTuning{};
};

}  // namespace Vyk::Physics
