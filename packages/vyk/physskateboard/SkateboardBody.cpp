#include "physskateboard/SkateboardBody.h"

#include <algorithm>
#include <cmath>

#include "command/Command.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "entitytypes/Entity.h"
#include "physlowlevel/IIsland.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardMath.h"
#include "platform/os/OSReport.h"
#include "scaffold/SyncLog.h"
#include "ztarena_base/Atoms.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/InertiaUtil.h"
#include "ztphysics_base/physics/Simulation.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using zt::collision::Volume;
using zt::physics::DriveDynamics;
using zt::physics::Material;
using zt::physics::RigidBody;
using Vec3 = SkateboardBody::Vec3;
using Mat = SkateboardBody::Mat;

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
constexpr int kMaxKickTriangles = 8;  // 2n + 9 part volumes stay within the actor's 25 instances
constexpr float kWheelLineLength = 0.2f;
constexpr float kWheelMaxOmega = 60000.0f;
constexpr float kHookHalfSize = 0.05f;
constexpr float kHookMass = 100.0f;
constexpr uint32_t kHookGroupID = 1;
constexpr uint32_t kWorldOnlyGroupID = 2;
constexpr uint32_t kWheelVolumeGroupID = 5;

zt::IResourceAllocator& PhysicsAllocator() {
    return *dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

void* Block(uint32_t size, uint32_t alignment, const char* name) {
    return PhysicsAllocator().AllocateMemoryResource(size, alignment, name);
}

void* BlockOrPanic(uint32_t size, uint32_t alignment, const char* name) {
    void* block = Block(size, alignment, name);
    if (!block) OSPanic(__FILE__, __LINE__, "skateboard body: no physics memory for %s", name);
    return block;
}

Mat Identity() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
Mat RotX(float a) { return fpu::Matrix44AffineFromXRotationAngle(a); }
Mat RotY(float a) { return fpu::Matrix44AffineFromYRotationAngle(a); }
Mat At(const Mat& m, const Vec3& p) {
    Mat r = m;
    r.wAxis = p;
    return r;
}

Vec3 Unit(const Vec3& v) {
    const float l = fpu::Magnitude(v);
    return l > 0.0f ? v * (1.0f / l) : v;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void SoftParams(DriveDynamics::Params& p, float spring, float damping, float strength) {
    p.InitializeSoft(spring, damping, strength);
}
void HardParams(DriveDynamics::Params& p, float spring, float damping, float strength) {
    p.InitializeHard(spring, damping, strength);
}

}  // namespace

void SkateboardBody::CollisionInfo::Reset() {
    const Vec3 up(0.0f, 1.0f, 0.0f), zero(0.0f, 0.0f, 0.0f);
    averageGroundNormal = lastValidGroundNormal = up;
    for (uint32_t k = 0; k < kBoardPartCount; ++k) {
        contactNormal[k] = up;
        contactPos[k] = velocity[k] = acceleration[k] = zero;
        physicsSurfaceType[k] = ePhysicsSurfaceType_Undefined;
        audioSurfaceType[k] = eAudioSurfaceType_Undefined;
        surfacePatternType[k] = tSurfacePatternType(0);
        inContact[k] = false;
    }
    maxContactVel = zero;
    for (uint32_t w = 0; w < kBoardWheelCount; ++w) {
        lineTestNormal[w] = up;
        wheelToGroundDist[w] = 0.0f;
        contactNormalValid[w] = false;
    }
    maxContactSpeed = wheelHeightToGround = upDownOpposingContactDelta = 0.0f;
    numPartsInContact = numWheelsInContact = 0;
    inContactWithStairs = inContactWithSkateboard = false;
}

SkateboardBody::SkateboardBody(Skateboard* skateboard, Entity* owner, IIsland& island, const SkateboardTuning& tuning,
                               const Mat& transform)
    : Body("DozozBoard"), mSkateboard(skateboard), mPhysicsIsland(&island), mTuning(tuning) {
    mCollisionInfo.Reset();
    for (uint32_t k = 0; k < kBoardPartCount; ++k) mCollisionInfo.relativeVelocity[k] = Vec3(0.0f, 0.0f, 0.0f);
    mFrontTruckTransformLevel = mBackTruckTransformLevel = mFrontTruckTransform = mBackTruckTransform = Identity();
    mpOwner = owner;
    Init();
    island.AddSkaterBody(this, 0);
    if (!mIsland) RefusedByTheWorld("the board's assembly");
    island.SyncCheckBody(this);
    CalcTruckTransforms();
    if (!CreateDrives()) RefusedByTheWorld("a truck drive");
    if (mTuning.mWheels.mUseWheelDrives && !CreateWheelDrives())
        OSReport("skateboard body: no room for the wheel drives; the board rolls without them\n");
    if (!CreateHookDrive()) RefusedByTheWorld("the hook");
    SetTransform(transform);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) island.RegisterSpyTarget(GetRigidBody(k), this, k);
    if (sCommandManager) {
        sCommandManager->RegisterReceiver(this);
        mRegistered = true;
    }
}

SkateboardBody::~SkateboardBody() {
    if (mRegistered && sCommandManager) sCommandManager->UnregisterReceiver(this);
    RemoveFromSimulation();
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    if (mHookVolume) allocator.Free(mHookVolume);
    if (mHookAssemblyDefinition) allocator.Free(mHookAssemblyDefinition);
    if (mHookAssembly) allocator.Free(mHookAssembly);
    if (mAggregate) allocator.Free(mAggregate);
    if (mBitTableResource) allocator.Free(mBitTableResource);
}

// Drives and the hook leave the simulation before the assembly leaves the island, so no drive
// is left naming a freed body, and the static hook does not stay behind in the body pool.
void SkateboardBody::RemoveFromSimulation() {
    zt::physics::Simulation* sim = mPhysicsIsland ? mPhysicsIsland->GetZTSimulation() : nullptr;
    if (sim) {
        for (int i = 0; i < mNumDrives; ++i)
            if (mTruckDrives[i]) sim->RemoveDrive(mTruckDrives[i]), mTruckDrives[i] = nullptr;
        for (zt::physics::Drive*& d : mWheelDrives)
            if (d) sim->RemoveDrive(d), d = nullptr;
        if (mDrive) sim->RemoveDrive(mDrive), mDrive = nullptr;
        if (mHookAssembly && mHookAssembly->m_partList[0].m_body) mHookAssembly->RemoveFromSimulation(*sim);
    }
    mNumDrives = 0;
    mHasWheelDrives = false;
    RemoveFromIsland();
}

