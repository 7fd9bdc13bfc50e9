// Pairing constraints into independent blocks, under the three algorithms.

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "ztphysics_base/tests/PhysicsTestSupport.h"

namespace {

using namespace zt::physics;
using physicstest::At;
using physicstest::World;

constexpr SolverSchedulerAlgorithm kAlgorithms[] = {SOLVER_SCHEDULER_NORMAL, SOLVER_SCHEDULER_LINEAR,
                                                    SOLVER_SCHEDULER_WORST};

struct Slot {
    uint32_t constraint, a, b;
};

// Inputs and a scheduling stream in host memory, with guard words after the stream's end.
struct Schedule {
    std::vector<ScheduleBody> bodies;
    std::vector<SchedulePair> pairs;
    std::vector<ScheduleUsage> usages;
    std::vector<uint32_t> stream;
    ScheduleInputs in;
    SchedulingIterator out;
    uint32_t capacityBlocks;

    Schedule(uint32_t numBodies, const std::vector<std::pair<uint32_t, uint32_t>>& constraints, uint32_t blocks = 0)
        : bodies(numBodies), pairs(constraints.size() + 1), usages(numBodies + 2 * constraints.size()) {
        capacityBlocks = blocks ? blocks : uint32_t(constraints.size()) + 1;
        stream.assign(capacityBlocks * 6 + 6, 0xdeadbeefu);
        in.bodies = bodies.data(), in.pairs = pairs.data(), in.usages = usages.data();
        in.Begin(numBodies);
        for (const auto& [a, b] : constraints) in.AddPair(a, b);
        in.End();
    }
    bool Run(SolverSchedulerAlgorithm algorithm) {
        out.Build(stream.data(), capacityBlocks * SchedulingIterator::kBlockBytes);
        switch (algorithm) {
        case SOLVER_SCHEDULER_LINEAR: return ScheduleTwoBodyLinearSearch(out, in);
        case SOLVER_SCHEDULER_WORST: return ScheduleTwoBodyWorstCase(out, in);
        default: return ScheduleTwoBody(out, in);
        }
    }
    std::vector<Slot> Slots() const {
        std::vector<Slot> s;
        for (uint32_t l = 0; l < std::min(out.Lanes(), capacityBlocks * 2); ++l)
            s.push_back({out.U(l, 0), out.U(l, 1), out.U(l, 2)});
        return s;
    }
    bool GuardsIntact() const {
        for (size_t i = capacityBlocks * 6; i < stream.size(); ++i)
            if (stream[i] != 0xdeadbeefu) return false;
        return true;
    }
};

bool IsPadding(const Slot& s) { return s.a == 0 && s.b == 0; }

// Every block's two lanes share no movable body; returns how often each constraint was scheduled.
std::vector<int> CheckBlocks(const std::vector<Slot>& slots, size_t numConstraints) {
    std::vector<int> seen(numConstraints, 0);
    EXPECT_EQ(slots.size() % 2, 0u);
    for (size_t i = 0; i + 1 < slots.size(); i += 2) {
        const Slot &p = slots[i], &q = slots[i + 1];
        for (uint32_t body : {p.a, p.b})
            if (body != 0) { EXPECT_TRUE(body != q.a && body != q.b) << "block " << i / 2; }
        for (const Slot& s : {p, q})
            if (!IsPadding(s)) ++seen.at(s.constraint);
    }
    return seen;
}

TEST(Scheduler, SmallCasesGiveTheExpectedBlocks) {
    for (SolverSchedulerAlgorithm alg : kAlgorithms) {
        // Three contacts of one body with the ground: three blocks, each padded.
        Schedule one(2, {{1, 0}, {1, 0}, {1, 0}});
        ASSERT_TRUE(one.Run(alg));
        EXPECT_EQ(one.out.Blocks(), 3u) << alg;
        for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(IsPadding(one.Slots()[2 * i + 1])) << alg;
        EXPECT_EQ(CheckBlocks(one.Slots(), 3), std::vector<int>(3, 1));
        // Two contacts of different bodies share a block, except where every constraint is alone.
        Schedule two(3, {{1, 0}, {0, 2}});
        ASSERT_TRUE(two.Run(alg));
        EXPECT_EQ(two.out.Blocks(), alg == SOLVER_SCHEDULER_WORST ? 2u : 1u) << alg;
        EXPECT_EQ(CheckBlocks(two.Slots(), 2), std::vector<int>(2, 1));
    }
    // A contact between two static bodies: never scheduled, a partner only, or alone.
    Schedule alone(2, {{0, 0}});
    ASSERT_TRUE(alone.Run(SOLVER_SCHEDULER_NORMAL));
    EXPECT_EQ(alone.out.Blocks(), 0u);
    ASSERT_TRUE(alone.Run(SOLVER_SCHEDULER_LINEAR));
    EXPECT_EQ(alone.out.Blocks(), 0u);
    ASSERT_TRUE(alone.Run(SOLVER_SCHEDULER_WORST));
    EXPECT_EQ(alone.out.Blocks(), 1u);
    Schedule partner(2, {{1, 0}, {0, 0}});
    ASSERT_TRUE(partner.Run(SOLVER_SCHEDULER_LINEAR));
    ASSERT_EQ(partner.out.Blocks(), 1u);
    EXPECT_EQ(partner.Slots()[1].constraint, 1u);
}

TEST(Scheduler, RandomConstraintsAreIndependentAndScheduledOnce) {
    std::mt19937 rng(130);
    for (int round = 0; round < 20; ++round) {
        const uint32_t bodies = 2 + rng() % 30;
        std::vector<std::pair<uint32_t, uint32_t>> c;
        const uint32_t n = 1 + rng() % 120;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t a = 1 + rng() % (bodies - 1);
            uint32_t b = rng() % bodies;
            if (b == a) b = 0;
            c.push_back(rng() % 2 ? std::make_pair(a, b) : std::make_pair(b, a));
        }
        for (SolverSchedulerAlgorithm alg : kAlgorithms) {
            Schedule s(bodies, c);
            ASSERT_TRUE(s.Run(alg));
            EXPECT_FALSE(s.out.Overflowed());
            EXPECT_LE(s.out.Blocks(), n);
            EXPECT_EQ(CheckBlocks(s.Slots(), n), std::vector<int>(n, 1)) << "round " << round << " alg " << alg;
        }
    }
}

