// The simulation step end to end: pools, pipelines, integration, spies, settling, energy and
// determinism.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ztphysics_base/physics/Part.h"
#include "ztphysics_base/tests/PhysicsTestSupport.h"

namespace {

using namespace zt::physics;
using physicstest::At;
using physicstest::BoxShape;
using physicstest::World;

constexpr float kDt = 0.0166666675f;

// Allocations made through operator new while counting is on; the step must make none.
bool gCounting = false;
uint32_t gAllocations = 0;

}  // namespace

void* operator new(size_t size) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

Inertia BoxInertia(float mass, const Vector3& half) {
    Inertia in;
    const float x = half.x * 2, y = half.y * 2, z = half.z * 2;
    in.SetInverseInertia(Vector3(12.0f / (mass * (y * y + z * z)), 12.0f / (mass * (x * x + z * z)),
                                 12.0f / (mass * (x * x + y * y))));
    in.mInvMass = 1.0f / mass;
    return in;
}

float RotationAngle(const Quaternion& a, const Quaternion& b) {
    const float d = std::fabs(zt::math::fpu::Dot(a, b));
    return 2.0f * std::acos(std::min(d, 1.0f));
}

TEST(Simulation, OnlyStaticBodiesReturnFalseAndLeaveContactsAlone) {
    World w(4, 1, 1, 8);
    RigidBody* ground = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->mInertia, nullptr);
    EXPECT_EQ(ground->mState, STATIC_BODY);
    Contact* c = w.sim->GetFreeContactBatch(1);
    ASSERT_NE(c, nullptr);
    c->GenerateFromCollision(ground, ground, Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(0, 1, 0), 0.5f, 0.3f, 0, 7);
    const Contact before = *c;
    EXPECT_FALSE(w.sim->SimulationUpdate(kDt));
    EXPECT_EQ(w.sim->m_CT_Count, 1u);
    EXPECT_EQ(std::memcmp(&before, c, sizeof(Contact)), 0);
}

TEST(Simulation, PoolsRefuseWhenExhaustedOrWithoutInertia) {
    World w(2, 1, 1, 200);
    Inertia in;
    // A moving body needs mass data: nothing is taken and nothing counted.
    EXPECT_EQ(w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, ACTIVE_BODY), nullptr);
    EXPECT_EQ(w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, FROZEN_BODY), nullptr);
    EXPECT_EQ(w.sim->m_FreeRB_Count, 2u);
    EXPECT_EQ(w.sim->m_ActiveRB_Count + w.sim->m_FrozenRB_Count, 0u);
    RigidBody* a = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &in, ACTIVE_BODY);
    RigidBody* f = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &in, FROZEN_BODY);
    ASSERT_TRUE(a && f);
    EXPECT_EQ(a->mId, 0u);
    EXPECT_EQ(f->mId, 1u);
    EXPECT_EQ(f->mCool, 30u);
    EXPECT_EQ(w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &in, ACTIVE_BODY), nullptr);
    EXPECT_NE(w.sim->AddJoint(a, f, nullptr, nullptr), nullptr);
    EXPECT_EQ(w.sim->AddJoint(a, f, nullptr, nullptr), nullptr);
    w.sim->ActivateRigidBody(f);
    EXPECT_EQ(f->mState, ACTIVE_BODY);
    EXPECT_EQ(f->mCool, 29u);
    EXPECT_EQ(w.sim->m_ActiveRB_Count, 2u);
    w.sim->RemoveRigidBody(a);
    EXPECT_EQ(w.sim->m_FreeRB_Count, 1u);
    EXPECT_EQ(a->mState, FREE_BODY);

    // 199 of 200 contacts used: three more do not fit, and nothing changes.
    ASSERT_NE(w.sim->GetFreeContactBatch(199), nullptr);
    EXPECT_EQ(w.sim->GetFreeContactBatch(3), nullptr);
    EXPECT_EQ(w.sim->m_CT_Count, 199u);
    EXPECT_NE(w.sim->GetFreeContactBatch(1), nullptr);
    EXPECT_EQ(w.sim->GetContactSpy(0), nullptr);
}

