// A board rolled slowly over the skate test level's plane and left alone on the controller rig:
// its deck speed step by step, on the sim world's all-zero ground material and on the rig's
// default one, under the demo vault's tuning. The ground state nudges a board it reads as tipping
// (any anti-flip torque at all) while it is slow, and a deck rolling on its wheels is never
// exactly level. The demo vault's anti-flip graphs start with a dead zone, so the slow roll slows
// smoothly to rest; with graphs that rise from the origin instead, it is nudged to and fro.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physskateboard/SkateboardBody.h"
#include "physskater/tests/ControllerRig.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace controllertest;
namespace fpu = zt::math::fpu;

// A skater spawned without input is pinned to the spawn point for 150 steps; the roll starts after.
constexpr int kSettleSteps = 160;
constexpr int kRollSteps = 150;
// Nudged rolls run longer: let go at 1 m/s, the first nudge takes the board past the slow-deck
// speed, and it coasts well over a second before the nudges start again.
constexpr int kNudgeRollSteps = 400;
// Per step: the largest speed gain the contacts' noise may give a board left alone, and the
// largest loss (3 m/s2, well above the rolling resistance and the idle deceleration together).
constexpr float kJitter = 0.02f, kMaxLoss = 0.05f;

// Anti-flip graphs without a dead zone: straight from the origin to 0.05 rad at a board on its
// side (four zero words, 8 x values, then 8 y values).
constexpr const char* kFromTheOriginAntiFlipGraph =
    "floats 0 0 0 0 0 0.14285715 0.2857143 0.42857143 0.5714286 0.71428573 0.85714287 1 "
    "0 0.007142857 0.014285714 0.021428572 0.028571429 0.035714287 0.042857144 0.05";

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

enum class Ground { kSimWorld, kRigDefault };

struct RollCase {
    Ground ground;
    float speed;  // m/s along the deck's heading when let go
};

const RollCase kCases[] = {
    {Ground::kSimWorld, 0.25f}, {Ground::kSimWorld, 0.6f}, {Ground::kSimWorld, 1.0f},
    {Ground::kRigDefault, 0.25f}, {Ground::kRigDefault, 0.6f}, {Ground::kRigDefault, 1.0f},
};

struct RollRow {
    int step;
    ePhysicsState state;
    float speed;
    float along;  // velocity along the heading the board was rolled in
    bool nudge;
    float antiFlip;  // the anti-flip torque's length
};

class SlowRoll : public grindtest::GrindLevelTest {
protected:
    void TearDown() override {
        r.reset();
        if (mVault) {
            dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
            corvalo::test::UnloadVault(mVault);
        }
        GrindLevelTest::TearDown();
    }

    // The demo vault, its anti-flip graphs replaced by `antiFlip` when given.
    void LoadDemoVault(const char* antiFlip = nullptr) {
        assets::test::StartOnce();
        std::string sources = ReadFile(CORVALO_DEMO_SKATER_DB), error;
        for (const char* key : {"AntiFlipPitchGraph = ", "AntiFlipRollGraph = "}) {
            if (!antiFlip) break;
            const size_t at = sources.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            sources.replace(at, sources.find('\n', at) - at, std::string(key) + antiFlip);
        }
        mVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources,
                                                     antiFlip ? "slowroll/origin/data/db/" : "slowroll/demo/data/db/",
                                                     error);
        ASSERT_NE(mVault, nullptr) << error;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }

    // A fresh skater at the spawn point, settled, then its board set rolling along its heading as
    // a push that just ended leaves it: once the processed input carries the new speed (a step
    // later), the speed model takes it as its target.
    std::vector<RollRow> Roll(const RollCase& c, int steps = kRollSteps) {
        r = std::make_unique<ControllerRig>();
        static const zt::physics::Material kSimWorldGround(0.0f, 0.0f, 0.0f);
        if (c.ground == Ground::kSimWorld) {
            const Qe::Physics::GroundPool& ground = r->world.GetJungle().mGroundPool;
            for (Qe::Physics::GroundPool::Iterator it = ground.Begin(); it != ground.End(); ++it)
                (*it)->m_partList[0].m_material = &kSimWorldGround;
        }
        r->Steps(kSettleSteps);
        Vec3 heading = r->Deck().zAxis;
        heading.y = 0.0f;
        heading = heading * (1.0f / fpu::Magnitude(heading));
        Skateboard& board = *r->controller->GetSkateboard();
        board.GetSkateboardBody()->SetVelocity(heading * c.speed);

        std::vector<RollRow> rows;
        rows.reserve(steps);
        for (int i = 0; i < steps; ++i) {
            if (i == 1) board.mShouldResetSpeedModel = true;
            r->Step();
            const PhysOut& o = r->Out();
            rows.push_back({r->steps, o.mState->mPhysicsState, o.mSkateboardMotion->mDeckSpeed,
                            fpu::Dot(o.mSkateboardMotion->mDeckVelocity, heading), o.mGround->mAntiFlipNudgePresent,
                            fpu::Magnitude(o.mGround->mAntiFlipTorque)});
        }
        return rows;
    }

    // The whole table: on the ground throughout, never nudged, never rolling back, never gaining
    // speed and never losing it in a jump, and slower at the end than when let go. Each rule names
    // the first step that breaks it.
    void ExpectSmoothDecay(const RollCase& c, const std::vector<RollRow>& rows) {
        int offGround = 0, nudged = 0, tipping = 0, back = 0, gained = 0, braked = 0;
        float last = c.speed;
        auto first = [](int& at, bool broken, int step) {
            if (broken && at == 0) at = step;
        };
        for (const RollRow& w : rows) {
            first(offGround, w.state != PHYSICS_STATE_PHYSICS_GROUND, w.step);
            first(nudged, w.nudge, w.step);
            first(tipping, w.antiFlip != 0.0f, w.step);
            first(back, !(w.along > -kJitter), w.step);
            first(gained, !(w.speed <= last + kJitter), w.step);
            first(braked, !(last - w.speed <= kMaxLoss), w.step);
            last = w.speed;
        }
        EXPECT_EQ(offGround, 0) << "left the ground state at that step";
        EXPECT_EQ(nudged, 0) << "a level board nudged at that step";
        EXPECT_EQ(tipping, 0) << "a level board read as tipping at that step";
        EXPECT_EQ(back, 0) << "rolling back at that step";
        EXPECT_EQ(gained, 0) << "gaining speed at that step";
        EXPECT_EQ(braked, 0) << "braked at that step";
        EXPECT_LT(rows.back().speed, 0.5f * c.speed) << "still rolling on";
        const bool failed = offGround || nudged || tipping || back || gained || braked ||
                            !(rows.back().speed < 0.5f * c.speed);
        if (failed || std::getenv("CORVALO_SLOW_ROLL_TABLE")) Print(rows);
    }

    static void Print(const std::vector<RollRow>& rows) {
        std::printf("step state speed along nudge antiflip\n");
        for (const RollRow& w : rows)
            std::printf("%4d %3d %5.2f %6.2f %d %.5f\n", w.step, int(w.state), w.speed, w.along, w.nudge, w.antiFlip);
    }

    void RollEveryCase() {
        for (const RollCase& c : kCases) {
            SCOPED_TRACE(std::string(c.ground == Ground::kSimWorld ? "sim world ground " : "rig ground ") +
                         std::to_string(c.speed) + " m/s");
            ExpectSmoothDecay(c, Roll(c));
        }
    }

    Attrib::Vault* mVault = nullptr;
    std::unique_ptr<ControllerRig> r;
};

