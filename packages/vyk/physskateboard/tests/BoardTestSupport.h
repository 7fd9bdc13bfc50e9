#pragma once
// A board on the skate test level, stepped in the controller's order: the input refreshed from
// the board, PrepareToolkitInput, whatever the test queues (standing in for a physics state),
// UpdatePrePhysics, StoreForceDisplacement, the world step, UpdatePostPhysics and FillPhysOut.

#include <cmath>
#include <functional>
#include <memory>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardMath.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/level/SkateTestLevel.h"

namespace boardtest {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
namespace fpu = zt::math::fpu;
namespace level = corvalo::tools::level;

inline Mat Identity() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
inline Mat At(const Vec3& p) {
    Mat m = Identity();
    m.wAxis = p;
    return m;
}

// Where the wheels' lowest points touch y = 0 under the default tuning.
inline float RestHeight(const SkateboardTuning& t) { return t.mWheels.mWheelRadius - t.mTrucks.mTruckOffsetY; }

// Standing on the kicker's slope, nose up the ramp, about 1 m up it.
inline Mat OnTheKicker(const SkateboardTuning& t) {
    const float a = level::kSkateKickerDegrees * BoardMath::kDegrees;
    const Mat tilt = fpu::Matrix44AffineFromXRotationAngle(-a);
    Mat m = tilt;
    const float along = 1.2f;
    const Vec3 n = tilt.yAxis;
    m.wAxis = Vec3(0.0f, along * std::sin(a), level::kSkateKickerStartZ + along * std::cos(a)) + n * (RestHeight(t) + 0.005f);
    return m;
}

// The test world's island, counting the network contacts the board hands it.
class CountingIsland : public IIsland {
public:
    explicit CountingIsland(IIsland& island) : inner(island) {}
    void AddBody(Body* body, zt::physics::BodyState state) override { inner.AddBody(body, state); }
    void RemoveBody(Body* body) override { inner.RemoveBody(body); }
    void AddSkaterBody(Body* body, int numCritParts) override { inner.AddSkaterBody(body, numCritParts); }
    void RemoveSkaterBody(Body* body) override { inner.RemoveSkaterBody(body); }
    void SyncCheckCache(Vyk::SyncLog& log, const zt::physics::Assembly* assembly) const override { inner.SyncCheckCache(log, assembly); }
    void SyncCheckBody(const Body* body) override { inner.SyncCheckBody(body); }
    void AppendSyncLog(const Body* body, Vyk::SyncLog& log) const override { inner.AppendSyncLog(body, log); }
    void RegisterSpyTarget(zt::physics::RigidBody* rigidBody, Body* body, uint32_t tag) override { inner.RegisterSpyTarget(rigidBody, body, tag); }
    void RemoveSpyTarget(zt::physics::RigidBody* rigidBody) override { inner.RemoveSpyTarget(rigidBody); }
    zt::physics::Simulation* GetZTSimulation() override { return inner.GetZTSimulation(); }
    const zt::physics::Simulation* GetZTSimulation() const override { return inner.GetZTSimulation(); }
    void* GetZTPhysicsWorld() override { return inner.GetZTPhysicsWorld(); }
    const void* GetZTPhysicsWorld() const override { return inner.GetZTPhysicsWorld(); }
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestCached( const zt::physics::Assembly* assembly, const Vector3& start, const Vector3& end, float unused) const override { return inner.LineCollisionTestCached(assembly, start, end, unused); }
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTest(const Vector3& start, const Vector3& end, float fatness) const override { return inner.LineCollisionTest(start, end, fatness); }
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestFast(const Vector3& start, const Vector3& end, float fatness) const override { return inner.LineCollisionTestFast(start, end, fatness); }
    bool LineCollisionTestComprehensive(const Vector3& start, const Vector3& end, zt::collision::VolumeLineSegIntersectResult* result, uint32_t unused, float fatness) const override { return inner.LineCollisionTestComprehensive(start, end, result, unused, fatness); }
    void BBoxWorldTestOctree(std::vector<const zt::collision::Volume*>& out, const zt::collision::AABBox& box) const override { inner.BBoxWorldTestOctree(out, box); }
    ContactInfoList& GetCollisions(Body* body) override { return inner.GetCollisions(body); }
    void AddNetworkContact(zt::physics::RigidBody* rigidBody, const Vector3& a, const Vector3& b) override {
        ++networkContacts;
        inner.AddNetworkContact(rigidBody, a, b);
    }
    bool LineCollisionTestOctree(const Vector3& start, const Vector3& end, float fatness, bool anyHit) const override { return inner.LineCollisionTestOctree(start, end, fatness, anyHit); }
    bool LineCollisionTestOctree(const Vector3& start, const Vector3& end, float fatness, bool anyHit, OctreeLineQueryBuffer& buffer, zt::collision::VolumeLineQuery* query) const override { return inner.LineCollisionTestOctree(start, end, fatness, anyHit, buffer, query); }
    bool SphereActorCollisionTest(const Vector3& centre, float radius) const override { return inner.SphereActorCollisionTest(centre, radius); }
    Vector3 GetGroundNormal(const Vector3& position, const Vector3& reference, float radius) override { return inner.GetGroundNormal(position, reference, radius); }
    void ReinstanceCollisionParts(const Vyk::Actor* actor) override { inner.ReinstanceCollisionParts(actor); }
    zt::collision::AABBox GetActorBBox() const override { return inner.GetActorBBox(); }
    uint32_t GetMaxAssemblies_Ground() const override { return inner.GetMaxAssemblies_Ground(); }