TEST(Simulation, ZeroIterationsIsFreeFall) {
    World w(2, 0, 0, 4);
    w.sim->m_MaxIteration = 0;
    Inertia in;
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 10, 0)), &in, ACTIVE_BODY);
    float v = 0, y = 10;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
        v += -9.8f * kDt;
        y += v * kDt;
    }
    EXPECT_NEAR(b->mCom.y, y, 1e-3f);
    EXPECT_NEAR(b->mVel.y, v, 1e-3f);
    EXPECT_EQ(b->mCom.x, 0.0f);
    EXPECT_NEAR(b->mCom.y, 10.0f - 0.5f * 9.8f, 0.1f);
}

TEST(Simulation, DragAndSpeedCap) {
    World w(2, 0, 0, 4);
    w.sim->m_Gravity = Vector3(0, 0, 0);
    Inertia dragged, capped;
    dragged.mLinearDrag = 120.0f;
    capped.mMaxVelocity = 1.0f;
    RigidBody* d = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), &dragged, ACTIVE_BODY);
    RigidBody* c = w.sim->AddRigidBody(At(Vector3(5, 0, 0)), &capped, ACTIVE_BODY);
    d->mVel = Vector3(6, 0, 0);
    c->mVel = Vector3(0, 10, 0);
    ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    EXPECT_EQ(d->mVel.x, 0.0f);
    EXPECT_NEAR(d->mCom.x, 6.0f * kDt, 1e-6f);  // still moved by its displacement
    EXPECT_NEAR(zt::math::fpu::Magnitude(c->mVel), 1.0f, 1e-5f);
    EXPECT_NEAR(c->mCom.y, 10.0f * kDt, 1e-6f);
}

// Contacts alone take the contact-only pipeline; one drive anywhere makes every iteration run
// contacts, joints and drives, so the drive acts although contacts are present.
TEST(Simulation, OneDriveAnywhereSolvesEveryKind) {
    World w(6, 0, 2, 16);
    w.sim->m_Gravity = Vector3(0, 0, 0);
    Inertia in;
    RigidBody* ground = w.sim->AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
    RigidBody* rest = w.sim->AddRigidBody(At(Vector3(0, 0.49f, 0)), &in, ACTIVE_BODY);
    RigidBody* y = w.sim->AddRigidBody(At(Vector3(10, 0, 0)), &in, ACTIVE_BODY);
    RigidBody* z = w.sim->AddRigidBody(At(Vector3(12, 0, 0)), &in, ACTIVE_BODY);
    z->mVel = Vector3(0, 2, 0);
    auto contacts = [&] {
        w.sim->m_CT_Count = 0;
        return physicstest::AddContacts(*w.sim, rest, BoxShape(Vector3(0.5f, 0.5f, 0.5f)), ground,
                                        BoxShape(Vector3(5, 0.5f, 5)));
    };
    ASSERT_GT(contacts(), 0u);
    ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    EXPECT_EQ(w.sim->m_simulationMetrics.numDrives, 0u);
    EXPECT_EQ(z->mVel.y, 2.0f);
    DriveFrames frames;
    DriveDynamics damper;
    damper.mLinear.mDamping = 600.0f, damper.mLinear.mStrength = 1e6f;
    ASSERT_NE(w.sim->AddDrive(y, z, &frames, &damper), nullptr);
    ASSERT_GT(contacts(), 0u);
    ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    EXPECT_EQ(w.sim->m_simulationMetrics.numDrives, 1u);
    EXPECT_EQ(w.sim->m_simulationMetrics.numIterations, 20u);
    EXPECT_LT(z->mVel.y - y->mVel.y, 0.5f);
    EXPECT_GT(w.sim->m_simulationMetrics.numContacts, 0u);
}

