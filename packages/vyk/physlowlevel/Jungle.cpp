#include "physlowlevel/Jungle.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physbody/Body.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

using zt::collision::AABBox;
using zt::collision::VolumeLineSegIntersectResult;
using zt::physics::RigidBody;

namespace {

uint64_t gPhysicsNodeAllocations = 0;

constexpr uint32_t kMaxGroundNormals = 200;

}  // namespace

void* AllocatePhysicsNode(size_t size, size_t align) {
    ++gPhysicsNodeAllocations;
    return dizov::XAllocator::Instance()
        ->GetCoreAllocator(dizov::kMemCategory_Physics)
        ->Alloc(size, "Jungle map", 0, unsigned(align < 4 ? 4 : align));
}

void FreePhysicsNode(void* p) { dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Physics)->Free(p); }

uint64_t GetPhysicsNodeAllocations() { return gPhysicsNodeAllocations; }

Jungle::Jungle(zt::IResourceAllocator* allocator, sJungleInit init, bool useVisualDebugger)
    : WorldBase(allocator), mAssemblyPool(mSimulationManager), mGroundPool(allocator, mSimulationManager),
      mActorPool(mSimulationManager), mAssemblyAssemblyCollisionPipeline(mAssemblyPool),
      mActorGroundCollisionPipeline(mSimulationManager, mActorPool, mGroundPool),
      mUseVisualDebugger(useVisualDebugger), mVDCameraTransform(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()),
      mLineTestResult{}, mInitData(init) {
    UpdateWorldFromAttributes();
}

Jungle::~Jungle() = default;

void Jungle::UpdateWorldFromAttributes() {
    zt::physics::Simulation* sim = mSimulationManager.mSimulation;
    if (!sim) return;
    sim->m_Gravity = mInitData.gravity;
    sim->m_MaxIteration = uint32_t(mInitData.maxIterations < 0 ? 0 : mInitData.maxIterations);
    sim->m_MaxPenetrationIteration = 0;
}

void Jungle::Step(bool anyActorWipingOut) {
    mActorGroundCollisionPipeline.DoCollision(anyActorWipingOut, Qe::Physics::kWorldFeatureFactor, nullptr);
    mSimulationManager.Step();
    CreateContactSpyList();
}

void Jungle::CreateContactSpyList() {
    for (auto& entry : mRigidBodyContacts) entry.second.clear();
    const zt::physics::Simulation* sim = mSimulationManager.mSimulation;
    if (!sim) return;
    // Spies name bodies by slot; the slot resolves through the simulation's body array.
    auto bodyOf = [&](uint32_t id) -> RigidBody* {
        return id < Qe::Physics::SimulationManager::GetMaxRigidBodies() ? &sim->m_RB_Stack[id] : nullptr;
    };
    for (uint32_t i = 0; i < sim->m_CS_Count; ++i) {
        const zt::physics::ContactSpy* spy = sim->GetContactSpy(i);
        if (!spy) break;
        RigidBody* a = bodyOf(spy->mBodyA);
        RigidBody* b = bodyOf(spy->mBodyB);
        const auto ea = a ? mRigidBodyTargets.find(a) : mRigidBodyTargets.end();
        const auto eb = b ? mRigidBodyTargets.find(b) : mRigidBodyTargets.end();
        const bool foundA = ea != mRigidBodyTargets.end(), foundB = eb != mRigidBodyTargets.end();
        if (!foundA && !foundB) continue;
        Body* bodyA = foundA ? ea->second.body : nullptr;
        Body* bodyB = foundB ? eb->second.body : nullptr;
        const bool sameBody = foundA && foundB && bodyA == bodyB;
        const Vyk::Entity* ownerA = bodyA ? bodyA->mpOwner : nullptr;
        const Vyk::Entity* ownerB = bodyB ? bodyB->mpOwner : nullptr;
        const bool selfColliding = sameBody || ownerA == ownerB;
        const Vector3 va = a ? a->mVel : Vector3(0, 0, 0), vb = b ? b->mVel : Vector3(0, 0, 0);
        if (foundA) {
            ContactInfoList& list = mRigidBodyContacts[bodyA];
            if (!list.full())
                list.push_back(ContactInfo(spy, ea->second.tag, spy->mTag & 0xFFFF, bodyA, bodyB, va - vb, 1.0f,
                                           selfColliding, true));
        }
        if (foundB) {
            ContactInfoList& list = mRigidBodyContacts[bodyB];
            if (!list.full())
                list.push_back(ContactInfo(spy, eb->second.tag, spy->mTag >> 16, bodyB, bodyA, vb - va, -1.0f,
                                           selfColliding, false));
        }
    }
}

void Jungle::ResolveContactSpyList() {
    for (auto& entry : mRigidBodyContacts)
        if (!entry.second.empty()) entry.first->GetContacts(entry.second);
}

void Jungle::RegisterSpyTarget(RigidBody* rigidBody, Body* body, uint32_t tag) {
    if (!rigidBody) return;
    rigidBody->SetSpy(true);
    mRigidBodyTargets[rigidBody] = RigidBodyInfo{body, tag};
}

void Jungle::RemoveSpyTarget(RigidBody* rigidBody) {
    if (!rigidBody) return;
    rigidBody->SetSpy(false);
    mRigidBodyTargets.erase(rigidBody);
}

void Jungle::AddSkaterBody(Body* body, int numCritParts) {
    // A body already in an island keeps its place: adding its assembly again would give its parts
    // a second set of rigid bodies.
    if (!body || !body->mAssembly || body->mIsland) return;
    if (!mActorPool.InsertAssembly(body->mAssembly, zt::physics::ACTIVE_BODY, numCritParts)) return;
    body->mIsland = this;
}