    IIsland& inner;
    int networkContacts = 0;
};

struct BoardRig {
    explicit BoardRig(const SkateboardTuning& tuning = DefaultSkateboardTuning(), const Mat* start = nullptr)
        : reckoning(&input), pumping() {
        input.mTimeDelta = 1.0f / 60.0f;
        input.mGravity = tuning.mGravityY;
        input.mPhysicsCategory = PHYSICS_CATEGORY_GROUND;
        Mat at = start ? *start : world.SpawnTransform();
        if (!start) at.wAxis.y += RestHeight(tuning) + 0.005f;
        input.mDeckTransform = input.mEffectiveTransform = at;
        board = std::make_unique<Skateboard>(nullptr, &world.GetOwner(), island, &input, &reckoning,
                                             &pumping, at, tuning);
    }

    // The controller's view of the board before the states run.
    void RefreshInput() {
        const SkateboardBody& b = *board->GetSkateboardBody();
        const SkateboardBody::CollisionInfo& c = b.GetCollisionInfo();
        input.mVelocity = board->GetDeckVelocity();
        input.mGroundNormal = c.averageGroundNormal;
        input.mSurfaceVelocity = BoardMath::Without(input.mVelocity, input.mGroundNormal);
        input.mSurfaceSpeed = fpu::Magnitude(input.mSurfaceVelocity);
        input.mZSpeed = fpu::Dot(input.mVelocity, board->GetEffectiveTransform().zAxis);
        input.mDeckSpeed = fpu::Magnitude(input.mVelocity);
        input.mNumWheelsInContact = c.numWheelsInContact;
        input.mIsFrontWheelInContact = c.inContact[0] || c.inContact[1];
        input.mIsBackWheelInContact = c.inContact[2] || c.inContact[3];
        input.mIsDeckInContact = c.inContact[kDeckPart];
        board->PrepareToolkitInput();
    }

    // One step; `state` queues forces between the toolkit input and the world step.
    int Step(const std::function<void(Skateboard&)>& state = {}) {
        RefreshInput();
        if (state) state(*board);
        board->UpdatePrePhysics();
        board->StoreForceDisplacement();
        world.Step();
        const int result = board->UpdatePostPhysics();
        board->FillPhysOut(&out);
        return result;
    }
    void Steps(int n, const std::function<void(Skateboard&)>& state = {}) {
        for (int i = 0; i < n; ++i) Step(state);
    }

    // What a ground state queues to keep the speed model running.
    static void SpeedModel(Skateboard& b) { b.AddSkateboardForce(kSpeedConservationForce, b.UpdateSpeedModel()); }

    SkateboardBody& body() { return *board->GetSkateboardBody(); }
    Vec3 DeckPosition() { return board->GetTransform().wAxis; }
    float Speed() { return fpu::Magnitude(board->GetDeckVelocity()); }

    physicstest::PhysicsTestWorld world;
    CountingIsland island{world.GetIsland()};
    ProcessedPhysIn input;
    Reckoning reckoning;
    Pumping pumping;
    PhysOut out;
    std::unique_ptr<Skateboard> board;
};

}  // namespace boardtest