// A 1 m box dropped onto a static box: at rest within 2 s, then still for 10 s.
TEST(Simulation, DroppedBoxSettlesAndStays) {
    World w(4, 0, 0, 32);
    w.sim->m_SpyFlag = SPY_CONTACTS;
    const auto groundShape = BoxShape(Vector3(5, 0.5f, 5)), boxShape = BoxShape(Vector3(0.5f, 0.5f, 0.5f));
    RigidBody* ground = w.sim->AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
    const Inertia in = BoxInertia(1.0f, Vector3(0.5f, 0.5f, 0.5f));
    RigidBody* box = w.sim->AddRigidBody(
        At(Vector3(0.1f, 1.5f, -0.2f), zt::math::fpu::QuaternionFromAxisRotationAngle(Vector3(0, 1, 0), 0.3f)), &in,
        ACTIVE_BODY);
    auto step = [&] {
        w.sim->m_CT_Count = 0;
        physicstest::AddContacts(*w.sim, box, boxShape, ground, groundShape);
        ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    };
    for (int i = 0; i < 120; ++i) step();
    EXPECT_NEAR(box->mCom.y, 0.5f, 0.01f);
    const Vector3 p = box->mCom;
    const Quaternion q = box->mQuat;
    for (int i = 0; i < 600; ++i) step();
    EXPECT_LT(zt::math::fpu::Magnitude(box->mCom - p), 1e-3f);
    EXPECT_LT(RotationAngle(q, box->mQuat), 0.1f * 3.14159265f / 180.0f);
    EXPECT_EQ(box->mCool, w.sim->m_CoolDown);

    // Resting on a floor whose normal is +y: spies carry the weight and the frame of that normal.
    ASSERT_GT(w.sim->m_CS_Count, 0u);
    float weight = 0;
    for (uint32_t i = 0; i < w.sim->m_CS_Count; ++i) {
        const ContactSpy* s = w.sim->GetContactSpy(i);
        ASSERT_NE(s, nullptr);
        weight += s->mNimp.y;
        EXPECT_EQ(s->mBodyA, box->mId);
        EXPECT_EQ(s->mBodyB, ground->mId);
        const float expected[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};  // rows: x, y, z of each axis
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(s->mFrame.row[r][c], expected[r][c], 1e-5f);
        EXPECT_NEAR(s->mFrame.row[1][3], 0.0f, 0.02f);  // on the floor
    }
    EXPECT_NEAR(weight, 9.8f, 0.5f);
    EXPECT_EQ(w.sim->GetContactSpy(w.sim->m_CS_Count), nullptr);
}

