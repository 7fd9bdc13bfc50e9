#include "physskeleton/SkeletonDrives.h"

#include <algorithm>
#include <cmath>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physlowlevel/IIsland.h"
#include "physskeleton/SkeletonBody.h"
#include "physutility/PhysicsUtility.h"
#include "platform/os/OSReport.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/InertiaUtil.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Vyk::Physics {

namespace {

using P = SkeletonDataBase;
using Params = zt::physics::DriveDynamics::Params;

constexpr float kHookBoxSize = 0.1f;
constexpr float kHookDensity = 100.0f;

zt::IResourceAllocator& PhysicsAllocator() {
    return *dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

void Hard(Params& p, float spring, float strength) { p.InitializeHard(spring, 0.0f, strength); }
void Soft(Params& p, float spring, float strength) { p.InitializeSoft(spring, kRagdollDriveDamping, strength); }

}  // namespace

// ---- BoneDrives

BoneDrives::BoneDrives() = default;

void BoneDrives::InitAttribs(const SkeletonTuning& tuning) {
    mAnimDriveAttribs[0] = tuning.mAnimDrives[0];
    mAnimDriveAttribs[1] = tuning.mAnimDrives[1];
    mCollisionSoftDisp = tuning.mCollisionSoftDisp;
    mCollisionSoftStrength = tuning.mCollisionSoftStrength;
    mRagdollSoftDisp = tuning.mRagdollSoftDisp;
    mRagdollSoftStrength = tuning.mRagdollSoftStrength;
}

void BoneDrives::SetUpDrive(IIsland* island, const SkeletonData* data, int drive, uint32_t mode, int parentPart,
                            int part, const SkelMatrix& parentPose, const SkelMatrix& childPose) {
    mSkeletonData = data;
    mIsland = island;
    mPartId = part;
    mDriveParentId[drive] = parentPart;
    mActive[drive] = true;
    mDriveFlags = mode;
    SetDriveFrames(drive, childPose, zt::math::fpu::Inverse(childPose), zt::math::fpu::Inverse(parentPose));
    EnableDrive(drive, 1.0f);
}

bool BoneDrives::CreateDrive(int drive, zt::physics::RigidBody* parentBody) {
    zt::physics::Simulation* sim = mIsland ? mIsland->GetZTSimulation() : nullptr;
    if (!sim || !parentBody || !mRigidBody) return false;
    if (mDrive[drive]) sim->RemoveDrive(mDrive[drive]);
    mDrive[drive] = sim->AddDrive(parentBody, mRigidBody, &mDFrames[drive], &mDDynamics[drive]);
    mParentRigidBodies[drive] = mDrive[drive] ? parentBody : nullptr;
    return mDrive[drive] != nullptr;
}

void BoneDrives::RemoveDrive(int drive) {
    zt::physics::Simulation* sim = mIsland ? mIsland->GetZTSimulation() : nullptr;
    if (sim && mDrive[drive]) sim->RemoveDrive(mDrive[drive]);
    mDrive[drive] = nullptr;
    mParentRigidBodies[drive] = nullptr;
    mActive[drive] = false;
}

void BoneDrives::SetDriveFrames(int drive, const SkelMatrix& pose, const SkelMatrix& invPose,
                                const SkelMatrix& invParentPose) {
    const SkelMatrix t = zt::math::fpu::Matrix44AffineFromTranslation(pose.wAxis);
    mDFrames[drive].SetChildFrame(t * invPose);
    mDFrames[drive].SetParentFrame(t * invParentPose);
}

void BoneDrives::EnableDrive(int drive, float s) {
    zt::physics::DriveDynamics& d = mDDynamics[drive];
    const AnimDriveStrengths& a = mAnimDriveAttribs[drive];
    switch (mDriveFlags) {
    case EnableDrive_NormalAnimFollow:
        Hard(d.mAngular, a.mAngularSpring * 60.0f, a.mAngularStrength * 3600.0f);
        Hard(d.mLinear, a.mLinearSpring * 60.0f, a.mLinearStrength * 3600.0f);
        break;
    case EnableDrive_StrongAnimFollow:
        Hard(d.mAngular, kHardSpring, kHardStrength);
        Hard(d.mLinear, kHardSpring, kHardStrength);
        break;
    case EnableDrive_AngularAnimFollow:
        Hard(d.mAngular, a.mAngularSpring * 60.0f, a.mAngularStrength * 3600.0f);
        d.mLinear.InitializeHard(0.0f, 0.0f, 0.0f);
        break;
    case EnableDrive_PartialRagdoll:
        Soft(d.mAngular, mCollisionSoftDisp * s, mCollisionSoftStrength * s * 3600.0f);
        d.mLinear.InitializeSoft(0.0f, 0.0f, 0.0f);
        break;
    case EnableDrive_FullRagdoll:
        Soft(d.mAngular, mRagdollSoftDisp * s, mRagdollSoftStrength * s * 3600.0f);
        if (s > 0.5f) Soft(d.mLinear, 0.5f * mRagdollSoftDisp * s, mRagdollSoftStrength * s * 3600.0f);
        else d.mLinear.InitializeSoft(0.0f, 0.0f, 0.0f);
        break;
    default:
        break;  // an unknown mode leaves the parameters as they are
    }
}

void BoneDrives::UpdateDrives(const SkelMatrix* poses, const SkelMatrix* invPoses, float s0, float s1) {
    if (mPartId <= P::PART_SKATEBOARD_ROOT || mPartId >= kNumParts) return;
    mDriveStrength[0] = s0;
    mDriveStrength[1] = s1;
    for (int d = 0; d < 2; ++d) {
        const int parent = mDriveParentId[d];
        if (!mActive[d] || parent < 0 || parent >= kNumParts) continue;
        SetDriveFrames(d, poses[mPartId], invPoses[mPartId], invPoses[parent]);
        EnableDrive(d, mDriveStrength[d]);
    }
}

// ---- SkeletonDrives

SkeletonDrives::SkeletonDrives(Entity* owner, IIsland& island, SkeletonData& data, SkeletonBody* body)
    : mOwner(owner), mIsland(island), mSkeletonBody(body), mSkeletonData(data), mTuning(body->GetTuning()) {
    for (BoneDrives& b : mBoneDrives) b.InitAttribs(mTuning);
    Init();
}

SkeletonDrives::~SkeletonDrives() { Release(); }

void SkeletonDrives::Init() {
    InitDrives();
    InitHooks();
}

void SkeletonDrives::InitDrives() {
    SkelMatrix rest[kNumParts];
    for (int p = 0; p < kNumParts; ++p) rest[p] = mSkeletonData.mBoneToVolume[p] * mSkeletonData.mPhysicsPoseBuffer[p];
    for (int p = 0; p < kNumParts; ++p) {
        const int q = mSkeletonData.mParentPartIdx[p];
        if (q < 0) continue;
        BoneDrives& b = mBoneDrives[p];
        b.SetUpDrive(&mIsland, &mSkeletonData, 0, EnableDrive_AngularAnimFollow, q, p, rest[q], rest[p]);
        b.SetUpDrive(&mIsland, &mSkeletonData, 1, EnableDrive_NormalAnimFollow, P::PART_HIPS, p, rest[P::PART_HIPS],
                     rest[p]);
    }
}

[[noreturn]] void SkeletonDrives::Refused(const char* what) {
    const zt::physics::Simulation* sim = mIsland.GetZTSimulation();
    const uint32_t bodies = sim ? sim->m_FreeRB_Count : 0, joints = sim ? sim->m_FreeJT_Count : 0;
    const uint32_t drives = sim ? sim->m_FreeDR_Count : 0;
    Release();
    OSPanic(__FILE__, __LINE__,
            "SkeletonDrives: the physics world refused the %s; free bodies %u, joints %u, drives %u\n", what, bodies,
            joints, drives);
}

void SkeletonDrives::InitHooks() {
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    zt::physics::Simulation* sim = mIsland.GetZTSimulation();
    mHooksAssemblyDefinition = PhysicsUtility::CreateAssemblyDefinition(allocator, 2, 0);
    if (!mHooksAssemblyDefinition) OSPanic(__FILE__, __LINE__, "SkeletonDrives: out of physics memory for the hooks\n");
    for (int h = 0; h < 2; ++h) {
        zt::collision::Volume* box = PhysicsUtility::CreateCollisionBox(allocator, kHookBoxSize, kHookBoxSize, kHookBoxSize);
        if (!box) OSPanic(__FILE__, __LINE__, "SkeletonDrives: out of physics memory for a hook volume\n");
        box->SetEnabled(0);
        zt::physics::PartDefinition& def = mHooksAssemblyDefinition->m_partDef[h];
        def.m_volume = box;
        zt::physics::ComputeMassProperties(def, 0.0f, kHookDensity, nullptr);
        // The skeleton places the hooks every step; a hook the ragdoll could push (a tenth of a
        // kilogram against the whole body) would follow the body instead of holding it.
        def.m_inertia.mInvMass = 0.0f;
        def.m_inertia.mInvTens = SkelVector3(0.0f, 0.0f, 0.0f);
        mHooksDFrames[h] = zt::physics::DriveFrames{};
        Hard(mHooksDDynamics[h].mLinear, kHardSpring, kHardStrength);
        Hard(mHooksDDynamics[h].mAngular, kHardSpring, kHardStrength);
    }
    mHooksAssembly = PhysicsUtility::CreateAssembly(allocator, *mHooksAssemblyDefinition);
    if (!mHooksAssembly) OSPanic(__FILE__, __LINE__, "SkeletonDrives: out of physics memory for the hook assembly\n");
    mHooksAssembly->m_groupID = 1;
    if (mSkeletonBody && mSkeletonBody->mAssembly) {
        mHooksAssembly->m_partList[0].SetTransform(mSkeletonBody->mAssembly->m_partList[P::PART_HIPS].GetTransform());
        mHooksAssembly->m_partList[1].SetTransform(
            mSkeletonBody->mAssembly->m_partList[P::PART_SKATEBOARD_ROOT].GetTransform());
    }
    if (!sim || !mHooksAssembly->AddToSimulation(*sim, zt::physics::ACTIVE_BODY)) Refused("hook bodies");
    mHooksInSimulation = true;
    zt::physics::RigidBody* hips = mSkeletonBody ? mSkeletonBody->GetPartBody(P::PART_HIPS) : nullptr;
    zt::physics::RigidBody* board = mSkeletonBody ? mSkeletonBody->GetPartBody(P::PART_SKATEBOARD_ROOT) : nullptr;
    for (int h = 0; h < 2; ++h) {
        zt::physics::RigidBody* part = h == 0 ? hips : board;
        mHookDrives[h] = part ? sim->AddDrive(mHooksAssembly->m_partList[h].m_body, part, &mHooksDFrames[h],
                                              &mHooksDDynamics[h])
                              : nullptr;
        if (!mHookDrives[h]) Refused("hook drives");
    }
    for (int p = 0; p < P::PART_HIPS; ++p) {
        BoneDrives& b = mBoneDrives[p];
        const int q = mSkeletonData.mParentPartIdx[p];
        if (q < 0) continue;
        b.mRigidBody = mSkeletonBody->GetPartBody(p);
        b.mIsland = &mIsland;
        if (!b.CreateDrive(0, mSkeletonBody->GetPartBody(q)) || !b.CreateDrive(1, hips)) Refused("bone drives");
    }
}

// The bone drives go first (their bodies may be freed right after), then the hooks.
void SkeletonDrives::Release() {
    zt::physics::Simulation* sim = mIsland.GetZTSimulation();
    for (BoneDrives& b : mBoneDrives) {
        b.RemoveDrive(0);
        b.RemoveDrive(1);
    }
    for (zt::physics::Drive*& d : mHookDrives) {
        if (d && sim) sim->RemoveDrive(d);
        d = nullptr;
    }
    if (mHooksAssembly && mHooksInSimulation && sim) mHooksAssembly->RemoveFromSimulation(*sim);
    mHooksInSimulation = false;
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    if (mHooksAssemblyDefinition) {
        for (uint32_t h = 0; h < mHooksAssemblyDefinition->m_numParts; ++h)
            if (zt::collision::Volume* v = mHooksAssemblyDefinition->m_partDef[h].m_volume) allocator.Free(v);
    }
    if (mHooksAssembly) allocator.Free(mHooksAssembly);
    if (mHooksAssemblyDefinition) allocator.Free(mHooksAssemblyDefinition);
    mHooksAssembly = nullptr;
    mHooksAssemblyDefinition = nullptr;
}

void SkeletonDrives::InvertPoses(const SkelMatrix (&poses)[kNumParts], SkelMatrix (&out)[kNumParts]) const {
    out[0] = IdentityMatrix();
    for (int p = P::PART_LOOPSTART; p < kNumParts; ++p) out[p] = zt::math::fpu::Inverse(poses[p]);
}

void SkeletonDrives::Update(const SkelMatrix (&volumePoses)[kNumParts]) {
    SkelMatrix inv[kNumParts];
    InvertPoses(volumePoses, inv);
    const float c = mSkeletonBody ? mSkeletonBody->GetCollision().mDriveStrength : 1.0f;
    const float s0 = mTuning.mParentDriveStrength, s1 = mTuning.mHipsDriveStrength;
    HookSetLinearHardHips(1.0f);
    if (c < 1.0f) {
        for (int p = P::PART_LOOPSTART; p < P::PART_HIPS; ++p) {
            const SkeletonDriveData& d = mSkeletonBody->GetDriveData(p);
            mBoneDrives[p].SetMode(EnableDrive_PartialRagdoll);
            mBoneDrives[p].UpdateDrives(volumePoses, inv, s0 * (c * (1.0f - d.CollisionDriveStrength) + d.CollisionDriveStrength),
                                        s1 * (c * (1.0f - d.CollisionDriveStrengthRoot) + d.CollisionDriveStrengthRoot));
        }
        return;
    }
    for (int p = P::PART_LOOPSTART; p < P::PART_HIPS; ++p) {
        mBoneDrives[p].SetMode(EnableDrive_NormalAnimFollow);
        mBoneDrives[p].UpdateDrives(volumePoses, inv, mTuning.mAnimDrivesOn ? s0 : 0.0f, mTuning.mAnimDrivesOn ? s1 : 0.0f);
    }
}

void SkeletonDrives::UpdateRagdoll(const SkelMatrix (&volumePoses)[kNumParts], float a, float b, float c) {
    SkelMatrix inv[kNumParts];
    InvertPoses(volumePoses, inv);
    const float m = 1.0f - a - b - c;
    m_RagdollStr = m;
    const float s0 = mTuning.mParentDriveStrength, s1 = mTuning.mHipsDriveStrength;
    for (int p = P::PART_LOOPSTART; p < P::PART_HIPS; ++p) {
        const SkeletonDriveData& d = mSkeletonBody->GetDriveData(p);
        const float st = d.RagdollDriveStrengthStart, rg = d.RagdollDriveStrength;
        const float co = d.RagdollDriveStrengthControlled, en = d.RagdollDriveStrengthEnd;
        mBoneDrives[p].SetMode(EnableDrive_FullRagdoll);
        mBoneDrives[p].UpdateDrives(volumePoses, inv, s0 * (a * st + m * rg + c * co + b * en),
                                    s1 * (a * st * mTuning.mHipsStartScale + m * rg * mTuning.mHipsRagdollScale +
                                          c * co * mTuning.mHipsControlledScale + b * en * mTuning.mHipsEndScale));
    }
}

namespace {

// The hooks are moved, not simulated: a placed hook carries no speed of its own into the step.
void PlaceHook(zt::physics::Assembly* hooks, int h, const SkelMatrix& m) {
    if (!hooks) return;
    zt::physics::Part& part = hooks->m_partList[h];
    part.Activate();
    part.SetTransform(m);
    if (part.m_body) part.m_body->mVel = part.m_body->mOmega = SkelVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

void SkeletonDrives::HookSetHipsTransform(const SkelMatrix& m) { PlaceHook(mHooksAssembly, 0, m); }
void SkeletonDrives::HookSetSkateboardTransform(const SkelMatrix& m) { PlaceHook(mHooksAssembly, 1, m); }
SkelMatrix SkeletonDrives::HookGetHipsTransform() const { return mHooksAssembly->m_partList[0].GetTransform(); }
SkelMatrix SkeletonDrives::HookGetSkateboardTransform() const { return mHooksAssembly->m_partList[1].GetTransform(); }

void SkeletonDrives::HookSetLinearHardHips(float s) { Hard(mHooksDDynamics[0].mLinear, 10.0f * s * 60.0f, 10.0f * s * 3600.0f); }
void SkeletonDrives::HookSetAngularHardHips(float s) { Hard(mHooksDDynamics[0].mAngular, 10.0f * s * 60.0f, 10.0f * s * 3600.0f); }

void SkeletonDrives::SetHookSoft(Params& params, float s) const {
    const float t = std::clamp(s, 0.0f, 1.0f);
    const float k = mTuning.mHookStiffness, m = mTuning.mHookStrength;
    // A negative stiffness counts as none under the root.
    params.InitializeSoft(k * t, 2.0f * std::sqrt(std::max(k, 0.0f)) - 0.016f * k, m * t * 3600.0f);
}

void SkeletonDrives::HookSetLinearSoftHips(float s) { SetHookSoft(mHooksDDynamics[0].mLinear, s); }
void SkeletonDrives::HookSetAngularSoftHips(float s) { SetHookSoft(mHooksDDynamics[0].mAngular, s); }

}  // namespace Vyk::Physics