// The demo vault as it is: its anti-flip graphs give no torque up to a tenth of a right angle.
TEST_F(SlowRoll, UnderTheDemoVaultALevelBoardSlowsSmoothlyToRest) {
    LoadDemoVault();
    RollEveryCase();
    const FeetTuning& feet = r->controller->GetSkateboard()->GetTuning().mFeet;
    for (const TuningCurve<8>* graph : {&feet.mAntiFlipPitchGraph, &feet.mAntiFlipRollGraph}) {
        EXPECT_FLOAT_EQ(graph->mX[1], 0.1f) << "the board rode the dead-zone graphs";
        EXPECT_EQ(graph->mY[1], 0.0f);
        EXPECT_FLOAT_EQ(graph->mY[7], 0.05f);
    }
}

// What the dead zone prevents: with graphs that rise from the origin the torque is never exactly
// zero, so from the 13th step the slow board is nudged with 50 N towards whichever end is lower;
// the speed model, idle while a nudge acts, then brakes the gained speed back at 0.5 m/s a step,
// which pitches the deck the other way. The board swings between about 0.25 and 1.3 m/s, forwards
// and back.
TEST_F(SlowRoll, WithAntiFlipGraphsFromTheOriginALevelSlowBoardIsNudgedToAndFro) {
    LoadDemoVault(kFromTheOriginAntiFlipGraph);
    for (const RollCase& c : kCases) {
        SCOPED_TRACE(std::string(c.ground == Ground::kSimWorld ? "sim world ground " : "rig ground ") +
                     std::to_string(c.speed) + " m/s");
        const std::vector<RollRow> rows = Roll(c, kNudgeRollSteps);
        int tipping = 0, nudged = 0, reversals = 0;
        float largestGain = 0.0f, last = c.speed;
        for (size_t i = 0; i < rows.size(); ++i) {
            const RollRow& w = rows[i];
            tipping += w.antiFlip != 0.0f;
            nudged += w.nudge;
            largestGain = std::max(largestGain, w.speed - last);
            last = w.speed;
            if (i > 0 && (w.along > 0.0f) != (rows[i - 1].along > 0.0f)) ++reversals;
        }
        EXPECT_EQ(tipping, int(rows.size())) << "the level deck always reads as tipping";
        EXPECT_GT(nudged, int(rows.size()) / 2) << "nudged most of the time";
        EXPECT_GT(largestGain, 0.2f) << "a nudge adds about a quarter of a metre a second each step";
        EXPECT_GE(reversals, 4) << "forwards and back";
        if (std::getenv("CORVALO_SLOW_ROLL_TABLE")) Print(rows);
    }
    const FeetTuning& feet = r->controller->GetSkateboard()->GetTuning().mFeet;
    for (const TuningCurve<8>* graph : {&feet.mAntiFlipPitchGraph, &feet.mAntiFlipRollGraph}) {
        EXPECT_GT(graph->mY[1], 0.0f) << "the board rode the graphs from the origin";
        EXPECT_FLOAT_EQ(graph->mY[7], 0.05f);
    }
}

}  // namespace