void SkateboardBody::RefusedByTheWorld(const char* what) {
    const zt::physics::Simulation* sim = mPhysicsIsland->GetZTSimulation();
    const uint32_t bodies = sim ? sim->m_FreeRB_Count : 0, joints = sim ? sim->m_FreeJT_Count : 0,
                   drives = sim ? sim->m_FreeDR_Count : 0;
    RemoveFromSimulation();
    OSPanic(__FILE__, __LINE__,
            "skateboard body: the physics world refused %s (free bodies %u, joints %u, drives %u)", what, bodies,
            joints, drives);
}

// A mass that is not a positive number leaves the engine's own rule: the volume at density 1.
float SkateboardBody::PartMass(float mass, const char* name) const {
    if (std::isfinite(mass) && mass > 0.0f) return mass;
    static uint32_t reported = 0;
    if (reported++ == 0) OSReport("skateboard body: %s is not a positive mass; the part takes its volume's\n", name);
    return 0.0f;
}

void SkateboardBody::Init() {
    const uint32_t numJoints = mTuning.mTrucks.mUseTruckJoints ? 6 : 0;
    const zt::ResourceDescriptor d = zt::physics::AssemblyDefinition::GetResourceDescriptor(kBoardPartCount, numJoints, 0);
    void* dm = BlockOrPanic(d.GetSize(), d.GetAlignment(), "SkateboardBody definition");
    mAssemblyDefinition = zt::physics::AssemblyDefinition::Initialize(dm, kBoardPartCount, numJoints, 0);
    mWheelDistFromDeck = mTuning.mTrucks.mTruckOffsetY;
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    CreateWheels(allocator);
    CreateTrucks(allocator);
    CreateTriangleDeck(allocator);
    if (numJoints) CreateJoints();
    InitializeCullingTable(allocator);
    const zt::ResourceDescriptor a = zt::physics::Assembly::GetResourceDescriptor(*mAssemblyDefinition);
    mAssembly = zt::physics::Assembly::Initialize(BlockOrPanic(a.GetSize(), a.GetAlignment(), "SkateboardBody assembly"),
                                                  *mAssemblyDefinition);
    if (!mAssembly) OSPanic(__FILE__, __LINE__, "skateboard body: the assembly could not be built");
    const WheelTuning& wt = mTuning.mWheels;
    const DeckTuning& dt = mTuning.mDeck;
    const TruckTuning& tt = mTuning.mTrucks;
    mWheelMaterial = Material(std::max(wt.mWheelStaticFriction, wt.mWheelDynamicFriction), wt.mWheelDynamicFriction,
                              wt.mWheelRestitution);
    mDeckMaterial = Material(dt.mDeckStaticFriction, dt.mDeckDynamicFriction, dt.mDeckRestitution);
    mTruckMaterial = Material(tt.mTruckStaticFriction, tt.mTruckDynamicFriction, tt.mTruckRestitution);
    mWipeoutMaterial = Material(mTuning.mWipeout.mWipeoutBoardFriction, mTuning.mWipeout.mWipeoutBoardFriction,
                                mTuning.mWipeout.mWipeoutBoardRestitution);
    SetStandardMaterials();
    InitializeTransforms();
    mAssembly->m_groupID = kSkateboardGroupID;
}

void SkateboardBody::CreateWheels(zt::IResourceAllocator& allocator) {
    const WheelTuning& w = mTuning.mWheels;
    const float radius = w.mWheelRadius;
    Volume* v = w.mWheelWidth > 0.0f
                    ? static_cast<Volume*>(PhysicsUtility::CreateCollisionCapsule(allocator, radius, w.mWheelWidth * 0.5f))
                    : static_cast<Volume*>(PhysicsUtility::CreateCollisionSphere(allocator, radius));
    if (!v) OSPanic(__FILE__, __LINE__, "skateboard body: no physics memory for the wheel volume");
    v->groupID = kWheelVolumeGroupID;
    mVolumes[2] = v;
    const float mass = PartMass(w.mWheelMass * mTuning.mWorld.mMassScale, "WheelMass x MassScale");
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        zt::physics::PartDefinition& p = mAssemblyDefinition->m_partDef[k];
        p.m_volume = v;
        p.m_material = Material(std::max(w.mWheelStaticFriction, w.mWheelDynamicFriction), w.mWheelDynamicFriction,
                                w.mWheelRestitution);
        zt::physics::ComputeMassProperties(p, mass, 1.0f, nullptr);
        p.m_inertia.mMaxOmega = kWheelMaxOmega;
        mDebugObjectIndexStart[k] = mNumDebugObjects;
        mDebugObjects[mNumDebugObjects++].SetSphere(radius);
        mDebugObjectIndexEnd[k] = mNumDebugObjects;
    }
}

void SkateboardBody::CreateTrucks(zt::IResourceAllocator& allocator) {
    const TruckTuning& t = mTuning.mTrucks;
    const float radius = t.mTruckRadiusScale * mTuning.mWheels.mWheelRadius * 0.5f;
    const float halfLength = t.mTruckLengthScale * mTuning.mWheels.mWheelOffsetX * 0.5f;
    zt::collision::CapsuleVolume* v = PhysicsUtility::CreateCollisionCapsule(allocator, radius, halfLength);
    if (!v) OSPanic(__FILE__, __LINE__, "skateboard body: no physics memory for the truck volume");
    v->SetEnabled(t.mTruckCollisionEnabled);
    mVolumes[1] = v;
    const float mass = PartMass(t.mTruckMass * mTuning.mWorld.mMassScale, "TruckMass x MassScale");
    for (uint32_t k : {kNoseTruckPart, kTailTruckPart}) {
        zt::physics::PartDefinition& p = mAssemblyDefinition->m_partDef[k];
        p.m_volume = v;
        p.m_material = Material(t.mTruckStaticFriction, t.mTruckDynamicFriction, t.mTruckRestitution);
        zt::physics::ComputeMassProperties(p, mass, 1.0f, nullptr);
        mDebugObjectIndexStart[k] = mNumDebugObjects;
        mDebugObjects[mNumDebugObjects++].SetCapsule(halfLength, radius);
        mDebugObjectIndexEnd[k] = mNumDebugObjects;
    }
}