TEST(Scheduler, OverflowWritesNothingPastTheEnd) {
    Schedule s(2, {{1, 0}, {1, 0}, {1, 0}}, 2);
    ASSERT_TRUE(s.Run(SOLVER_SCHEDULER_WORST));
    EXPECT_TRUE(s.out.Overflowed());
    EXPECT_EQ(s.out.Blocks(), 3u);
    EXPECT_TRUE(s.GuardsIntact());
}

TEST(Scheduler, LinearSearchRefusesMoreThanItsFlags) {
    std::vector<std::pair<uint32_t, uint32_t>> c(kLinearSchedulerFlags + 1, {1, 0});
    Schedule s(2, c);
    EXPECT_FALSE(s.Run(SOLVER_SCHEDULER_LINEAR));
    EXPECT_EQ(s.out.Lanes(), 0u);
    // In a simulation the refusal ends the update with nothing moved, and says so.
    World w(2, 0, 0, kLinearSchedulerFlags + 1);
    w.sim->m_stasisSolverSchedulerAlgorithm = SOLVER_SCHEDULER_LINEAR;
    Inertia in;
    RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 1, 0)), &in, ACTIVE_BODY);
    RigidBody* g = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
    Contact* contacts = w.sim->GetFreeContactBatch(kLinearSchedulerFlags + 1);
    for (uint32_t i = 0; i <= kLinearSchedulerFlags; ++i)
        contacts[i].GenerateFromCollision(b, g, Vector3(0, 0.5f, 0), Vector3(0, 0.5f, 0), Vector3(0, 1, 0), 0.5f, 0.3f, 0, 0);
    EXPECT_TRUE(w.sim->SimulationUpdate(1.0f / 60));
    EXPECT_EQ(w.sim->m_simulationMetrics.scheduleFailures, 1u);
    EXPECT_EQ(b->mCom.y, 1.0f);
}

// 200 contacts on one body fill the simulation's contact maximum: no algorithm overflows.
TEST(Scheduler, TwoHundredContactsOnOneBodyFit) {
    for (SolverSchedulerAlgorithm alg : kAlgorithms) {
        World w(100, 30, 50, 200);
        w.sim->m_stasisSolverSchedulerAlgorithm = alg;
        Inertia in;
        RigidBody* b = w.sim->AddRigidBody(At(Vector3(0, 0.5f, 0)), &in, ACTIVE_BODY);
        RigidBody* g = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
        Contact* c = w.sim->GetFreeContactBatch(200);
        ASSERT_NE(c, nullptr);
        for (int i = 0; i < 200; ++i)
            c[i].GenerateFromCollision(b, g, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0), 0.5f, 0.3f, 0, 0);
        ASSERT_TRUE(w.sim->SimulationUpdate(1.0f / 60));
        EXPECT_EQ(w.sim->m_simulationMetrics.scheduleFailures, 0u) << alg;
        EXPECT_EQ(w.sim->m_simulationMetrics.numStasisContactSchedulerBlocks, 200u) << alg;
        EXPECT_NEAR(b->mCom.y, 0.5f, 1e-3f) << alg;  // held up by its contacts
    }
}

TEST(Scheduler, PopulateSkipsJointsOfTheWorldAndPacksTheBodyStream) {
    World w(4, 2, 2, 4);
    Inertia in;
    RigidBody* s = w.sim->AddRigidBody(At(Vector3(0, 0, 0)), nullptr, STATIC_BODY);
    RigidBody* f = w.sim->AddRigidBody(At(Vector3(0, 1, 0)), &in, FROZEN_BODY);
    RigidBody* a = w.sim->AddRigidBody(At(Vector3(0, 2, 0)), &in, ACTIVE_BODY);
    JointFrames frames;
    JointLimits limits;
    w.sim->AddJoint(s, f, &frames, &limits);
    w.sim->PopulateBodyIterators();
    EXPECT_EQ(w.sim->m_stasisBodyIterator.Blocks(), 1u);  // the world and the one active body
    EXPECT_EQ(w.sim->m_stasisBodyIterator.F(0, lane::kQw), 1.0f);
    EXPECT_EQ(w.sim->m_stasisBodyIterator.F(1, lane::kPos + 1), 2.0f);
    w.sim->PopulateJointIterators();
    EXPECT_EQ(w.sim->m_JT_Count, 0u);
    w.sim->AddJoint(f, a, &frames, &limits);
    w.sim->PopulateJointIterators();
    EXPECT_EQ(w.sim->m_JT_Count, 1u);
    // The frozen parent's frame is folded into world space: its position is the body's.
    EXPECT_EQ(w.sim->m_stasisJointIterator.F(0, lane::kJPB + 1), 1.0f);
}

}  // namespace