// The body's watched rigid bodies and its contact list leave the maps before its assembly leaves
// the simulation, so that nothing keeps pointing at a body about to be freed.
void Jungle::RemoveSkaterBody(Body* body) {
    if (!body || !body->mAssembly) return;
    const zt::physics::Assembly& a = *body->mAssembly;
    for (uint32_t i = 0; i < a.m_numParts; ++i)
        if (a.m_partList[i].m_body) RemoveSpyTarget(a.m_partList[i].m_body);
    for (auto it = mRigidBodyTargets.begin(); it != mRigidBodyTargets.end();) {
        if (it->second.body == body) {
            it->first->SetSpy(false);
            it = mRigidBodyTargets.erase(it);
        } else {
            ++it;
        }
    }
    mRigidBodyContacts.erase(body);
    mActorPool.RemoveAssembly(body->mAssembly);
    body->mIsland = nullptr;
}

ContactInfoList& Jungle::GetCollisions(Body* body) { return mRigidBodyContacts[body]; }

const VolumeLineSegIntersectResult* Jungle::SharedLineTest(const Vector3& start, const Vector3& end, float fatness,
                                                           bool anyHit) const {
    return mGroundPool.DoLineTest(start, end, mLineTestResult, fatness, anyHit) ? &mLineTestResult : nullptr;
}

const VolumeLineSegIntersectResult* Jungle::LineCollisionTestCached(const zt::physics::Assembly*, const Vector3& start,
                                                                    const Vector3& end, float) const {
    return SharedLineTest(start, end, 0.0f, false);
}

const VolumeLineSegIntersectResult* Jungle::LineCollisionTest(const Vector3& start, const Vector3& end,
                                                              float fatness) const {
    return SharedLineTest(start, end, fatness, false);
}

const VolumeLineSegIntersectResult* Jungle::LineCollisionTestFast(const Vector3& start, const Vector3& end,
                                                                  float fatness) const {
    return SharedLineTest(start, end, fatness, true);
}

bool Jungle::LineCollisionTestComprehensive(const Vector3& start, const Vector3& end,
                                            VolumeLineSegIntersectResult* result, uint32_t, float fatness) const {
    if (!result) return false;
    return mGroundPool.DoLineTest(start, end, *result, fatness, false);
}

bool Jungle::DoMovableLineTest(const Vector3& start, const Vector3& end, VolumeLineSegIntersectResult* result,
                               float fatness) const {
    return mGroundPool.DoMovableLineTest(start, end, result, fatness);
}

void Jungle::BBoxWorldTestOctree(std::vector<const zt::collision::Volume*>& out, const AABBox& box) const {
    mGroundPool.DoBBoxTest(out, box);
}

bool Jungle::SphereActorCollisionTest(const Vector3& centre, float radius) const {
    return mActorPool.SphereActorCollisionTest(centre, radius);
}

bool Jungle::TriangleSphereTestFast(const zt::collision::GPTriangle& t, const Vector3& s, float r) {
    const Vector3 &p = t.mPos, &q = t.mFaceNormals[1], &rr = t.mFaceNormals[2], &n = t.mFaceNormals[0];
    auto unit = [](const Vector3& v) {
        const float l2 = Dot(v, v);
        return l2 > 0.0f ? v * (1.0f / zt::math::fpu::Sqrt(l2)) : v;
    };
    const float dp = Dot(s - p, n);
    float d = dp < 0.0f ? -dp : dp;
    d = zt::math::fpu::Max(d, Dot(s - p, unit(Cross(q - p, n))));
    d = zt::math::fpu::Max(d, Dot(s - q, unit(Cross(rr - q, n))));
    d = zt::math::fpu::Max(d, Dot(s - rr, unit(Cross(p - rr, n))));
    return d < r;
}

Vector3 Jungle::GetGroundNormal(const Vector3& p, const Vector3& reference, float r) {
    Qe::Physics::TriangleCache cache;
    mGroundPool.GetTrianglesInBBox(AABBox(p - Vector3(r, r, r), p + Vector3(r, r, r)), cache);
    Vector3 accepted[kMaxGroundNormals];
    uint32_t count = 0;
    Vector3 best(0, 0, 0);
    float bestHeight = -1.0f;
    for (uint32_t i = 0; i < cache.numTriangleInstances && count < kMaxGroundNormals; ++i) {
        const zt::collision::GPTriangle& t = cache.triangleInstances[i];
        if (!TriangleSphereTestFast(t, p, r)) continue;
        const Vector3 n = t.mFaceNormals[0];
        if (!(n.y > 0.7f || Dot(n, reference) <= 0.0f)) continue;
        accepted[count++] = n;
        if (n.y > bestHeight) best = n, bestHeight = n.y;
    }
    if (count == 0) return Vector3(0, 1, 0);
    Vector3 sum(0, 0, 0);
    for (uint32_t i = 0; i < count; ++i)
        if (Dot(accepted[i], best) > 0.5f) sum += accepted[i];
    return ::Math::NormalizeSafe(sum);
}

AABBox Jungle::GetActorBBox() const {
    if (mActorPool.mNumAssemblies == 0) return Qe::Physics::EmptyBox();
    AABBox out = mActorPool.GetBBox(0);
    for (uint32_t i = 1; i < mActorPool.mNumAssemblies; ++i) out = zt::collision::Union(out, mActorPool.GetBBox(i));
    return out;
}

}  // namespace Vyk::Physics