void SkateboardBody::CreateTriangleDeck(zt::IResourceAllocator&) {
    const DeckTuning& d = mTuning.mDeck;
    const float hx = d.mDeckWidth * 0.5f, hy = d.mDeckThickness * 0.5f, hz = d.mDeckBoxLength * 0.5f;
    int n = d.mKickTriangleCount;
    if (n < 1 || n > kMaxKickTriangles) {
        OSReport("skateboard body: KickTriangleCount %d is outside 1-%d; %d is used\n", n, kMaxKickTriangles,
                 std::clamp(n, 1, kMaxKickTriangles));
        n = std::clamp(n, 1, kMaxKickTriangles);
    }
    const float R = d.mKickLength - hy, w = hx - hy;
    mNumDeckPartVolumes[2] = 3, mDeckPartVolIndex[2] = 0;
    mNumDeckPartVolumes[1] = n, mDeckPartVolIndex[1] = 3;
    mNumDeckPartVolumes[0] = n, mDeckPartVolIndex[0] = 4;
    const uint32_t count = uint32_t(2 * n + 3);
    const zt::ResourceDescriptor rd = zt::collision::SimpleMappedArray::GetResourceDescriptor(count);
    void* am = BlockOrPanic(rd.GetSize(), rd.GetAlignment(), "SimpleMappedArray");
    mAggregate = zt::collision::SimpleMappedArray::Initialize(zt::Resource(am), count);
    const uint32_t enabled = d.mDeckCollision ? 1u : 0u;

    const float r = 0.9f * hy;
    zt::collision::BoxVolume* box =
        zt::collision::BoxVolume::Initialize(zt::Resource(mAggregate->GetVolume(0)), hx - r, hy - r, hz - r);
    box->radius = r;
    box->SetEnabled(enabled);
    mDebugObjectIndexStart[kDeckPart] = mNumDebugObjects;
    mDebugObjects[mNumDebugObjects++].mType = PhysicsUtility::BOX;

    const Vec3 edges[2][2] = {{Vec3(w, 0.0f, hz), Vec3(w, 0.0f, -hz)}, {Vec3(-w, 0.0f, hz), Vec3(-w, 0.0f, -hz)}};
    for (int e = 0; e < 2; ++e) {
        Volume* c = PhysicsUtility::InitializeCapsule(mAggregate->GetVolume(1 + e), edges[e][0], edges[e][1], hy);
        c->SetEnabled(d.mDeckEdgeCollision);
        mDebugObjects[mNumDebugObjects++].SetCapsule(hz, hy);
    }

    const float tau = d.mDeckTailEndAngle * kDegrees, nu = d.mDeckEndAngle * kDegrees;
    auto tail = [&](float t) {
        return Vec3(w * std::cos(t), -R * std::sin(t) * std::sin(tau), -hz + R * std::sin(t) * std::cos(tau));
    };
    auto nose = [&](float t) {
        return Vec3(w * std::cos(t), R * std::sin(t) * std::sin(nu), hz + R * std::sin(t) * std::cos(nu));
    };
    auto triangle = [&](uint32_t index, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
        zt::collision::TriangleVolume* t =
            zt::collision::TriangleVolume::Initialize(zt::Resource(mAggregate->GetVolume(index)), p0, p1, p2);
        t->radius = hy;
        // Edge data valid, all three edges convex, the points flag, the first vertex; the two
        // edges meeting at the fan centre are internal (cosine -1 there), the rim one convex.
        t->m_flags = 0x1E0u | 0x2u | 0x200u | enabled;
        t->SetEdgeCos(1.0f, -1.0f, 1.0f);
        if (mNumDebugObjects < 32) mDebugObjects[mNumDebugObjects++].SetTriangle(p0, p1, p2, hy);
    };
    for (int i = 0; i < n; ++i) {
        const float t0 = -kPi * float(i) / float(n), t1 = -kPi * float(i + 1) / float(n);
        triangle(uint32_t(3 + 2 * i), Vec3(0.0f, 0.0f, -hz), tail(t0), tail(t1));
        triangle(uint32_t(4 + 2 * i), Vec3(0.0f, 0.0f, hz), nose(-t0), nose(-t1));
    }
    mDebugObjectIndexEnd[kDeckPart] = mNumDebugObjects;
    mAggregate->UpdateBox();

    zt::collision::AggregateVolume* agg = zt::collision::AggregateVolume::Initialize(
        zt::Resource(BlockOrPanic(80, 4, "AggregateVolume")), mAggregate);
    mVolumes[0] = agg;
    zt::physics::PartDefinition& p = mAssemblyDefinition->m_partDef[kDeckPart];
    p.m_volume = agg;
    p.m_material = mDeckMaterial;
    // The inertia is that of the deck's whole box; the part sits at the body's origin.
    zt::physics::PartDefinition shape = p;
    zt::collision::Volume whole(zt::collision::VOLUMETYPEBOX);
    zt::collision::BoxVolume::Initialize(zt::Resource(&whole), hx, hy, hz + d.mKickLength);
    shape.m_volume = &whole;
    zt::physics::ComputeMassProperties(shape, PartMass(d.mDeckMass * mTuning.mWorld.mMassScale, "DeckMass x MassScale"),
                                       1.0f, nullptr);
    p.m_inertia = shape.m_inertia;
    p.m_inertia.mAngularDrag = d.mDeckAngularDrag * 60.0f;
    p.m_hasInverseBodyLTM = 0;
}