TEST(Simulation, SpyFrameOfAZNormal) {
    World w(4, 0, 0, 32);
    w.sim->m_SpyFlag = SPY_CONTACTS;
    w.sim->m_Gravity = Vector3(0, 0, -9.8f);
    const auto groundShape = BoxShape(Vector3(5, 5, 0.5f)), boxShape = BoxShape(Vector3(0.5f, 0.5f, 0.5f));
    RigidBody* ground = w.sim->AddRigidBody(At(Vector3(0, 0, -0.5f)), nullptr, STATIC_BODY);
    const Inertia in = BoxInertia(1.0f, Vector3(0.5f, 0.5f, 0.5f));
    RigidBody* box = w.sim->AddRigidBody(At(Vector3(0, 0, 0.5f)), &in, ACTIVE_BODY);
    for (int i = 0; i < 10; ++i) {
        w.sim->m_CT_Count = 0;
        ASSERT_GT(physicstest::AddContacts(*w.sim, box, boxShape, ground, groundShape), 0u);
        ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
    }
    ASSERT_GT(w.sim->m_CS_Count, 0u);
    const ContactSpy* s = w.sim->GetContactSpy(0);
    const float expected[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(s->mFrame.row[r][c], expected[r][c], 1e-5f);
}

// A 1 m pendulum on a joint whose swing and twist are free, released at 30 degrees.
TEST(Simulation, PendulumKeepsItsEnergyAndItsJoint) {
    World w(4, 2, 0, 4);
    RigidBody* pivot = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
    Inertia in;
    in.SetInverseInertia(Vector3(10, 10, 10));  // a small ball of 1 kg
    const float a = 30.0f * 3.14159265f / 180.0f;
    RigidBody* bob = w.sim->AddRigidBody(At(Vector3(std::sin(a), -std::cos(a), 0)), &in, ACTIVE_BODY);
    JointFrames frames;
    frames.mPosA = Vector3(-std::sin(a), std::cos(a), 0);  // the pivot, in the bob's frame
    JointLimits limits;
    limits.mSwingf = SWING_FREE, limits.mTwistf = TWIST_FREE;
    limits.mVswing = limits.mVtwist = 100.0f;
    ASSERT_NE(w.sim->AddJoint(pivot, bob, &frames, &limits), nullptr);
    auto energy = [&] {
        const Vector3 iw = Vector3(bob->mOmega.x / 10, bob->mOmega.y / 10, bob->mOmega.z / 10);
        return 0.5f * zt::math::fpu::Dot(bob->mVel, bob->mVel) + 0.5f * zt::math::fpu::Dot(bob->mOmega, iw) +
               9.8f * bob->mCom.y;
    };
    const float e0 = energy();
    const float drop = 9.8f * (1.0f - std::cos(a));
    float worstGap = 0, worstEnergy = 0, lowest = 0;
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(w.sim->SimulationUpdate(kDt));
        const Vector3 attach = zt::math::fpu::TransformPoint(frames.mPosA, bob->GetTransform());
        worstGap = std::max(worstGap, zt::math::fpu::Magnitude(attach));
        worstEnergy = std::max(worstEnergy, std::fabs(energy() - e0));
        lowest = std::min(lowest, bob->mCom.y);
    }
    EXPECT_LT(worstGap, 1e-3f);
    // Within 5% of the energy the swing trades between height and speed (about 2.6% measured).
    EXPECT_LT(worstEnergy, 0.05f * drop);
    EXPECT_LT(lowest, -0.99f);  // it does swing through the bottom
}

// 100 boxes falling in a grid onto a floor, some chained by joints and drives.
struct Scene {
    World w{100, 30, 50, 200};
    std::vector<Inertia> inertia = std::vector<Inertia>(100);
    std::vector<RigidBody*> boxes;
    RigidBody* ground;
    zt::collision::Volume groundShape = BoxShape(Vector3(50, 0.5f, 50));
    zt::collision::Volume boxShape = BoxShape(Vector3(0.4f, 0.4f, 0.4f));
    std::vector<JointFrames> jointFrames = std::vector<JointFrames>(30);
    std::vector<JointLimits> jointLimits = std::vector<JointLimits>(30);
    std::vector<DriveFrames> driveFrames = std::vector<DriveFrames>(50);
    std::vector<DriveDynamics> driveDynamics = std::vector<DriveDynamics>(50);

