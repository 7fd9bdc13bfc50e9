#pragma once
// The vocabulary by which animation steers physics: the attributes active in a step (pushing,
// braking, turning, jumping, grabbing, coffins, grind names, wipeouts) decoded into the processed
// input and the small animation result. The skeleton runs this before anything reads its input.

#include <cstdint>

namespace Zadivo {
struct HierarchyData;
}

namespace Vyk::Physics {

struct AnimOut;
struct AnimOutPhysIn;
struct ProcessedPhysIn;

// What the decoding reads of the skeleton.
struct AnimAttributeSource {
    const AnimOutPhysIn* mAnimOutPhysIn = nullptr;     // null: only the fixed first and last steps run
    const Zadivo::HierarchyData* mHierarchy = nullptr;  // contact bone names are looked up in it
    int32_t mTrajNodeBoneId = -1;                       // the trajectory bone in the pose buffer
    int32_t mRightToeBaseBoneId = -1;                   // the hierarchy bone of the right toe part
    float mTimeDelta = 1.0f / 60.0f;                    // the skeleton's
    float mJumpAdjustX = 0.0f, mJumpAdjustZ = 0.0f;
};

// anim_motion "jumping" and physics_jump "default".
struct AnimAttributeTuning {
    bool mNormaliseJumpStrength = false;
    float mJumpStrengthLowThreshold = 0.0f;
    float mJumpStrengthHighThreshold = 1.0f;
    bool mUseSkeletonJumpAdjust = false;
};

// From the global tuning collection as it stands now; without it, the values above.
AnimAttributeTuning AnimAttributeTuningFromAttributes();

// Sets flags (clearing only mOB_On and, by assignment, the grind-facing flag) and assigns values;
// the controller clears the input's flags before each step. The list is read to its count, at
// most 30 entries; names are compared as whole packed names. Returns how many plain or live
// contact entries it ignored because it reads no attribute of that name (a contact's bone is
// still taken).
uint32_t ProcessAnimAttributes(const AnimAttributeSource& source, const AnimAttributeTuning& tuning, ProcessedPhysIn& in,
                               AnimOut& out);
uint32_t ProcessAnimAttributes(const AnimAttributeSource& source, ProcessedPhysIn& in, AnimOut& out);

// A time delta of an animation record that is not positive and finite counts as 1/60; the first
// such delta is reported, the rest counted (BadTimeDeltaCount).
float UsableTimeDelta(float dt, const char* what);
uint32_t BadTimeDeltaCount();

}  // namespace Vyk::Physics