void SkateboardBody::CreateJoints() {
    const TruckTuning& t = mTuning.mTrucks;
    const float hz = mTuning.mDeck.mDeckBoxLength * 0.5f;
    const float k = t.mKingpinAngle * kDegrees, off = mTuning.mWheels.mWheelOffsetX;
    const zt::physics::PartPair pairs[6] = {{6, 4}, {6, 5}, {4, 0}, {4, 1}, {5, 2}, {5, 3}};
    const Mat truckFrames[2] = {At(RotY(-kPi / 2) * RotX(-k), Vec3(0.0f, t.mTruckOffsetY, hz + t.mNoseTruckOffset)),
                                At(RotY(kPi / 2) * RotX(k), Vec3(0.0f, t.mTruckOffsetY, -(hz + t.mTailTruckOffset)))};
    // Wheels 2 and 3 take -/+ the offset on the tail-end truck, whose axle points the other way,
    // so every wheel is held where it is built.
    const float wheelZ[4] = {off, -off, -off, off};
    for (uint32_t j = 0; j < 6; ++j) {
        mAssemblyDefinition->m_jointParts[j] = pairs[j];
        zt::physics::JointFrames& f = mAssemblyDefinition->m_jointFrames[j];
        zt::physics::JointLimits& l = mAssemblyDefinition->m_jointLimits[j];
        f = zt::physics::JointFrames();
        l = zt::physics::JointLimits();
        if (j < 2) {
            f.SetChildAngularFrame(Identity());
            f.SetParentAngularFrame(truckFrames[j]);
            f.SetParentLinearFrame(truckFrames[j]);
            f.mPosB = truckFrames[j].wAxis;
            l.mTwistf = zt::physics::TWIST_ARC;
            l.SetTwistAngle(t.mTruckTwistLimit * kDegrees);
            l.mVtwist = t.mTruckTwistVelocityLimit * kDegrees * 60.0f;
        } else {
            const Mat axle = RotX(kPi / 2);
            f.SetChildAngularFrame(axle);
            f.SetParentAngularFrame(axle);
            f.SetParentLinearFrame(axle);
            f.mPosB = Vec3(0.0f, 0.0f, wheelZ[j - 2]);
            // The axle row stays free, so the wheel spins about its truck's z axis.
            l.mSwingf = zt::physics::SWING_AXLE;
            l.mVswing = mTuning.mWheels.mWheelSwingVelocityLimit * kDegrees * 60.0f;
        }
    }
}

void SkateboardBody::InitializeCullingTable(zt::IResourceAllocator& allocator) {
    const zt::ResourceDescriptor d = zt::core::arena::BitTable::GetResourceDescriptor(kBoardPartCount, kBoardPartCount);
    mBitTableResource = zt::core::arena::BitTable::Initialize(
        zt::Resource(BlockOrPanic(d.GetSize(), d.GetAlignment(), "BitTable")), kBoardPartCount, kBoardPartCount);
    (void)allocator;
    for (uint32_t a = 0; a < kBoardPartCount; ++a)
        for (uint32_t b = 0; b < kBoardPartCount; ++b) mBitTableResource->SetBit(a, b);
    mAssemblyDefinition->m_cullingTable = mBitTableResource;
}

// Trucks start in their level frames and wheels in their truck's orientation, so joints and
// drives hold the board still from the first step.
void SkateboardBody::InitializeTransforms() {
    const TruckTuning& t = mTuning.mTrucks;
    const float hz = mTuning.mDeck.mDeckBoxLength * 0.5f, y = t.mTruckOffsetY, x = mTuning.mWheels.mWheelOffsetX;
    const float zn = hz + t.mNoseTruckOffset, zt_ = -(hz + t.mTailTruckOffset);
    const float k = t.mKingpinAngle * kDegrees;
    const Mat nose = At(RotY(-kPi / 2) * RotX(-k), Vec3(0.0f, y, zn));
    const Mat tail = At(RotY(kPi / 2) * RotX(k), Vec3(0.0f, y, zt_));
    const Mat poses[kBoardPartCount] = {At(nose, Vec3(-x, y, zn)), At(nose, Vec3(x, y, zn)), At(tail, Vec3(-x, y, zt_)),
                                        At(tail, Vec3(x, y, zt_)), nose, tail, Identity()};
    const Mat deck = mAssembly->m_partList[kDeckPart].GetTransform();
    const Mat base = fpu::IsValid(deck) ? BoardMath::Orthonormal(deck) : Identity();
    for (uint32_t i = 0; i < kBoardPartCount; ++i) mAssembly->m_partList[i].SetTransform(poses[i] * base);
}

void SkateboardBody::CalcTruckTransforms() {
    const TruckTuning& t = mTuning.mTrucks;
    const float hz = mTuning.mDeck.mDeckBoxLength * 0.5f, k = t.mKingpinAngle * kDegrees;
    mBackTruckTransformLevel = At(RotY(-kPi / 2) * RotX(-k), Vec3(0.0f, t.mTruckOffsetY, hz + t.mNoseTruckOffset));
    mFrontTruckTransformLevel = At(RotY(kPi / 2) * RotX(k), Vec3(0.0f, t.mTruckOffsetY, -(hz + t.mTailTruckOffset)));
}

void SkateboardBody::SetTruckDriveFrames() {
    mBackTruckTransform = RotX(mTurnAngleBack) * mBackTruckTransformLevel;
    mFrontTruckTransform = RotX(-mTurnAngleFront) * mFrontTruckTransformLevel;
    mTruckdriveframe[0].SetChildFrame(Identity());
    mTruckdriveframe[0].SetParentFrame(mBackTruckTransform);
    mTruckdriveframe[1].SetChildFrame(Identity());
    mTruckdriveframe[1].SetParentFrame(mFrontTruckTransform);
}

void SkateboardBody::SetTruckDriveDynamics() {
    const TruckDriveTuning& d = mTuning.mTruckDrives;
    for (int i = 0; i < 2; ++i) {
        DriveDynamics::Params& a = mTruckdrivedynamics[i].mAngular;
        if (mForceTurn) {
            if (mTuning.mDeck.mHardDrives)
                HardParams(a, d.mTruckForceTurnSpring * 60.0f, d.mTruckForceTurnDamping, d.mTruckForceTurnStrength * 3600.0f);
            else
                SoftParams(a, 3600.0f, 62.4f, d.mTruckForceTurnStrength * 3600.0f);
        } else {
            SoftParams(a, d.mTruckSteerSpring, mSpeedDampingFactor * d.mTruckSteerSpeedDamping + d.mTruckSteerDamping,
                       d.mTruckSteerStrength * 3600.0f);
        }
    }
}