    Scene() {
        w.sim->m_SpyFlag = SpyingFlag(SPY_CONTACTS | SPY_JOINTS | SPY_DRIVES);
        ground = w.sim->AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
        std::mt19937 rng(100);
        std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
        for (int i = 0; i < 99; ++i) {
            inertia[i] = BoxInertia(1.0f + 0.01f * float(i), Vector3(0.4f, 0.4f, 0.4f));
            const Vector3 p(float(i % 10) * 2.0f + jitter(rng), 0.45f + float(i % 3) * 0.3f, float(i / 10) * 2.0f);
            boxes.push_back(w.sim->AddRigidBody(
                At(p, zt::math::fpu::QuaternionFromAxisRotationAngle(Vector3(0, 1, 0), jitter(rng))), &inertia[i],
                ACTIVE_BODY));
            boxes.back()->mVel = Vector3(jitter(rng), 0, jitter(rng));
        }
        for (int j = 0; j < 30; ++j) {
            jointFrames[j].mPosA = Vector3(-1.0f, 0, 0);
            jointFrames[j].mPosB = Vector3(1.0f, 0, 0);
            jointLimits[j].mSwingf = SWING_CONE, jointLimits[j].mTwistf = TWIST_ARC;
            jointLimits[j].SetSwingAngle(0.5f), jointLimits[j].SetTwistAngle(0.3f);
            jointLimits[j].mVswing = jointLimits[j].mVtwist = 10.0f;
            w.sim->AddJoint(boxes[j * 3], boxes[j * 3 + 1], &jointFrames[j], &jointLimits[j])->m_spy = 1;
        }
        for (int d = 0; d < 50; ++d) {
            driveDynamics[d].mAngular.InitializeSoft(50.0f, 2.0f, 100.0f);
            driveDynamics[d].mLinear.InitializeHard(20.0f, 1.0f, 100.0f);
            driveFrames[d].mPosA = Vector3(0, 0, -1.0f);
            driveFrames[d].mPosB = Vector3(0, 0, 1.0f);
            w.sim->AddDrive(boxes[(d * 7) % 89], boxes[(d * 7) % 89 + 10], &driveFrames[d], &driveDynamics[d])->m_spy = 1;
        }
    }
    void Step() {
        w.sim->m_CT_Count = 0;
        for (RigidBody* b : boxes) physicstest::AddContacts(*w.sim, b, boxShape, ground, groundShape, 0.6f, 0.4f, 0.2f);
        w.sim->SimulationUpdate(kDt);
    }
};

TEST(Simulation, TwoRunsAreBitIdenticalAndStepsDoNotAllocate) {
    std::vector<uint8_t> states[2];
    for (std::vector<uint8_t>& state : states) {
        Scene s;
        for (int i = 0; i < 30; ++i) s.Step();
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 30; ++i) s.Step();
        gCounting = false;
        EXPECT_EQ(gAllocations, 0u);
        EXPECT_EQ(s.w.sim->m_simulationMetrics.numRigidBodies, 99u);
        EXPECT_EQ(s.w.sim->m_simulationMetrics.numJoints, 30u);
        EXPECT_EQ(s.w.sim->m_simulationMetrics.numDrives, 50u);
        EXPECT_GT(s.w.sim->m_simulationMetrics.numContacts, 100u);
        EXPECT_EQ(s.w.sim->m_simulationMetrics.scheduleFailures, 0u);
        EXPECT_EQ(s.w.sim->m_JS_Count, 30u);
        EXPECT_EQ(s.w.sim->m_DS_Count, 50u);
        for (RigidBody* b : s.boxes) {
            const float fields[] = {b->mQuat.x, b->mQuat.y, b->mQuat.z, b->mQuat.w, b->mCom.x,  b->mCom.y,
                                    b->mCom.z,  b->mVel.x,  b->mVel.y,  b->mVel.z,  b->mOmega.x, b->mOmega.y,
                                    b->mOmega.z, b->mKine};
            const uint8_t* p = reinterpret_cast<const uint8_t*>(fields);
            state.insert(state.end(), p, p + sizeof(fields));
            EXPECT_TRUE(std::isfinite(b->mCom.y));
        }
    }
    ASSERT_EQ(states[0].size(), states[1].size());
    EXPECT_EQ(std::memcmp(states[0].data(), states[1].data(), states[0].size()), 0);
}

