#include "physskeleton/SkeletonBody.h"

#include <algorithm>
#include <cmath>

#include "TwMalloc/ICoreAllocator.h"
#include "command/Command.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "entitytypes/Entity.h"
#include "physlowlevel/IIsland.h"
#include "physinventory/PhysicsTypeInfo.h"
#include "physout/PhysOutTuning.h"
#include "platform/os/OSReport.h"
#include "scaffold/SyncLog.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/InertiaUtil.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Vyk::Physics {

namespace {

using P = SkeletonDataBase;
using zt::math::fpu::Dot;
using zt::math::fpu::MagnitudeSquared;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kMinLimitAngle = 0.01f;

zt::IResourceAllocator& PhysicsAllocator() {
    return *dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

void* PhysicsBlock(uint32_t size, uint32_t align, const char* name) {
    return PhysicsAllocator().AllocateMemoryResource(size, align, name);
}

bool Finite(const SkelVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

SkelVector3 StoredVector(const zt::core::be<float> (&v)[4]) { return SkelVector3(float(v[0]), float(v[1]), float(v[2])); }

// A mass that is not at least the minimum (zero, negative or not finite) becomes the minimum.
float KeptMass(float mass, const char* what) {
    if (mass >= kMinPartMass && std::isfinite(mass)) return mass;
    static bool reported = false;
    if (!reported) {
        reported = true;
        OSReport("SkeletonBody: %s gives a part no mass; it keeps %g\n", what, double(kMinPartMass));
    }
    return kMinPartMass;
}

zt::physics::Inertia* PartInertia(const zt::physics::Part& p) { return const_cast<zt::physics::Inertia*>(p.m_inertia); }

// The joint frames of a part's joint, from the bone records of the part and its parent.
void JointFramesOf(const SkeletonData& data, int part, zt::physics::JointFrames& frames) {
    using zt::math::fpu::InverseOfMatrixWithOrthonormal3x3;
    const Zadivo::PhysicsParamBoneData_& bone = *data.mBoneHandles[part];
    const Zadivo::PhysicsParamBoneData_& parentBone = *data.GetParentBone(PartIndex(part));
    const SkelMatrix& ci = data.mPhysicsPoseBuffer[part];
    const SkelMatrix& cp = data.mPhysicsPoseBuffer[data.mParentPartIdx[part]];
    const SkelMatrix rel = ci * InverseOfMatrixWithOrthonormal3x3(cp);
    const SkelMatrix bo = MatrixFromStored(bone.mOrientation, bone.mPosition);
    const SkelMatrix bp = RotationFromStored(bone.mParentOrientation);
    const SkelMatrix j = RotationFromStored(bone.mJointOrientation);
    const SkelMatrix po = MatrixFromStored(parentBone.mOrientation, parentBone.mPosition);
    const SkelMatrix a = j * InverseOfMatrixWithOrthonormal3x3(bo);
    const SkelMatrix bRot = j * InverseOfMatrixWithOrthonormal3x3(bp) * InverseOfMatrixWithOrthonormal3x3(po);
    const SkelMatrix bPos = j * rel * InverseOfMatrixWithOrthonormal3x3(po);
    frames.SetChildAngularFrame(a);
    frames.mPosA = a.wAxis;
    frames.SetParentAngularFrame(bRot);
    frames.mPosB = bPos.wAxis;
    frames.SetParentLinearFrame(IdentityMatrix());
}

}  // namespace

SkeletonBody::SkeletonBody(Entity* owner, IIsland& island, SkeletonData& data, SkeletonState& state,
                           Character::eHatType hatType, const SkeletonTuning& tuning)
    : Body("Skeleton"), mHatType(hatType), mTuning(tuning), mOwnerIsland(island), mOwner(owner),
      mSkeletonData(data), mSkeletonState(state) {
    mSkeletonCollision = new SkeletonCollision(state, tuning.mCollision);
    for (int i = 0; i < kNumParts; ++i) {
        mSkeletonBoneData[i].Reset();
        mSkeletonDriveData[i].Reset();
        mInverseInertiaAnimated[i] = mInverseInertiaRagdoll[i] = SkelVector3(0.0f, 0.0f, 0.0f);
    }
    for (SkeletonJointData& j : mSkeletonJointData) j.Reset();
    mpOwner = owner;
    mRemainOnReset = true;
    InitAttribData();
    Init(state);
    if (sCommandManager) {
        sCommandManager->RegisterReceiver(this);
        mRegistered = true;
    }
}

SkeletonBody::~SkeletonBody() {
    if (mRegistered && sCommandManager) sCommandManager->UnregisterReceiver(this);
    if (mAssemblyDefinition) mAssemblyDefinition->m_cullingTable = nullptr;
    if (mAssembly) mAssembly->m_cullingTable = nullptr;
    RemoveFromIsland();
    FreeHatVolume();
    delete mSkeletonCollision;
    mSkeletonCollision = nullptr;
    ReleaseTables();
}

void SkeletonBody::InitAttribData() {
    const SkeletonTuning& t = mTuning;
    mMaterialNormal = zt::physics::Material(t.mNormalFriction, t.mNormalFriction, t.mNormalRestitution);
    mMaterialRagdoll = zt::physics::Material(t.mRagdollFriction, t.mRagdollFriction, t.mRagdollRestitution);
    mMaterialRagdollHead = zt::physics::Material(t.mRagdollHeadFriction, t.mRagdollHeadFriction, t.mRagdollHeadRestitution);
    for (int i = 0; i < kNumDriveRecords; ++i) {
        SkeletonDriveData d = t.mDrives[i];
        d.RagdollDriveStrengthStart *= t.mRagdollDriveScale;
        d.RagdollDriveStrength *= t.mRagdollDriveScale;
        d.RagdollDriveStrengthControlled *= t.mRagdollDriveScale;
        d.RagdollDriveStrengthEnd *= t.mRagdollDriveScale;
        d.CollisionDriveStrength *= t.mCollisionDriveScale;
        d.CollisionDriveStrengthRoot *= t.mCollisionDriveScale;
        mSkeletonDriveData[kDriveRecordPart[i]] = d;
    }
    for (int i = 0; i < kNumBoneRecords; ++i) mSkeletonBoneData[kBoneRecordPart[i]] = t.mBones[i];
    for (int j = 0; j < kNumJointRecords; ++j) mSkeletonJointData[j] = t.mJoints[kJointRecordOf[j]];
}

[[noreturn]] void SkeletonBody::Refused(const char* what) {
    const zt::physics::Simulation* sim = mOwnerIsland.GetZTSimulation();
    const uint32_t bodies = sim ? sim->m_FreeRB_Count : 0, joints = sim ? sim->m_FreeJT_Count : 0;
    const uint32_t drives = sim ? sim->m_FreeDR_Count : 0;
    // Nothing of the ragdoll stays behind in the world.
    RemoveFromIsland();
    OSPanic(__FILE__, __LINE__,
            "SkeletonBody: the physics world refused the ragdoll (%s); free bodies %u, joints %u, drives %u\n", what,
            bodies, joints, drives);
}

void SkeletonBody::Init(SkeletonState& state) {
    mInitialised = true;
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    const uint32_t numJoints = mTuning.mCreateSkeletonJoints ? uint32_t(mSkeletonData.GetNumJoints()) : 0u;
    mAssemblyDefinition = PhysicsUtility::CreateAssemblyDefinition(allocator, kNumParts, numJoints);
    if (!mAssemblyDefinition) OSPanic(__FILE__, __LINE__, "SkeletonBody: out of physics memory for its definition\n");
    for (int n = 0; n < kNumParts; ++n) {
        const Zadivo::PhysicsParamBoneData_& bone = *mSkeletonData.mBoneHandles[n];
        const SkelVector3 s = StoredVector(bone.mSize);
        const float v = s.x * s.y * s.z;
        const SkeletonBoneData& bd = mSkeletonBoneData[n];
        zt::collision::Volume* volume = nullptr;
        float mass = 0.0f;
        const bool hatPart = n == P::PART_NECK1 && mHatType != Character::eHatType_None;
        if (hatPart) {
            volume = CreateHatVolume(state, n, mass);
        } else if (mSkeletonData.mBoneIds[n] == mSkeletonData.mBoneIds[P::PART_SKATEBOARD_ROOT]) {
            mSkateboardPart = n;
            volume = PhysicsUtility::CreateCollisionSphere(allocator, kSkateboardPartRadius);
            if (volume) volume->SetEnabled(0);
            mDebugObjects[n].SetSphere(kSkateboardPartRadius);
            state.SetMass(PartIndex(n), 0.0f);
            mass = kMinPartMass;
        } else {
            const float scalar = bd.VolumeScalar;
            switch (bd.VolumeType) {
            case 0: {
                const SkelVector3 h = s * (0.5f * scalar);
                volume = PhysicsUtility::CreateCollisionBox(allocator, h.x, h.y, h.z);
                mDebugObjects[n].mType = PhysicsUtility::BOX;
                mDebugObjects[n].mSize = h * 2.0f;
                break;
            }
            case 1: {
                const float r = std::max(s.x, s.y) * 0.5f * scalar;
                volume = PhysicsUtility::CreateCollisionSphere(allocator, r);
                mDebugObjects[n].SetSphere(r);
                break;
            }
            case 2: {
                const float radiusScale = mTuning.mCapsuleRadiusScale;
                const float r = radiusScale * s.x / 2.0f * scalar;
                const float half =
                    std::max(0.0f, s.z / 2.0f - radiusScale * s.x / 2.0f) * scalar * mTuning.mCapsuleLengthScale;
                volume = PhysicsUtility::CreateCollisionCapsule(allocator, r, half);
                mDebugObjects[n].SetCapsule(half, r);
                break;
            }
            default:
                // The rig was checked against the volume types when the skeleton was built.
                OSPanic(__FILE__, __LINE__, "SkeletonBody: part %d has volume type %u\n", n, bd.VolumeType);
            }
            state.SetMass(PartIndex(n), v);
            mass = v * mTuning.mSkeletonDensity;
        }
        if (!volume) OSPanic(__FILE__, __LINE__, "SkeletonBody: out of physics memory for part %d's volume\n", n);
        mVolumes[n] = volume;
        zt::physics::PartDefinition& def = mAssemblyDefinition->m_partDef[n];
        def.m_volume = volume;
        def.m_material = mMaterialNormal;
        mass = KeptMass(mass, "the skeleton density or a bone's size");
        const float mr = KeptMass(mass * bd.RagdollMassFactor, "a bone's ragdoll mass factor");
        mInverseMassRagdoll[n] = mTuning.mRagdollInverseMassScale / mr;
        zt::physics::ComputeMassProperties(def, mr, 0.0f, nullptr);
        mInverseInertiaRagdoll[n] = def.m_inertia.mInvTens;
        const float ma = KeptMass(mass * bd.MassFactor, "a bone's mass factor");
        mInverseMassAnimated[n] = 1.0f / ma;
        zt::physics::ComputeMassProperties(def, ma, 0.0f, nullptr);
        if (hatPart) def.m_hasInverseBodyLTM = 0;
        if (mTuning.mInertiaDebugMode == 1) PhysicsUtility::DebugMultiplyInertiaTensor(def, mTuning.mInertiaDebugScale);
        if (mTuning.mInertiaDebugMode == 2) PhysicsUtility::DebugMultiplyInertiaTensor2(def, mTuning.mInertiaDebugScale);
        mInverseInertiaAnimated[n] = def.m_inertia.mInvTens;
    }
    state.InitializeMasses();
    InitJoints();
    CreateCullingTables();
    mAssemblyDefinition->m_cullingTable = mCullTables[0];
    mAssembly = PhysicsUtility::CreateAssembly(allocator, *mAssemblyDefinition);
    if (!mAssembly) OSPanic(__FILE__, __LINE__, "SkeletonBody: out of physics memory for its assembly\n");
    mAssembly->m_groupID = kGroupSkeletonNew;
    // The parts start on the rest pose where the owner stands.
    const SkelMatrix where = mOwner ? mOwner->GetTransform() : IdentityMatrix();
    for (int n = 0; n < kNumParts; ++n)
        mAssembly->m_partList[n].SetTransform(mSkeletonData.mBoneToVolume[n] * mSkeletonData.mPhysicsPoseBuffer[n] * where);
    mOwnerIsland.AddSkaterBody(this, kNumParts);
    if (!mIsland) Refused("the actor pool or the simulation is full");
    mOwnerIsland.SyncCheckBody(this);
    for (int n = 0; n < kNumParts; ++n) mOwnerIsland.RegisterSpyTarget(mAssembly->m_partList[n].m_body, this, uint32_t(n));
    SetUpNormal();
}

zt::collision::Volume* SkeletonBody::CreateHatVolume(SkeletonState& state, int part, float& massOut) {
    using namespace zt::collision;
    mHatPresent = mLastEnableHatCollision = true;
    const HatShape& hat = mHatType == Character::eHatType_FrontBrimOnly ? mTuning.mFrontBrimHat : mTuning.mHat;
    const zt::ResourceDescriptor rd = SimpleMappedArray::GetResourceDescriptor(2);
    void* memory = PhysicsBlock(rd.GetSize(), 16, "HatAggregate");
    if (!memory) return nullptr;
    mHatAggregate = SimpleMappedArray::Initialize(zt::Resource(memory), 2);
    if (!mHatAggregate) return nullptr;
    CylinderVolume::Initialize(zt::Resource(mHatAggregate->GetVolume(0)), hat.mRadius, hat.mHeight / 2.0f, 0.0f);
    SkelMatrix place = zt::math::fpu::detail::AffineFrom3x3(zt::math::fpu::Matrix33FromEulerXYZ(hat.mRotation));
    place.wAxis = hat.mOffset;
    mHatAggregate->GetVolume(0)->SetTransform(place);
    mHatAggregate->GetVolume(0)->SetEnabled(1);
    mDebugHat.SetCylinder(hat.mHeight / 2.0f, hat.mRadius);
    mDebugHat.mOffset = place;
    const Zadivo::PhysicsParamBoneData_& bone = *mSkeletonData.mBoneHandles[part];
    const SkelVector3 s = StoredVector(bone.mSize);
    massOut = s.x * s.y * s.z;
    state.SetMass(PartIndex(part), massOut);
    massOut *= mTuning.mSkeletonDensity;
    const float r = std::max(s.x, s.y) * 0.5f * mSkeletonBoneData[part].VolumeScalar;
    SphereVolume::Initialize(zt::Resource(mHatAggregate->GetVolume(1)), r);
    mHatAggregate->GetVolume(1)->SetEnabled(1);
    mDebugObjects[part].SetSphere(r);
    mHatAggregate->UpdateThis();
    void* wrapper = PhysicsBlock(80, 16, "HatVolume");
    if (!wrapper) return nullptr;
    return AggregateVolume::Initialize(zt::Resource(wrapper), mHatAggregate);
}

void SkeletonBody::FreeHatVolume() {
    if (!mHatAggregate) return;
    mHatAggregate->Release();
    PhysicsAllocator().Free(mHatAggregate);
    mHatAggregate = nullptr;
}

void SkeletonBody::InitJoints() {
    int j = 0;
    for (int i = 0; i < kNumParts; ++i) {
        if (mSkeletonData.GetParentBoneId(PartIndex(i)) == -1) continue;
        zt::physics::JointFrames frames;
        JointFramesOf(mSkeletonData, i, frames);
        zt::physics::JointLimits limits;
        limits.mPprism = SkelVector3(0.0f, 0.0f, 0.0f);
        limits.mVprism = mTuning.mJointPrismVelocityLimit * (1.0f / kStep);
        const Zadivo::PhysicsParamBoneData_& bone = *mSkeletonData.mBoneHandles[i];
        const SkeletonJointData& jd = mSkeletonJointData[mSkeletonData.mPartJointIdx[i]];
        if (mTuning.mJointLimitsEnabled && !jd.BallJoint) {
            limits.mSwingf = zt::physics::SWING_CONE;
            limits.mTwistf = zt::physics::TWIST_ARC;
            limits.SetSwingAngle(std::max(jd.SwingAngle * float(bone.mSwingLimit), kMinLimitAngle));
            limits.SetTwistAngle(std::max(jd.TwistAngle * float(bone.mTwistLimit), kMinLimitAngle));
        } else {
            limits.mSwingf = zt::physics::SWING_FREE;
            limits.mTwistf = zt::physics::TWIST_FREE;
        }
        if (mTuning.mForceFreeSwing) limits.mSwingf = zt::physics::SWING_FREE;
        if (mTuning.mForceFreeTwist) limits.mTwistf = zt::physics::TWIST_FREE;
        limits.mVswing = mTuning.mJointSwingVelocityLimit / kStep;
        limits.mVtwist = mTuning.mJointTwistVelocityLimit / kStep;
        if (!mTuning.mCreateSkeletonJoints || uint32_t(j) >= mAssemblyDefinition->m_numJoints) continue;
        mAssemblyDefinition->m_jointParts[j] = zt::physics::PartPair{mSkeletonData.mParentPartIdx[i], i};
        mAssemblyDefinition->m_jointFrames[j] = frames;
        mAssemblyDefinition->m_jointLimits[j] = limits;
        ++j;
    }
}

zt::core::arena::BitTable* SkeletonBody::FindOrMakeTable(int which) {
    using zt::core::arena::BitTable;
    const ResourceKey key(which == 0 ? kCullTableNormalName : kCullTableRagdollName);
    Inventory::Ref<BitTable>& ref = which == 0 ? mCullingTableNormal : mCullingTableRagDoll;
    if (sInventory && sInventory->FindResource(key, ref)) return ref.Get();
    const zt::ResourceDescriptor rd = BitTable::GetResourceDescriptor(kNumParts, kNumParts);
    const uint32_t size = rd.GetSize();
    // The inventory's bit-table type frees through the default allocator, so the table comes from it.
    const char* name = which == 0 ? kCullTableNormalName : kCullTableRagdollName;
    void* memory = Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Alloc(size, name, 0, 4);
    if (!memory) OSPanic(__FILE__, __LINE__, "SkeletonBody: out of memory for %s\n", name);
    BitTable* table = BitTable::Initialize(zt::Resource(memory), kNumParts, kNumParts);
    for (uint32_t r = 0; r < uint32_t(kNumParts); ++r)
        for (uint32_t c = 0; c < uint32_t(kNumParts); ++c) table->SetBit(r, c);
    auto clear = [table](const PartPairEntry& e) {
        table->ClearBit(uint32_t(e.a), uint32_t(e.b));
        table->ClearBit(uint32_t(e.b), uint32_t(e.a));
    };
    if (which == 0)
        for (const PartPairEntry& e : kNormalCollidingPairs) clear(e);
    else
        for (const PartPairEntry& e : kRagdollCollidingPairs) clear(e);
    if (sInventory) {
        ref = sInventory->AddResource(table, key);
        if (ref) return table;
    }
    mOwnTables[which] = table;
    return table;
}

void SkeletonBody::CreateCullingTables() {
    mCullTables[0] = FindOrMakeTable(0);
    mCullTables[1] = FindOrMakeTable(1);
}

// A table leaves the inventory with the last body that used it.
void SkeletonBody::ReleaseTables() {
    for (Inventory::Ref<zt::core::arena::BitTable>* ref : {&mCullingTableNormal, &mCullingTableRagDoll}) {
        Inventory::Resource* record = ref->GetRecord();
        const bool last = record && sInventory && record->GetRefCount() == 2;
        ref->Clear();
        if (last) sInventory->RemoveResource(record);
    }
    for (zt::core::arena::BitTable*& t : mOwnTables) {
        if (t) Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(t);
        t = nullptr;
    }
    mCullTables[0] = mCullTables[1] = nullptr;
}

zt::physics::RigidBody* SkeletonBody::GetPartBody(int part) const {
    return mAssembly && part >= 0 && part < kNumParts ? mAssembly->m_partList[part].m_body : nullptr;
}

void SkeletonBody::SetJointLimits(bool ragdoll) {
    if (!mAssembly) return;
    for (uint32_t j = 0; j < mAssembly->m_numJoints; ++j) {
        const int part = mSkeletonData.mJointChild[j];
        if (part < 0) continue;
        const Zadivo::PhysicsParamBoneData_& bone = *mSkeletonData.mBoneHandles[part];
        const SkeletonJointData& jd = mSkeletonJointData[j];
        zt::physics::JointLimits& limits = mAssemblyDefinition->m_jointLimits[j];
        const float swing = ragdoll ? jd.SwingRagdoll * mTuning.mRagdollSwingScale : jd.SwingAngle;
        const float twist = ragdoll ? jd.TwistRagdoll * mTuning.mRagdollTwistScale : jd.TwistAngle;
        limits.SetSwingAngle(std::max(swing * float(bone.mSwingLimit), kMinLimitAngle));
        limits.SetTwistAngle(std::max(twist * float(bone.mTwistLimit), kMinLimitAngle));
    }
}

void SkeletonBody::SetGroup(uint32_t group) {
    if (mAssembly) mAssembly->m_groupID = mCollideWithWorldOnly ? kGroupWorldOnly : group;
}

void SkeletonBody::SetPartMassData(int part, float inverseMass, const SkelVector3& inverseInertia) {
    zt::physics::Part& p = mAssembly->m_partList[part];
    zt::physics::Inertia* inertia = PartInertia(p);
    if (!inertia) return;
    inertia->mInvMass = inverseMass;
    inertia->SetInverseInertia(inverseInertia);
    if (p.m_body && p.m_body->mInertia) p.m_body->InertiaUpdate();
}

void SkeletonBody::SetUpNormal() {
    if (!mAssembly) return;
    SetJointLimits(false);
    mAssembly->m_cullingTable = mCullTables[0];
    SetGroup(kGroupSkeleton);
    mSkeletonCollision->Reset();
    SetAngularDrag(0.0f, -1);
    for (int i = 0; i < kNumParts; ++i) {
        mAssembly->m_partList[i].m_material = &mMaterialNormal;
        SetPartMassData(i, mInverseMassAnimated[i], mInverseInertiaAnimated[i]);
        mSkeletonCollision->SetCompliant(PartIndex(i), mSkeletonDriveData[i].CollisionCompliant);
        mSkeletonCollision->SetPriority(PartIndex(i), mSkeletonDriveData[i].CollisionPriority);
    }
    if (mTuning.mSkeletonCollisionEnabled) SetUpNormalCollision();
    else SetUpNoCollision();
    mIsRagDoll = false;
}

void SkeletonBody::SetUpRagdoll() {
    if (!mAssembly) return;
    SetJointLimits(true);
    mAssembly->m_cullingTable = mCullTables[1];
    SetGroup(kGroupSkeletonRagdoll);
    if (mTuning.mUseRagdollAngularDrag) SetAngularDrag(mTuning.mRagdollAngularDrag, -1);
    for (int i = P::PART_LOOPSTART; i < kNumParts; ++i) {
        EnableCollision(PartIndex(i));
        mAssembly->m_partList[i].m_material = &mMaterialRagdoll;
        const zt::physics::Inertia* in = mAssembly->m_partList[i].m_inertia;
        const float invMass = mTuning.mUseRagdollInverseMass ? mInverseMassRagdoll[i] : (in ? in->mInvMass : 0.0f);
        const SkelVector3 invInertia =
            mTuning.mUseRagdollInverseInertia ? mInverseInertiaRagdoll[i] : (in ? in->mInvTens : SkelVector3(0, 0, 0));
        SetPartMassData(i, invMass, invInertia);
    }
    for (int i : {int(P::PART_NECK1), int(P::PART_LEFTHAND), int(P::PART_RIGHTHAND)})
        mAssembly->m_partList[i].m_material = &mMaterialRagdollHead;
    mIsRagDoll = true;
}

void SkeletonBody::CollideWithWorldOnly() {
    mCollideWithWorldOnly = true;
    SetGroup(kGroupWorldOnly);
}

void SkeletonBody::CollideNormally() {
    mCollideWithWorldOnly = false;
    SetGroup(mIsRagDoll ? kGroupSkeletonRagdoll : kGroupSkeleton);
}

void SkeletonBody::EnableCollision(PartIndex part) {
    if (part < 0 || part >= kNumParts || !mVolumes[part]) return;
    mVolumes[part]->SetEnabled(1);
    mVolumes[part]->groupID = kVolumeGroupCollide;
    SetDirty();
}

void SkeletonBody::DisableCollisionWithWorld(PartIndex part) {
    if (part < 0 || part >= kNumParts || !mVolumes[part]) return;
    mVolumes[part]->groupID = kVolumeGroupNoWorld;
    SetDirty();
}

void SkeletonBody::SetUpNormalCollision(PartIndex part) {
    if (part == P::PART_SKATEBOARD_ROOT) DisableCollisionWithWorld(part);
    else if (part > 0 && part < kNumParts && mSkeletonBoneData[part].HasCollision) EnableCollision(part);
    else DisableCollisionWithWorld(part);
}

void SkeletonBody::SetUpNormalCollision() {
    for (PartIndex p = P::FIRST_PART_INDEX; p < kNumParts; ++p) SetUpNormalCollision(p);
}

void SkeletonBody::SetUpFullCollision() {
    DisableCollisionWithWorld(P::PART_SKATEBOARD_ROOT);
    for (PartIndex p = P::PART_LOOPSTART; p < kNumParts; ++p) EnableCollision(p);
}

void SkeletonBody::SetUpNoCollision() {
    for (PartIndex p = P::FIRST_PART_INDEX; p < kNumParts; ++p) DisableCollisionWithWorld(p);
}

void SkeletonBody::UpdatePostPhysics(float dt, const SkelVector3& groundPosition, const SkelVector3& groundNormal,
                                     const SkelVector3& velocity, bool dangerZone, bool pathFollowing) {
    const zt::physics::Simulation* sim = mOwnerIsland.GetZTSimulation();
    if (!sim) return;
    mSkeletonCollision->Update(*sim, mOwnerIsland.GetCollisions(this), groundPosition, groundNormal, velocity, dt,
                               mIsRagDoll, dangerZone, pathFollowing);
}

bool SkeletonBody::IsBadData() const {
    const zt::physics::RigidBody* hips = GetPartBody(P::PART_HIPS);
    if (hips && !(MagnitudeSquared(hips->mVel) <= mTuning.mMaxHipSpeedSquared)) return true;
    for (int i = 0; i < kNumParts; ++i) {
        const zt::physics::RigidBody* rb = GetPartBody(i);
        if (!rb) continue;
        const SkelMatrix t = rb->GetTransform();
        if (!Finite(rb->mVel) || !Finite(rb->mOmega) || !Finite(t.xAxis) || !Finite(t.yAxis) || !Finite(t.zAxis) ||
            !Finite(t.wAxis))
            return true;
    }
    return false;
}

void SkeletonBody::TeleportReset() {
    mIsRagDoll = false;
    mSkeletonCollision->Reset();
}

void SkeletonBody::SetSkateboardTransform(const SkelMatrix& m) { SetPosition(m, uint32_t(mSkateboardPart)); }

void SkeletonBody::ApplyDisplacementToPart(PartIndex part, const SkelVector3& displacement) {
    if (zt::physics::RigidBody* rb = GetPartBody(part)) rb->AddForce(displacement * (1.0f / kStep), zt::physics::WORLD_SPACE);
}

void SkeletonBody::AddDisplacement(const SkelVector3& displacement) {
    for (PartIndex p = P::FIRST_PART_INDEX; p < kNumParts; ++p) ApplyDisplacementToPart(p, displacement);
}

void SkeletonBody::ScaleVelocityAlongVector(const SkelVector3& d, float lowerFactor, float upperFactor) {
    for (int i = P::PART_LOOPSTART; i < kNumParts; ++i) {
        zt::physics::RigidBody* rb = GetPartBody(i);
        if (!rb) continue;
        const float along = Dot(rb->mVel, d);
        const float factor = i <= P::PART_SPINE ? upperFactor : lowerFactor;
        rb->mVel = rb->mVel + d * (along * (factor - 1.0f));
    }
}

void SkeletonBody::ClampVelocityMagnitude(float maxSpeed) {
    for (int i = P::PART_LOOPSTART; i < kNumParts; ++i) {
        zt::physics::RigidBody* rb = GetPartBody(i);
        if (!rb) continue;
        const float l2 = MagnitudeSquared(rb->mVel);
        if (l2 > maxSpeed * maxSpeed) rb->mVel = rb->mVel * (std::max(maxSpeed, 0.0f) / std::sqrt(l2));
    }
}

SkelVector3 SkeletonBody::GetPartAngularVelocity(PartIndex part) const {
    const zt::physics::RigidBody* rb = GetPartBody(part);
    return rb ? rb->mOmega : SkelVector3(0.0f, 0.0f, 0.0f);
}

void SkeletonBody::GetSyncLog(SyncLog& log) const {
    mOwnerIsland.AppendSyncLog(this, log);
    mOwnerIsland.SyncCheckCache(log, mAssembly);
    DoCRC(log, uint32_t(mHatPresent));
    DoCRC(log, uint32_t(mLastEnableHatCollision));
}

uint32_t SkeletonBody::GetReceiverID() const {
    return uint32_t((mOwner ? mOwner->GetPlayerID() : 0) + int32_t(kSkeletonBodyReceiverBase));
}

// Contacts from the network name a part and two vectors; anything that does not name a part or
// is not a finite vector is dropped (and counted).
void SkeletonBody::AddNetworkContact(int32_t part, const SkelVector3& point, const SkelVector3& normal) {
    zt::physics::RigidBody* rb = part >= 0 && part < kNumParts ? GetPartBody(part) : nullptr;
    if (!rb || !Finite(point) || !Finite(normal)) {
        ++mDroppedCommandContacts;
        return;
    }
    mOwnerIsland.AddNetworkContact(rb, point, normal);
}

void SkeletonBody::OnCommand(const Command& command) {
    if (command.mType == kCommand_Contact) {
        ContactData data;
        command.GetData(data);
        AddNetworkContact(data.mPartIndex, data.mPoint, data.mNormal);
    } else if (command.mType == kCommand_SkeletonContacts) {
        SkeletonContactsData data;
        command.GetData(data);
        const uint32_t count = std::min<uint32_t>(data.mCount, SkeletonContactsData::kMaxContacts);
        for (uint32_t i = 0; i < count; ++i) AddNetworkContact(data.mPartIndex[i], data.mPoint[i], data.mNormal[i]);
    }
}

}  // namespace Vyk::Physics