bool SkateboardBody::CreateDrives() {
    zt::physics::Simulation* sim = mPhysicsIsland->GetZTSimulation();
    SetTruckDriveFrames();
    SetTruckDriveDynamics();
    for (uint32_t part : {kNoseTruckPart, kTailTruckPart}) {
        const int slot = mNumDrives;
        mTruckDrives[slot] = sim ? sim->AddDrive(GetRigidBody(kDeckPart), GetRigidBody(part), &mTruckdriveframe[slot],
                                                 &mTruckdrivedynamics[slot])
                                 : nullptr;
        if (!mTruckDrives[slot]) return false;
        ++mNumDrives;
    }
    SetTruckDriveDynamics();
    SetTruckDriveFrames();
    if (mTuning.mTrucks.mUseTruckLinearDrives) {
        const float h = kStep;
        for (int i = 0; i < 2; ++i) {
            DriveDynamics::Params& l = mTruckdrivedynamics[i].mLinear;
            if (mTuning.mDeck.mHardDrives)
                HardParams(l, 100.0f / h, 0.0f, 100.0f / (h * h));
            else
                SoftParams(l, 100000.0f, 2.0f * std::sqrt(100000.0f), 100.0f / (h * h));
        }
    }
    return true;
}

bool SkateboardBody::CreateWheelDrives() {
    zt::physics::Simulation* sim = mPhysicsIsland->GetZTSimulation();
    const float h = kStep, off = mTuning.mWheels.mWheelOffsetX;
    if (mTuning.mDeck.mHardDrives)
        HardParams(mWheeldrivedynamics.mLinear, 100.0f / h, 0.0f, 100.0f / (h * h));
    else
        SoftParams(mWheeldrivedynamics.mLinear, 3600.0f, 60.0f, 10.0f / (h * h));
    const float wheelZ[kBoardWheelCount] = {off, -off, -off, off};
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        mWheeldriveframe[k].SetChildFrame(Identity());
        mWheeldriveframe[k].SetParentFrame(fpu::Matrix44AffineFromTranslation(Vec3(0.0f, 0.0f, wheelZ[k])));
        const uint32_t truck = k < 2 ? kNoseTruckPart : kTailTruckPart;
        mWheelDrives[k] = sim ? sim->AddDrive(GetRigidBody(truck), GetRigidBody(k), &mWheeldriveframe[k],
                                              &mWheeldrivedynamics)
                              : nullptr;
        if (!mWheelDrives[k]) {
            for (zt::physics::Drive*& d : mWheelDrives)
                if (d) sim->RemoveDrive(d), d = nullptr;
            return false;
        }
    }
    mHasWheelDrives = true;
    return true;
}

bool SkateboardBody::CreateHookDrive() {
    zt::physics::Simulation* sim = mPhysicsIsland->GetZTSimulation();
    if (!sim) return false;
    mDriveFrames = zt::physics::DriveFrames();
    HardParams(mDriveDynamics.mLinear, 0.0f, 0.0f, 0.0f);
    HardParams(mDriveDynamics.mAngular, 0.0f, 0.0f, 0.0f);
    zt::IResourceAllocator& allocator = PhysicsAllocator();
    mHookAssemblyDefinition = PhysicsUtility::CreateAssemblyDefinition(allocator, 1, 0);
    zt::collision::BoxVolume* box = PhysicsUtility::CreateCollisionBox(allocator, kHookHalfSize, kHookHalfSize, kHookHalfSize);
    if (!mHookAssemblyDefinition || !box)
        OSPanic(__FILE__, __LINE__, "skateboard body: no physics memory for the hook");
    box->SetEnabled(0);
    mHookVolume = box;
    mHookAssemblyDefinition->m_partDef[0].m_volume = box;
    zt::physics::ComputeMassProperties(mHookAssemblyDefinition->m_partDef[0], kHookMass, 1.0f, nullptr);
    mHookAssembly = PhysicsUtility::CreateAssembly(allocator, *mHookAssemblyDefinition);
    if (!mHookAssembly) OSPanic(__FILE__, __LINE__, "skateboard body: no physics memory for the hook");
    mHookAssembly->m_partList[0].SetTransform(Identity());
    mHookAssembly->m_groupID = kHookGroupID;
    if (!mHookAssembly->AddToSimulation(*sim, zt::physics::STATIC_BODY)) return false;
    mDrive = sim->AddDrive(GetRigidBody(kDeckPart), mHookAssembly->m_partList[0].m_body, &mDriveFrames, &mDriveDynamics);
    return mDrive != nullptr;
}

bool SkateboardBody::IsOnGround() const { return mSkateboard && mSkateboard->IsOnGround(); }

// Contacts from a peer: the count never passes the payload's 25 and a point or normal that is
// not a finite number is dropped.
void SkateboardBody::OnCommand(const Command& command) {
    RigidBody* deck = GetRigidBody(kDeckPart);
    if (!deck || !mPhysicsIsland) return;
    if (command.mType == kCommand_Contact) {
        ContactData c;
        command.GetData(c);
        if (Finite(c.mPoint) && Finite(c.mNormal)) mPhysicsIsland->AddNetworkContact(deck, c.mPoint, c.mNormal);
    } else if (command.mType == kCommand_SkateboardContacts) {
        SkateboardContactsData c;
        command.GetData(c);
        const uint32_t n = std::min(c.mCount, SkateboardContactsData::kMaxContacts);
        for (uint32_t i = 0; i < n; ++i)
            if (Finite(c.mPoint[i]) && Finite(c.mNormal[i]))
                mPhysicsIsland->AddNetworkContact(deck, c.mPoint[i], c.mNormal[i]);
    }
}

uint32_t SkateboardBody::GetReceiverID() const {
    return uint32_t(mpOwner ? mpOwner->GetPlayerID() : 0) + kSkateboardBodyReceiverBase;
}

Mat SkateboardBody::GetPartTransform(uint32_t part) const { return mAssembly->m_partList[part].GetTransform(); }

Vec3 SkateboardBody::GetVelocityOfPart(uint32_t part) const {
    const RigidBody* b = GetRigidBody(part);
    return b ? b->mVel : Vec3(0.0f, 0.0f, 0.0f);
}

