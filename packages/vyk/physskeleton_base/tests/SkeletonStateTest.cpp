#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physskeleton_base/SkeletonState.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/SyncLog.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/physics/Assembly.h"

namespace {

using namespace Vyk::Physics;
using P = SkeletonDataBase;

std::vector<uint8_t> gFed;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.insert(gFed.end(), b, b + count);
    return 0;
}

zt::IResourceAllocator& Allocator() {
    return *dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

// 24 parts outside any simulation: their transforms are what the test sets.
struct Parts {
    Parts() {
        definition = PhysicsUtility::CreateAssemblyDefinition(Allocator(), kNumParts, 0);
        assembly = PhysicsUtility::CreateAssembly(Allocator(), *definition);
    }
    ~Parts() {
        Allocator().Free(assembly);
        Allocator().Free(definition);
    }
    void Place(int part, const SkelVector3& at) {
        SkelMatrix m = IdentityMatrix();
        m.wAxis = at;
        assembly->m_partList[part].SetTransform(m);
    }
    zt::physics::AssemblyDefinition* definition;
    zt::physics::Assembly* assembly;
};

TEST(SkeletonState, MassesSharesAndAZeroTotal) {
    SkeletonState state;
    for (int p = 0; p < kNumParts; ++p) state.SetMass(PartIndex(p), p == 0 ? 0.0f : 2.0f);
    state.SetMass(PartIndex(24), 99.0f);  // outside the parts: ignored
    state.InitializeMasses();
    EXPECT_FLOAT_EQ(state.mTotalMass, 46.0f);
    EXPECT_FLOAT_EQ(state.mFractionalPartMass[0], 0.0f);
    EXPECT_FLOAT_EQ(state.mFractionalPartMass[5], 2.0f / 46.0f);
    SkeletonState empty;
    empty.InitializeMasses();  // all zero: shares 0, not NaN
    for (float f : empty.mFractionalPartMass) EXPECT_EQ(f, 0.0f);
}

TEST(SkeletonState, VelocitiesComeFromPositionChanges) {
    Parts parts;
    SkeletonState state;
    for (int p = 0; p < kNumParts; ++p) state.SetMass(PartIndex(p), 1.0f);
    state.InitializeMasses();
    for (int p = 0; p < kNumParts; ++p) parts.Place(p, SkelVector3(float(p), 0.0f, 0.0f));
    state.Reset(*parts.assembly);
    EXPECT_EQ(state.mPhysRecord.mVelocity[3], SkelVector3(0, 0, 0));
    for (int p = 0; p < kNumParts; ++p) parts.Place(p, SkelVector3(float(p), 0.5f, 0.0f));
    state.UpdatePhysicsRecord(*parts.assembly, SkelVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(state.mTimeDelta, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(state.mPhysRecord.mVelocity[7].y, 0.5f * 59.999996f);
    EXPECT_FLOAT_EQ(state.mPhysRecord.mVelocityDelta[7].y, 0.5f * 59.999996f);
    EXPECT_NEAR(state.mPhysRecord.mCentreOfMass.x, 11.5f, 1e-4f);
    EXPECT_NEAR(state.mPhysRecord.mCentreOfMass.y, 0.5f, 1e-5f);
    // The same place again: no velocity, the change is the whole previous velocity.
    state.UpdatePhysicsRecord(*parts.assembly, SkelVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(state.mPhysRecord.mVelocity[7].y, 0.0f);
    EXPECT_FLOAT_EQ(state.mPhysRecord.mVelocityDelta[7].y, -0.5f * 59.999996f);
    // The offset moves every part but the board's record.
    state.AddOffsetToPhysSkeleton(SkelVector3(0, 0, 2));
    EXPECT_FLOAT_EQ(state.mPhysRecord.mTransform[0].wAxis.z, 0.0f);
    EXPECT_FLOAT_EQ(state.mPhysRecord.mTransform[23].wAxis.z, 2.0f);
}

TEST(SkeletonState, AnimationRecordErrorsAndTheFirstUpdate) {
    SkeletonState state;
    for (int p = 0; p < kNumParts; ++p) state.SetMass(PartIndex(p), 1.0f);
    state.InitializeMasses();
    SkelMatrix poses[kNumParts];
    for (int p = 0; p < kNumParts; ++p) poses[p] = zt::math::fpu::Matrix44AffineFromTranslation(SkelVector3(0, float(p), 0));
    const SkelMatrix toBoard = zt::math::fpu::Matrix44AffineFromTranslation(SkelVector3(5, 0, 0));
    state.UpdateAnimRecord(poses, toBoard);
    EXPECT_EQ(state.mComToDeckWorldAnimDelta, SkelVector3(0, 0, 0)) << "the first update reports no change";
    EXPECT_NEAR(state.mComToDeckWorldAnim.y, 11.5f, 1e-4f);
    EXPECT_EQ(state.GetLastAnimVolumeTransform(P::PART_HIPS).wAxis.y, 23.0f);
    for (SkelMatrix& m : poses) m.wAxis.y += 1.0f;
    poses[0].wAxis.y -= 1.0f;  // the board stays: the centre moves relative to it
    state.UpdateAnimRecord(poses, toBoard);
    EXPECT_NEAR(state.mComToDeckWorldAnimDelta.y, 23.0f / 24.0f, 1e-4f);
    EXPECT_NEAR(state.mCentreOfMassAnimDelta.y, 23.0f / 24.0f, 1e-4f);
    // Physical minus animated world position.
    state.mPhysRecord.mTransform[4].wAxis = SkelVector3(1, 6, 0);
    state.CalculateErrors(zt::math::fpu::Matrix44AffineFromTranslation(SkelVector3(1, 0, 0)), poses);
    EXPECT_EQ(state.mLinearError[4], SkelVector3(0, 1, 0));

    // The log ends with the total mass's bytes, big-endian.
    gFed.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    state.GetSyncLog(log);
    ASSERT_GE(gFed.size(), 4u);
    uint32_t bits = 0;
    for (size_t i = gFed.size() - 4; i < gFed.size(); ++i) bits = bits << 8 | gFed[i];
    EXPECT_EQ(bits, std::bit_cast<uint32_t>(state.mTotalMass));
}

}  // namespace
