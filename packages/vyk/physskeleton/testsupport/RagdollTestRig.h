#pragma once
// A driven ragdoll on the skate test level, as the skeleton would run it: the skater rig of
// tools/abin read into the skeleton data, the body and its drives in the test world, and a step
// that places the hooks on the animated hips and board, updates the drives, steps the world and
// digests the contacts. The animation holds the rest pose where the owner stands.
//
//   physicstest::PhysicsTestWorld world;
//   ragdolltest::Ragdoll ragdoll(world);
//   ragdoll.Step(world, 60);

#include <memory>

#include "physskeleton/SkeletonBody.h"
#include "physskeleton/SkeletonDrives.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"
#include "physutility/testsupport/PhysicsTestWorld.h"

namespace ragdolltest {

using namespace Vyk::Physics;

class Ragdoll {
public:
    explicit Ragdoll(physicstest::PhysicsTestWorld& world, const SkeletonTuning& tuning = DefaultSkeletonTuning(),
                     Vyk::Character::eHatType hat = Vyk::Character::eHatType_None,
                     const corvalo::tools::abin::SkaterRig& rig = corvalo::tools::abin::MakeSkaterRig())
        : mImage(rig), mWorld(world) {
        mOk = mImage.Init(mData);
        if (!mOk) return;
        for (int p = 0; p < kNumParts; ++p) mAnimPoses[p] = mData.mBoneToVolume[p] * mData.mPhysicsPoseBuffer[p];
        mBody = std::make_unique<SkeletonBody>(&world.GetOwner(), world.GetIsland(), mData, mState, hat, tuning);
        mDrives = std::make_unique<SkeletonDrives>(&world.GetOwner(), world.GetIsland(), mData, mBody.get());
        mState.Reset(*mBody->mAssembly);
    }
    // The drives go before the body whose parts they hold.
    ~Ragdoll() {
        mDrives.reset();
        mBody.reset();
    }

    bool ok() const { return mOk; }
    SkelMatrix World(int part) const { return mAnimPoses[part] * mWorld.GetOwner().GetTransform(); }

    // One simulation step; `ragdoll` runs the wipeout following with no animated share.
    void Step(int steps = 1, bool ragdoll = false, bool dangerZone = false) {
        for (int i = 0; i < steps; ++i) {
            if (ragdoll) {
                mDrives->UpdateRagdoll(mAnimPoses, 0.0f, 0.0f, 0.0f);
            } else {
                mDrives->HookSetHipsTransform(World(SkeletonDataBase::PART_HIPS));
                mDrives->HookSetSkateboardTransform(World(SkeletonDataBase::PART_SKATEBOARD_ROOT));
                mDrives->Update(mAnimPoses);
            }
            mWorld.Step(1, ragdoll);
            mState.UpdatePhysicsRecord(*mBody->mAssembly, SkelVector3(0, 1, 0));
            const SkelVector3 hipsVelocity = mState.mPhysRecord.mVelocity[SkeletonDataBase::PART_HIPS];
            mBody->UpdatePostPhysics(1.0f / 60.0f, mWorld.GetOwner().GetPosition(), SkelVector3(0, 1, 0),
                                     hipsVelocity, dangerZone, false);
        }
    }

    // The largest distance of a part from its animated place.
    float LargestError() const {
        float worst = 0.0f;
        for (int p = 0; p < kNumParts; ++p) {
            const SkelVector3 d = mBody->GetPosition(uint32_t(p)).wAxis - World(p).wAxis;
            worst = std::max(worst, std::sqrt(zt::math::fpu::MagnitudeSquared(d)));
        }
        return worst;
    }

    skeletontest::RigImage mImage;
    physicstest::PhysicsTestWorld& mWorld;
    SkeletonData mData;
    SkeletonState mState;
    SkelMatrix mAnimPoses[kNumParts];
    std::unique_ptr<SkeletonBody> mBody;
    std::unique_ptr<SkeletonDrives> mDrives;
    bool mOk = false;
};

}  // namespace ragdolltest