Vec3 SkateboardBody::GetAngularVelocityOfPart(uint32_t part) const {
    const RigidBody* b = GetRigidBody(part);
    return b ? b->mOmega : Vec3(0.0f, 0.0f, 0.0f);
}

float SkateboardBody::GetMass() const {
    float m = 0.0f;
    for (uint32_t i = 0; i < kBoardPartCount; ++i) {
        const zt::physics::Inertia* in = mAssembly->m_partList[i].m_inertia;
        if (in && in->mInvMass > 0.0f) m += 1.0f / in->mInvMass;
    }
    return m;
}

float SkateboardBody::GetDeckToWheelBase() const { return mTuning.mWheels.mWheelRadius - mTuning.mTrucks.mTruckOffsetY; }

bool SkateboardBody::IsBadData() const {
    const Mat t = GetPartTransform(kDeckPart);
    return !(Finite(t.xAxis) && Finite(t.yAxis) && Finite(t.zAxis) && Finite(t.wAxis));
}

float SkateboardBody::GetPartContactForce(uint32_t part) const {
    if (!mCollisionInfo.inContact[part]) return 0.0f;
    const float a = std::fabs(fpu::Dot(mCollisionInfo.acceleration[part], mCollisionInfo.contactNormal[part]));
    return std::clamp(0.00125f * a, 0.0f, 1.0f);
}

float SkateboardBody::GetPartSlideSpeed(uint32_t part) const {
    if (!mCollisionInfo.inContact[part]) return 0.0f;
    const Vec3& v = mCollisionInfo.relativeVelocity[part];
    const Vec3& n = mCollisionInfo.contactNormal[part];
    return fpu::Magnitude(v - n * fpu::Dot(v, n));
}

void SkateboardBody::SetVelocity(const Vec3& v) {
    for (uint32_t i = 0; i < kBoardPartCount; ++i) SetVelocityOfPart(i, v);
}

void SkateboardBody::SetVelocityOfPart(uint32_t part, const Vec3& v) {
    if (RigidBody* b = GetRigidBody(part)) b->mVel = v, b->mCool = 0;
}

void SkateboardBody::SetDeckAngularVelocity(const Vec3& w) {
    if (RigidBody* b = GetRigidBody(kDeckPart)) b->mOmega = w, b->mCool = 0;
}

void SkateboardBody::ZeroVelocitiesAndForces() {
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < kBoardPartCount; ++i)
        if (RigidBody* b = GetRigidBody(i)) b->mVel = b->mOmega = zero, b->ResetForces();
}

// The deck's world inertia is the inverse of its inverse inertia; a torque T = I w / h gives the
// angular velocity w in one step, and the body accumulates W T.
void SkateboardBody::ApplyAngularDisplacementToDeck(const Vec3& theta) {
    RigidBody* d = GetRigidBody(kDeckPart);
    if (!d) return;
    const fpu::Matrix33Template<float> I = fpu::Inverse(d->GetWorldSpaceInverseInertia());
    d->AddTorque(fpu::Transform(theta * (1.0f / kStep), I) * (1.0f / kStep), zt::physics::WORLD_SPACE);
}

void SkateboardBody::TargetAngularDisplacement(const Vec3& theta) {
    RigidBody* d = GetRigidBody(kDeckPart);
    if (!d) return;
    const float len = fpu::Magnitude(theta);
    if (!(len > 0.0f)) return;
    const Vec3 dir = theta * (1.0f / len);
    const float already = fpu::Dot(d->mOmega * kStep, dir);
    const float r = len - already;
    if (!(r > 0.0f)) return;
    const fpu::Matrix33Template<float> I = fpu::Inverse(d->GetWorldSpaceInverseInertia());
    d->AddTorque(fpu::Transform(dir * (r / kStep), I) * (1.0f / kStep), zt::physics::WORLD_SPACE);
}

void SkateboardBody::ApplyImpulse(const Vec3& impulse) {
    if (RigidBody* d = GetRigidBody(kDeckPart)) d->AddForce(impulse * (1.0f / kStep), zt::physics::WORLD_SPACE);
}

void SkateboardBody::SetStandardMaterials() {
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) mAssembly->m_partList[k].m_material = &mWheelMaterial;
    mAssembly->m_partList[kNoseTruckPart].m_material = &mTruckMaterial;
    mAssembly->m_partList[kTailTruckPart].m_material = &mTruckMaterial;
    mAssembly->m_partList[kDeckPart].m_material = &mDeckMaterial;
}

void SkateboardBody::SetGrindMaterials() {
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) mAssembly->m_partList[k].m_material = &mWheelGrindMaterial;
    mAssembly->m_partList[kNoseTruckPart].m_material = &mTruckGrindMaterial;
    mAssembly->m_partList[kTailTruckPart].m_material = &mTruckGrindMaterial;
    mAssembly->m_partList[kDeckPart].m_material = &mDeckGrindMaterial;
}

void SkateboardBody::SetWipeout() {
    SetAngularDamping(0.0f);
    for (uint32_t i = 0; i < kBoardPartCount; ++i) mAssembly->m_partList[i].m_material = &mWipeoutMaterial;
}

void SkateboardBody::SetStandard() {
    SetStandardAngularDamping();
    SetStandardMaterials();
}

// The wheels keep pointing at a record the caller owns (the surface physics' wheel materials).
void SkateboardBody::ApplyWheelMaterial(const Material& material) {
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) mAssembly->m_partList[k].m_material = &material;
}

void SkateboardBody::RestoreWheelMaterial() {
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) mAssembly->m_partList[k].m_material = &mWheelMaterial;
}

void SkateboardBody::SetStandardAngularDamping() { SetAngularDamping(mTuning.mDeck.mDeckAngularDrag); }
void SkateboardBody::SetAngularDamping(float d) { SetPartAngularDrag(kDeckPart, d); }
void SkateboardBody::SetPartAngularDrag(uint32_t part, float d) { SetAngularDrag(d, int(part)); }

void SkateboardBody::CollideNormally() { mAssembly->m_groupID = kSkateboardGroupID; }
void SkateboardBody::CollideWithWorldOnly() { mAssembly->m_groupID = kWorldOnlyGroupID; }

uint32_t SkateboardBody::GetNumDeckVolumes() const { return mAggregate ? uint32_t(mAggregate->m_numVolumes) : 0; }