// A rod lying across the floor touches it along a line, given to the solver as the line's two
// ends. Solved one after the other, the first end's impulse turns the rod before the second is
// seen, so a rod sliding or spinning on the floor turned about its up axis by which end came first.
// Marked as one line, either order gives the same motion to the last bit.
struct LineCase {
    const char* name;
    Vector3 velocity, spin;
    float mus, mud;
};
class LineContact : public ::testing::TestWithParam<LineCase> {
protected:
    struct Run {
        Vector3 com, vel, omega;
        Quaternion q;
    };
    // 120 steps of the rod on the floor, its two ends given first-to-last or last-to-first.
    static Run Slide(const LineCase& c, bool reversed, bool line) {
        World w(4, 0, 0, 8);
        const float hh = 0.5f, radius = 0.1f;
        RigidBody* ground = w.sim->AddRigidBody(At(Vector3(0, -0.5f, 0)), nullptr, STATIC_BODY);
        const Inertia in = BoxInertia(1.0f, Vector3(hh + radius, radius, radius));
        RigidBody* rod = w.sim->AddRigidBody(At(Vector3(0, radius, 0)), &in, ACTIVE_BODY);
        rod->mVel = c.velocity, rod->mOmega = c.spin;
        for (int i = 0; i < 120; ++i) {
            w.sim->m_CT_Count = 0;
            const Vector3 axis = rod->GetTransform().xAxis, down(0, -radius, 0);
            Vector3 ends[2] = {rod->mCom - axis * hh + down, rod->mCom + axis * hh + down};
            if (reversed) std::swap(ends[0], ends[1]);
            Contact* k = w.sim->GetFreeContactBatch(2);
            for (int e = 0; e < 2; ++e)
                k[e].GenerateFromCollision(rod, ground, ends[e], Vector3(ends[e].x, 0, ends[e].z), Vector3(0, 1, 0),
                                           c.mus, c.mud, 0.0f, 0);
            if (line) k[0].BeginLine();
            EXPECT_TRUE(w.sim->SimulationUpdate(kDt));
        }
        return {rod->mCom, rod->mVel, rod->mOmega, rod->mQuat};
    }
    static float Yaw(const Quaternion& q) {
        const Vector3 x = zt::math::fpu::TransformVector(Vector3(1, 0, 0), q);
        return std::atan2(-x.z, x.x);
    }
};

TEST_P(LineContact, EitherOrderOfItsEndsGivesTheSameMotion) {
    const LineCase& c = GetParam();
    const Run a = Slide(c, false, true), b = Slide(c, true, true);
    const Vector3 pairs[3][2] = {{a.com, b.com}, {a.vel, b.vel}, {a.omega, b.omega}};
    for (const auto& p : pairs) EXPECT_TRUE(p[0].x == p[1].x && p[0].y == p[1].y && p[0].z == p[1].z);
    EXPECT_TRUE(a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z && a.q.w == b.q.w);
    EXPECT_NEAR(a.com.y, 0.1f, 0.01f) << "rests on the floor";
    // Taken one end after the other, the order shows in the motion wherever friction acts.
    if (c.mud > 0.0f) {
        const Run u = Slide(c, false, false), v = Slide(c, true, false);
        EXPECT_FALSE(u.q.x == v.q.x && u.q.y == v.q.y && u.q.z == v.q.z && u.q.w == v.q.w && u.com.x == v.com.x &&
                     u.com.z == v.com.z);
    }
}

TEST_P(LineContact, SlidingStraightItKeepsItsHeading) {
    const LineCase& c = GetParam();
    if (c.spin.y != 0.0f) GTEST_SKIP() << "turns by its own spin";
    for (bool reversed : {false, true})
        EXPECT_LT(std::fabs(Yaw(Slide(c, reversed, true).q)), 0.1f * 3.14159265f / 180.0f) << reversed;
}

INSTANTIATE_TEST_SUITE_P(
    Rods, LineContact,
    ::testing::Values(LineCase{"Sideways", Vector3(0, 0, 2), Vector3(0, 0, 0), 0.04f, 0.02f},
                      LineCase{"SidewaysGripping", Vector3(0, 0, 2), Vector3(0, 0, 0), 0.6f, 0.4f},
                      LineCase{"AlongItsAxis", Vector3(2, 0, 0), Vector3(0, 0, 0), 0.04f, 0.02f},
                      LineCase{"Diagonal", Vector3(1.5f, 0, 1.5f), Vector3(0, 0, 0), 0.04f, 0.02f},
                      LineCase{"Spinning", Vector3(0, 0, 0), Vector3(0, 3, 0), 0.04f, 0.02f},
                      LineCase{"Frictionless", Vector3(0, 0, 2), Vector3(0, 0, 0), 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

}  // namespace
