#pragma once
// What the animation side hands a skater's physics each step: the pose in world and local space,
// the motion graph's intents and attributes, stance, the current trick and the outside requests.
// One per skater, made by the actor with the rig's bone count.

#include <cstdint>

#include "entitytypes/Intents.h"
#include "physdata/InputRecords.h"
#include "phystypes/AnimOutTrickData.h"
#include "scaffold/BoundedList.h"
#include "Zadivo/Attribute.h"
#include "ztmath/Matrix.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::Skater {

class MgAttributes;

// The animation attributes of one step; a 31st is refused.
class AnimOutPhysInAtts : public BoundedList<Zadivo::Attribute, 30> {
public:
    AnimOutPhysInAtts() : BoundedList("AnimOutPhysInAtts") {}

    // Each appends its entries in order; false when the list filled and the rest were refused.
    bool AddAttrs(const MgAttributes& attributes);       // the motion graph's (name, value) pairs
    bool AddAttrs(const Zadivo::Attributes& attributes);  // an animation tree's, copied
};

}  // namespace Vyk::Skater

namespace Vyk::Physics {

struct AnimOutPhysIn {
    static constexpr int32_t kMaxBones = 100;  // the largest rig

    // Both pose buffers come from the physics memory category. A bone count outside 1..kMaxBones
    // or a failed allocation is fatal: the physics would read past the buffers later.
    explicit AnimOutPhysIn(int32_t boneCount);
    AnimOutPhysIn(int32_t boneCount, Qe::Allocator::ICoreAllocator& allocator);
    ~AnimOutPhysIn();
    AnimOutPhysIn(const AnimOutPhysIn&) = delete;
    AnimOutPhysIn& operator=(const AnimOutPhysIn&) = delete;

    Qe::Allocator::ICoreAllocator& mAllocator;
    zt::math::fpu::Matrix44AffineTemplate<float>* poseBuffer;
    zt::math::fpu::Matrix44AffineTemplate<float>* localPoseBuffer;
    Intents motionGraphIntents;
    Skater::AnimOutPhysInAtts attributes;
    bool mBoardIsFlipped = false;
    bool mIsRidingSwitch = false;
    bool mIsRidingFakie = false;
    bool mIsWeightForwards = false;
    bool mIsRegularStance = false;
    int32_t mSize;
    float mTimeDelta = 1.0f / 60.0f;
    float mCompression = 0.5f;
    AnimOutTrickData mTrickData;
    ExternalPlayerImpulse mLivingWorldImpulse{{0.0f, 0.0f, 0.0f}};
    bool mLivingWorldImpulseActive = false;
    AIPhysicsInput mAIPhysicsInput;
    bool mAIPhysicsInputActive = false;
    ExternalPlayerReset mExternalPlayerReset{zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()};
    bool mExternalPlayerResetActive = false;
    bool mPreventManualRespawn = false;
    float mTruckTightness = 0.0f;
    float mWheelHardness = 0.0f;
    bool mIsForceBraking = false;
};

}  // namespace Vyk::Physics