const Volume* SkateboardBody::GetDeckVolume(uint32_t i) const {
    return mAggregate && i < GetNumDeckVolumes() ? mAggregate->GetVolume(i) : nullptr;
}

void SkateboardBody::DeckCollisionSetEnabled(bool enabled, int group) {
    if (group < 0 || group > 2) return;
    if (mDeckCollisionEnabled[group] == enabled) return;
    const int start = mDeckPartVolIndex[group], count = mNumDeckPartVolumes[group];
    if (group == 2) {
        for (int i = 0; i < count; ++i) mAggregate->GetVolume(uint32_t(i))->SetEnabled(enabled);
    } else {
        for (int i = start; i < start + 2 * count; i += 2) mAggregate->GetVolume(uint32_t(i))->SetEnabled(enabled);
    }
    mDeckCollisionEnabled[group] = enabled;
    SetDirty();
}

void SkateboardBody::SetForceTurnAngle(float a) {
    mTurnAngleFront = mTurnAngleBack = a;
    mForceTurn = true;
}

void SkateboardBody::SetForceTurnAngle(float a, bool front, bool back) {
    constexpr float kBlendTime = 0.165f;
    auto side = [&](float& timer, float& angle, bool on) {
        if (on) {
            if (timer > kBlendTime) {
                angle = a;
            } else {
                timer += kStep;
                const float w = std::clamp(timer / kBlendTime, 0.0f, 1.0f);
                angle = (1.0f - w) * angle + w * a;
            }
        } else {
            if (timer == 0.0f) angle *= 0.983f;
            timer = 0.0f;
        }
    };
    side(mTimeFrontWheelsOnGround, mTurnAngleFront, front);
    side(mTimeBackWheelsOnGround, mTurnAngleBack, back);
    mForceTurn = true;
}

void SkateboardBody::HookSetDriveTransform(const Mat& t) {
    if (!mHookAssembly) return;
    zt::physics::Part& p = mHookAssembly->m_partList[0];
    p.SetTransform(fpu::IsValid(t) ? BoardMath::Orthonormal(t) : Identity());
}

void SkateboardBody::HookEnableAngularDrive(float spring, float damping, float strength) {
    SoftParams(mDriveDynamics.mAngular, spring, damping, strength * 3600.0f);
}
void SkateboardBody::HookDisableAngularDrive() { HardParams(mDriveDynamics.mAngular, 0.0f, 0.0f, 0.0f); }
void SkateboardBody::HookDisableLinearDrive() { HardParams(mDriveDynamics.mLinear, 0.0f, 0.0f, 0.0f); }

void SkateboardBody::DoWheelLineTest(const Vec3& up) {
    CollisionInfo& c = mCollisionInfo;
    c.wheelHeightToGround = kWheelLineLength;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        c.lineTestNormal[k] = Vec3(0.0f, 1.0f, 0.0f);
        c.wheelToGroundDist[k] = 0.0f;
        const Vec3 start = GetPartTransform(k).wAxis;
        const Vec3 end = start - up * kWheelLineLength;
        // The island's line tests share one result: copy it before anything else tests.
        const zt::collision::VolumeLineSegIntersectResult* shared =
            mPhysicsIsland->LineCollisionTestCached(mAssembly, start, end, 0.0f);
        if (!shared) continue;
        const float t = shared->lineParam;
        const Vec3 normal = shared->normal;
        c.wheelToGroundDist[k] = kWheelLineLength * t;
        c.lineTestNormal[k] = normal;
        c.wheelHeightToGround = std::min(c.wheelHeightToGround, kWheelLineLength * t);
    }
}

void SkateboardBody::CalculateAverageWheelCompressions() {
    // Each wheel's height in the deck's frame: the deck's whole frame undone, its position too.
    const Mat inv = fpu::InverseOfMatrixWithOrthonormal3x3(BoardMath::Orthonormal(GetPartTransform(kDeckPart)));
    float y[kBoardWheelCount];
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) y[k] = fpu::TransformPoint(GetPartTransform(k).wAxis, inv).y;
    mAverageFrontWheelCompression = 0.5f * (y[0] + y[1]) - mWheelDistFromDeck;
    mAverageBackWheelCompression = 0.5f * (y[2] + y[3]) - mWheelDistFromDeck;
}

void SkateboardBody::UpdatePostPhysics_ChoosePhysicsSurfaceType() {
    CollisionInfo& c = mCollisionInfo;
    int votes[9] = {};
    bool any = false;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        const int t = int(c.physicsSurfaceType[k]);
        if (c.inContact[k] && t >= 1 && t <= 8) ++votes[t], any = true;
    }
    int best = 1;
    for (int t = 2; t <= 8; ++t)
        if (votes[t] > votes[best]) best = t;
    c.overallPhysicsSurfaceType = any ? tPhysicsSurfaceType(best) : ePhysicsSurfaceType_Smooth;
}

void SkateboardBody::UpdatePostPhysics(const Vec3& up, float h) {
    CollisionInfo& c = mCollisionInfo;
    mAssembly->Activate();
    CalculateAverageWheelCompressions();
    const ContactInfoList& list = mPhysicsIsland->GetCollisions(this);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) c.inContact[k] = false;
    c.maxContactSpeed = 0.0f;
    c.maxContactVel = Vec3(0.0f, 0.0f, 0.0f);
    c.inContactWithSkateboard = false;
    float lo = 1.0f, hi = -1.0f, bestY = -2.0f;
    int bestPart = -1;
    const Mat deck = GetPartTransform(kDeckPart);
    for (const ContactInfo& ci : list) {
        const uint32_t k = ci.tag;
        if (k >= kBoardPartCount) continue;
        const Vec3 n = ci.normal;
        if (k == kDeckPart) lo = std::min(lo, fpu::Dot(n, up)), hi = std::max(hi, fpu::Dot(n, up));
        const float s = -fpu::Dot(n, c.velocity[k]);
        if (s > c.maxContactSpeed) c.maxContactSpeed = s, c.maxContactVel = n * fpu::Dot(n, c.velocity[k]);
        if (ci.pBodyOther && ci.pBodyOther->mAssembly && ci.pBodyOther->mAssembly->m_groupID == kSkateboardGroupID) {
            Vec3 d = ci.pos - deck.wAxis;
            d = Unit(d - deck.yAxis * fpu::Dot(d, deck.yAxis));
            if (std::fabs(fpu::Dot(d, deck.zAxis)) > 0.92f) c.inContactWithSkateboard = true;
        }
        if (!c.inContact[k] || n.y > c.contactNormal[k].y) {
            c.contactNormal[k] = n;
            c.contactPos[k] = ci.pos;
            c.relativeVelocity[k] = ci.relativeVel;
            const SurfaceTypes t = DecodeSurfaceID(ci.surfaceID);
            c.audioSurfaceType[k] = t.mAudio;
            c.physicsSurfaceType[k] = t.mPhysics;
            c.surfacePatternType[k] = t.mPattern;
        }
        if (c.contactNormal[k].y > bestY) bestY = c.contactNormal[k].y, bestPart = int(k);
        c.inContact[k] = true;
    }
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        c.contactNormalValid[k] = true;
        if (!c.inContact[k]) {
            if (c.wheelToGroundDist[k] < 0.05f)
                c.contactNormal[k] = c.lineTestNormal[k];
            else
                c.contactNormalValid[k] = false;
        }
    }
    c.upDownOpposingContactDelta = std::max(hi - lo, 0.0f);
    c.inContactWithStairs = false;
    uint32_t parts = 0;
    for (uint32_t k = 0; k < kBoardPartCount; ++k) {
        const Vec3 v = GetVelocityOfPart(k);
        c.acceleration[k] = h > 0.0f ? (v - c.velocity[k]) * (1.0f / h) : Vec3(0.0f, 0.0f, 0.0f);
        c.velocity[k] = v;
        if (c.inContact[k]) {
            ++parts;
            if (c.physicsSurfaceType[k] == ePhysicsSurfaceType_Stair) c.inContactWithStairs = true;
        }
    }
    UpdatePostPhysics_ChoosePhysicsSurfaceType();
    c.numPartsInContact = uint8_t(parts);

    const float cosMax = std::cos(mTuning.mReckoning.mGroundNormalMaxAngle * kDegrees);
    const Vec3 ref = bestPart >= 0 ? c.contactNormal[bestPart] : c.lastValidGroundNormal;
    Vec3 sum(0.0f, 0.0f, 0.0f);
    uint32_t wheels = 0;
    for (uint32_t k = 0; k < kBoardWheelCount; ++k) {
        SetPartAngularDrag(k, c.inContact[k] ? 0.0f : 0.006f);
        if (c.inContact[k]) ++wheels;
        const Vec3& n = c.contactNormal[k];
        if (c.contactNormalValid[k] && fpu::Dot(n, up) > cosMax && fpu::AngleBetweenVectors(ref, n) < kPi / 4)
            sum += n;
    }
    c.numWheelsInContact = uint8_t(wheels);
    if (wheels > 0 && fpu::MagnitudeSquared(sum) > 1.0f / 65536.0f) {
        c.averageGroundNormal = c.lastValidGroundNormal = Unit(sum);
    } else {
        Vec3 other(0.0f, 0.0f, 0.0f);
        for (uint32_t k : {kDeckPart, kNoseTruckPart, kTailTruckPart})
            if (c.inContact[k]) other += c.contactNormal[k];
        c.averageGroundNormal = fpu::Magnitude(other) > 0.01f ? Unit(other) : Vec3(0.0f, 1.0f, 0.0f);
    }
    mTimeSinceWheelsTouching = wheels == 0 ? mTimeSinceWheelsTouching + h : 0.0f;
    SetTruckDriveDynamics();
    SetTruckDriveFrames();
}

void SkateboardBody::SetTransform(const Mat& t) {
    const Mat next = fpu::IsValid(t) ? BoardMath::Orthonormal(t) : Identity();
    const Mat old = GetPartTransform(kDeckPart);
    // The parts keep their places relative to the deck: the old deck frame is undone whole
    // (rotation and position) before the new one is applied.
    const Mat toNew = fpu::InverseOfMatrixWithOrthonormal3x3(fpu::IsValid(old) ? BoardMath::Orthonormal(old) : Identity()) * next;
    for (uint32_t i = 0; i < kBoardPartCount; ++i) {
        if (i == kDeckPart) continue;
        Mat p = GetPartTransform(i);
        if (!fpu::IsValid(p)) p = Identity();
        mAssembly->m_partList[i].SetTransform(BoardMath::Orthonormal(p * toNew));
    }
    mAssembly->m_partList[kDeckPart].SetTransform(next);
    HookSetDriveTransform(t);
}

void SkateboardBody::TeleportReset() {
    ZeroVelocitiesAndForces();
    SetForceTurnAngle(0.0f);
    mCollisionInfo.Reset();
}

void SkateboardBody::GetSyncLog(SyncLog& log) const {
    const CollisionInfo& c = mCollisionInfo;
    auto vec = [&](const Vec3& v) { DoCRC(log, v.x), DoCRC(log, v.y), DoCRC(log, v.z); };
    vec(c.averageGroundNormal);
    DoCRC(log, uint32_t(c.numPartsInContact));
    DoCRC(log, uint32_t(c.numWheelsInContact));
    for (uint32_t k = 0; k < kBoardPartCount; ++k) vec(c.contactNormal[k]);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) vec(c.contactPos[k]);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) vec(c.velocity[k]);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) vec(c.acceleration[k]);
    for (uint32_t k = 0; k < kBoardPartCount; ++k) DoCRC(log, uint32_t(c.inContact[k]));
    DoCRC(log, uint32_t(mForceTurn));
    DoCRC(log, mTurnAngleFront);
    DoCRC(log, mTurnAngleBack);
    DoCRC(log, mSpeedDampingFactor);
    DoCRC(log, mTimeSinceWheelsTouching);
    DoCRC(log, mFrontTruckTransformLevel);
    DoCRC(log, mBackTruckTransformLevel);
    DoCRC(log, mFrontTruckTransform);
    DoCRC(log, mBackTruckTransform);
    if (mPhysicsIsland) {
        mPhysicsIsland->AppendSyncLog(this, log);
        mPhysicsIsland->SyncCheckCache(log, mAssembly);
    }
}

}  // namespace Vyk::Physics
