// The controller's remaining cases on the skate test level: the objects it makes, in their order
// with their tags in the physics category, and the order it gives them back; teleports that the
// actor has to answer (a board moved behind the controller's back, unrideable ground); pinning
// after a teleport as the controller counts the steps; a wipeout whose respawn is prevented.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physskater/tests/ControllerRig.h"
#include "tools/collision/LevelWriter.h"
#include "physstates/PhysicsStatesTuning.h"
#include "physout/PhysicsOutput.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physstates_base/PhysicsState.h"
#include "physsystems/Reckoning.h"
#include "physsystems/GrindManager.h"
#include "physsystems/Wipeout.h"

namespace controllertest {
namespace {

// ---- the objects and their tags ----

const char* const kStateTags[] = {
    "PhysState_Sleeping",         "PhysState_PhysicsGround", "PhysState_SlideGround",  "PhysState_RevertGround",
    "PhysState_GroundAnimation",  "PhysState_PhysicsAir",    "PhysState_KnownAir",     "PhysState_Grind_Boardslide",
    "PhysState_Grind_5050",       "PhysState_Grind_Tipslide", "PhysState_Grind_5_O",   "PhysState_Grind_Backslash",
    "PhysState_WipeoutGround",    "PhysState_Nonspecific",   "PhysState_Teleporting",  "PhysState_FollowPath"};
const ePhysicsState kStateOfTag[] = {
    PHYSICS_STATE_SLEEPING,         PHYSICS_STATE_PHYSICS_GROUND, PHYSICS_STATE_SLIDE_GROUND, PHYSICS_STATE_REVERT_GROUND,
    PHYSICS_STATE_GROUND_ANIMATION, PHYSICS_STATE_PHYSICS_AIR,    PHYSICS_STATE_KNOWN_AIR,    PHYSICS_STATE_GRIND_BOARDSLIDE,
    PHYSICS_STATE_GRIND_5050,       PHYSICS_STATE_GRIND_TIPSLIDE, PHYSICS_STATE_GRIND_5_O,    PHYSICS_STATE_GRIND_BACKSLASH,
    PHYSICS_STATE_WIPEOUT_GROUND,   PHYSICS_STATE_NONSPECIFIC,    PHYSICS_STATE_TELEPORTING,  PHYSICS_STATE_FOLLOW_PATH};

// The controller's own objects before its states, in the order it makes them.
const char* const kSystemTags[] = {"ProcessedPhysIn", "PhysOut",           "PhysOutConditioners",
                                   "SurfacePhysics",  "Grind Air Adjust",  "Reckoning",
                                   "TrajectorSelector", "Pumping",         "AnimOut",
                                   "Skateboard",      "PhysicsDebugSystem", "Physics::Skeleton",
                                   "PhysicalPlayerStateChanger", "Physics::Wipeout", "GrindManager"};

bool IsControllerTag(const std::string& tag) {
    for (const char* t : kSystemTags)
        if (tag == t) return true;
    for (const char* t : kStateTags)
        if (tag == t) return true;
    return false;
}

// Notes the physics category's blocks that carry one of the controller's tags, and the order in
// which those blocks are given back.
class TagRecorder : public dizov::IAllocationObserver {
public:
    TagRecorder() {
        made.reserve(64);
        freed.reserve(64);
    }
    void OnAlloc(dizov::MemCategoryID category, const char* name, uint32_t, const void* block) override {
        if (category.mCatId != dizov::kMemCategory_Physics.mCatId || !name || !IsControllerTag(name)) return;
        const std::lock_guard<std::mutex> lock(mutex);
        made.push_back({name, block});
        live[block] = name;
    }
    void OnFree(const void* block) override {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = live.find(block);
        if (it == live.end()) return;
        freed.push_back(it->second);
        live.erase(it);
    }
    const void* BlockOf(const std::string& tag) const {
        for (const auto& m : made)
            if (m.tag == tag) return m.block;
        return nullptr;
    }

    struct Made {
        std::string tag;
        const void* block;
    };
    std::mutex mutex;
    std::vector<Made> made;
    std::vector<std::string> freed;
    std::map<const void*, std::string> live;
};

// The start of the block a category new gave for this object.
template <typename T> const void* BlockStart(const T* object) {
    if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void*>(object);
    else return object;
}

TEST(ControllerObjects, ThirtyOneInTheirOrderWithTheirTagsAndGivenBackInTheirOrder) {
    ControllerRig r;
    r.controller.reset();
    TagRecorder recorder;
    dizov::XAllocator::Instance()->SetAllocationObserver(&recorder);
    r.controller = r.Make();
    const std::vector<TagRecorder::Made> made = recorder.made;
    PhysicalPlayerHiLOD& c = *r.controller;

    std::vector<std::string> expected(std::begin(kSystemTags), std::end(kSystemTags));
    expected.insert(expected.end(), std::begin(kStateTags), std::end(kStateTags));
    ASSERT_EQ(expected.size(), 31u);
    std::vector<std::string> tags;
    for (const auto& m : made) tags.push_back(m.tag);
    EXPECT_EQ(tags, expected) << "each object once, in the physics category, in this order";

    // Each tag is on the block of the object it names.
    const struct {
        const char* tag;
        const void* object;
    } owners[] = {
        {"ProcessedPhysIn", BlockStart(c.GetProcessedPhysIn())},
        {"PhysOut", BlockStart(c.GetPhysOut())},
        {"PhysOutConditioners", BlockStart(c.GetConditioners())},
        {"Reckoning", BlockStart(c.GetReckoning())},
        {"TrajectorSelector", BlockStart(c.GetTrajectorySelector())},
        {"Skateboard", BlockStart(c.GetSkateboard())},
        {"Physics::Skeleton", BlockStart(c.GetSkeleton())},
        {"PhysicalPlayerStateChanger", BlockStart(c.GetStateChanger())},
        {"Physics::Wipeout", BlockStart(c.GetWipeout())},
        {"GrindManager", BlockStart(c.GetGrindManager())},
    };
    for (const auto& o : owners) EXPECT_EQ(recorder.BlockOf(o.tag), o.object) << o.tag;
    for (size_t i = 0; i < std::size(kStateTags); ++i)
        EXPECT_EQ(recorder.BlockOf(kStateTags[i]), BlockStart(c.GetStateObject(kStateOfTag[i]))) << kStateTags[i];

    r.Steps(3, {Push()});
    EXPECT_EQ(recorder.made.size(), made.size()) << "the steps make none of them again";
    r.controller.reset();
    dizov::XAllocator::Instance()->SetAllocationObserver(nullptr);

    // Given back: the grind manager and the state changer, the sixteen states, then the rest.
    const std::vector<std::string> before = {"GrindManager", "PhysicalPlayerStateChanger"};
    const std::vector<std::string> after = {"Physics::Skeleton", "Skateboard",       "Physics::Wipeout", "AnimOut",
                                            "PhysOutConditioners", "Pumping",        "TrajectorSelector",
                                            "PhysicsDebugSystem", "Reckoning",       "Grind Air Adjust",
                                            "SurfacePhysics",    "PhysOut",          "ProcessedPhysIn"};
    const std::vector<std::string>& freed = recorder.freed;
    ASSERT_EQ(freed.size(), 31u) << "every object given back";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), freed.begin()));
    std::vector<std::string> states(freed.begin() + 2, freed.begin() + 18), expectedStates(std::begin(kStateTags),
                                                                                           std::end(kStateTags));
    std::sort(states.begin(), states.end());
    std::sort(expectedStates.begin(), expectedStates.end());
    EXPECT_EQ(states, expectedStates) << "the states next, all sixteen";
    EXPECT_TRUE(std::equal(after.begin(), after.end(), freed.begin() + 18));
    EXPECT_TRUE(recorder.live.empty());
}

// ---- teleports the actor answers ----

// Steps until the state is `state`, at most `limit`; the steps taken.
int StepUntil(ControllerRig& r, ePhysicsState state, int limit, const Attributes& a = {}) {
    int n = 0;
    while (r.State() != state && n < limit) r.Step(a), ++n;
    return n;
}

// The board moved alone (not through the controller's teleport) leaves the skeleton's hooks a
// jump away: the skeleton asks for a respawn, the teleporting state asks the actor for a place and
// waits for its answer. The game's actor always answers; one that never does leaves the skater
// waiting in 602, which is what a rig without an actor showed.
TEST(ControllerTeleport, ABoardMovedAloneIsRespawnedWhereTheActorSays) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the actor answers" : "no answer");
        ControllerRig r;
        r.actor.answers = answers;
        r.actor.respawn.wAxis.z += 3.0f;
        r.Steps(2);
        Mat away = r.spawn;
        away.wAxis.x += 3.0f;
        r.controller->GetSkateboard()->TeleportReset(away);
        r.Step();
        EXPECT_TRUE(r.Out().mState->mPhysicsRequestedTeleport) << "the hooks jumped";
        r.Step();
        EXPECT_EQ(r.State(), PHYSICS_STATE_TELEPORTING);
        EXPECT_EQ(r.actor.asked, 1);
        if (!answers) {
            r.Steps(100);
            EXPECT_EQ(r.State(), PHYSICS_STATE_TELEPORTING) << "a teleport waits for its place";
            EXPECT_EQ(r.actor.asked, 101) << "asked again every step";
            continue;
        }
        r.Step();
        EXPECT_TRUE(r.In().mExternalPlayerResetActive) << "the answer came in the next record";
        EXPECT_TRUE(r.Out().mState->mIsTeleportFinished);
        r.Step();
        EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_EQ(r.actor.asked, 1) << "one question, one answer";
        EXPECT_FALSE(r.In().mExternalPlayerResetActive) << "the answer is in one record only";
        EXPECT_NEAR(r.Deck().wAxis.x, r.actor.respawn.wAxis.x, 1e-3f);
        EXPECT_NEAR(r.Deck().wAxis.z, r.actor.respawn.wAxis.z, 1e-3f);
        EXPECT_NEAR(r.Deck().wAxis.y, r.actor.respawn.wAxis.y + 0.1f, 0.02f);
        for (int i = 0; i < 400; ++i) {
            r.Step();
            ASSERT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND) << i;
        }
    }
}

// Teleported onto ground nobody may ride, the skater asks for another teleport as soon as the
// board or the body touches it, and the actor puts it back on the spawn; the level's own ground
// asks for nothing.
TEST(ControllerTeleport, OntoUnrideableGroundTheSkaterIsSentOn) {
    // A sheet of ground 10 cm above the plane beside the spawn, its surface of physics type 6
    // (unrideable), or smooth.
    constexpr uint32_t kUnrideable = (uint32_t(ePhysicsSurfaceType_Unrideable) << 7) | 0x01;
    const float slabX = 6.0f, slabZ = -6.0f, top = 0.1f;
    const struct {
        const char* name;
        uint32_t surface;
        bool sentOn;
    } cases[] = {{"unrideable", kUnrideable, true}, {"smooth", 0x081, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig r;
        namespace col = corvalo::tools::collision;
        col::TriangleSoup sheet = col::FlatGrid(4, 3.0f, top, uint16_t(c.surface));
        for (auto& v : sheet.vertices) v.x += slabX, v.z += slabZ;
        const worldtest::Level slab = worldtest::LoadLevelImage(col::MeshArena(sheet, uint16_t(c.surface)), 1);
        ASSERT_TRUE(slab.ok());
        worldtest::AssemblyMaker maker;
        ASSERT_TRUE(r.world.GetJungle().mGroundPool.InsertAssembly(maker.Ground(slab.volumes[0]), zt::physics::STATIC_BODY));
        r.Steps(2);
        Mat onto = r.spawn;
        onto.wAxis = Vec3{slabX, r.spawn.wAxis.y + top, slabZ};
        r.controller->TeleportPlayerNow(onto);
        int requested = -1;
        for (int i = 0; i < 60 && requested < 0; ++i) {
            r.Step();
            if (r.Out().mState->mPhysicsRequestedTeleport) requested = i;
        }
        if (!c.sentOn) {
            EXPECT_EQ(requested, -1);
            EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
            EXPECT_NEAR(r.Deck().wAxis.x, slabX, 0.05f) << "rides on where it was put";
            continue;
        }
        ASSERT_GE(requested, 0) << "asked for a teleport";
        EXPECT_EQ(r.Out().mCollision->mPhysicsSurfaceType, ePhysicsSurfaceType_Unrideable);
        r.Step();
        EXPECT_EQ(r.State(), PHYSICS_STATE_TELEPORTING);
        EXPECT_EQ(StepUntil(r, PHYSICS_STATE_PHYSICS_GROUND, 5), 2) << "the answer, then the move";
        EXPECT_EQ(r.actor.asked, 1);
        EXPECT_NEAR(r.Deck().wAxis.x, r.actor.respawn.wAxis.x, 1e-3f);
        EXPECT_NEAR(r.Deck().wAxis.z, r.actor.respawn.wAxis.z, 1e-3f);
        for (int i = 0; i < 120; ++i) {
            r.Step();
            ASSERT_FALSE(r.Out().mState->mPhysicsRequestedTeleport) << i << ": the spawn is rideable";
        }
        EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
    }
}

// ---- pinning after a teleport ----

// After the controller's teleport the riding state holds the board on the first spot its wheels
// touched: until the controller has counted 45 steps once the player gives any input, or 150 while
// there is none. Pushes do not move a pinned board.
TEST(ControllerTeleport, PinningHoldsTheBoardFor45StepsWithInputOr150Without) {
    const struct {
        const char* name;
        bool input;
        int lastPinned;  // frames since the teleport of the last pinned step
    } cases[] = {{"pushing", true, 44}, {"no input", false, 149}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig r;
        r.script.mTrajectoryStep = {0.0f, 0.0f, c.input ? 0.1f : 0.0f};
        r.Steps(2);
        Mat at = r.spawn;
        at.wAxis.x -= 4.0f;
        r.controller->TeleportPlayerNow(at);
        const Attributes a = c.input ? Attributes{Push()} : Attributes{Flag("NoInput")};
        int lastPinned = -1, firstPinned = -1, firstWheel = -1;
        Vec3 held{};
        for (int i = 0; i < 200; ++i) {
            r.Step(a);
            const int frames = r.In().mFramesSinceTeleport;
            ASSERT_EQ(frames, i) << "the controller counts from the teleport";
            const ProcessedPhysIn& p = r.In();
            const bool wheel = p.mIsFrontWheelInContact || p.mIsBackWheelInContact;
            if (firstWheel < 0 && wheel) firstWheel = frames;
            if (!r.Out().mGround->mIsPinning) continue;
            if (firstPinned < 0) firstPinned = frames, held = r.Deck().wAxis;
            EXPECT_TRUE(lastPinned < 0 || lastPinned == frames - 1) << frames << ": pinned without a break";
            lastPinned = frames;
            EXPECT_NEAR(r.Deck().wAxis.x, held.x, 0.01f) << frames;
            EXPECT_NEAR(r.Deck().wAxis.z, held.z, 0.01f) << frames;
        }
        ASSERT_GT(firstWheel, 0) << "the board drops its 10 cm first";
        EXPECT_EQ(firstPinned, firstWheel) << "pinned from the first step a wheel touches";
        EXPECT_EQ(lastPinned, c.lastPinned);
        if (c.input) { EXPECT_GT(r.Deck().wAxis.z - held.z, 0.5f) << "free, the pushes carry it off"; }
    }
}

// ---- respawn prevention ----

// A wipeout whose respawn is prevented, even for one step of it, neither times out nor ends on
// the player's request; an external reset still ends it. Without prevention the automatic
// respawn comes after AutoRespawnTime.
TEST(ControllerWipeout, APreventedRespawnWaitsForAnExternalReset) {
    const float autoRespawn = DefaultWipeoutStateTuning().mAutoRespawnTime;
    const int dueBy = int(autoRespawn * 60.0f) + 10;
    const struct {
        const char* name;
        int preventSteps;  // steps of the wipeout with the record's prevention set; -1 all
        bool recoverRequest;
        bool respawns;
    } cases[] = {
        {"not prevented", 0, false, true},
        {"not prevented, the player asks", 0, true, true},
        {"prevented throughout", -1, true, false},
        {"prevented on the first step only", 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig r;
        r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};
        r.Steps(50, {Push()});
        r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
        r.anim.mPreventManualRespawn = c.preventSteps != 0;
        r.Step({Flag("Wipeout")});
        ASSERT_EQ(r.State(), PHYSICS_STATE_WIPEOUT_GROUND);
        const Attributes ask = c.recoverRequest ? Attributes{Flag("WipeOutRecover")} : Attributes{};
        int steps = 1;
        while (r.State() == PHYSICS_STATE_WIPEOUT_GROUND && steps < dueBy + 60) {
            r.anim.mPreventManualRespawn = c.preventSteps < 0 || steps < c.preventSteps;
            r.Step(ask);
            ++steps;
            ASSERT_TRUE(OutputFinite(r.Out())) << steps;
        }
        r.anim.mPreventManualRespawn = false;
        if (c.respawns) {
            EXPECT_EQ(r.State(), PHYSICS_STATE_TELEPORTING);
            EXPECT_LE(steps, dueBy);
            if (c.recoverRequest) { EXPECT_LT(steps, int(autoRespawn * 60.0f)) << "the player's request came first"; }
            continue;
        }
        EXPECT_EQ(r.State(), PHYSICS_STATE_WIPEOUT_GROUND) << "still down past the automatic respawn";
        EXPECT_FALSE(r.Out().mState->mCanLeaveWipeout);
        r.anim.mExternalPlayerResetActive = true;
        r.anim.mExternalPlayerReset.mTransform = r.actor.respawn;
        r.Step();
        r.anim.mExternalPlayerResetActive = false;
        EXPECT_EQ(r.State(), PHYSICS_STATE_TELEPORTING) << "an external reset ends it";
        EXPECT_EQ(StepUntil(r, PHYSICS_STATE_PHYSICS_GROUND, 5), 1);
    }
}

// ---- a revert through the state changer ----

float Heading(const Mat& deck) { return std::atan2(deck.zAxis.x, deck.zAxis.z); }
float AngleBetween(float a, float b) {
    float d = std::fabs(a - b);
    while (d > 6.28318531f) d -= 6.28318531f;
    return d > 3.14159265f ? 6.28318531f - d : d;
}

// A revert asked for by the animation turns the board about half a turn on the ground and hands
// back to riding: from rest the reference is the board's own forward axis, rolling it is the
// travel; either sense of rotation.
TEST(ControllerRevert, FromRestOrRollingTheBoardTurnsAboutHalfATurnAndRidesOn) {
    const struct {
        const char* name;
        float speedStep;  // the push animation's step, 0 for standing still
        float direction;
    } cases[] = {{"from rest", 0.0f, 1.0f}, {"from rest, the other way", 0.0f, -1.0f}, {"rolling", 0.1f, 1.0f}};
    std::vector<float> senses;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig r;
        r.script.mTrajectoryStep = {0.0f, 0.0f, c.speedStep};
        r.Steps(60, c.speedStep > 0.0f ? Attributes{Push()} : Attributes{});
        r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
        const float before = Heading(r.Deck());
        r.Step({Flag("Revert"), Value("RevertDir", c.direction)});
        r.Step();
        ASSERT_EQ(r.State(), PHYSICS_STATE_REVERT_GROUND);
        EXPECT_EQ(r.In().mStartRevert, 0.0f) << "asked once";
        // The turn's sense: the heading's signed change, step by step, while reverting.
        float turned = 0.0f, last = Heading(r.Deck());
        for (int i = 0; i < 240 && r.State() == PHYSICS_STATE_REVERT_GROUND; ++i) {
            r.Step();
            float d = Heading(r.Deck()) - last;
            if (d > 3.14159265f) d -= 6.28318531f;
            if (d < -3.14159265f) d += 6.28318531f;
            turned += d;
            last = Heading(r.Deck());
        }
        ASSERT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND) << "back to riding";
        EXPECT_GT(AngleBetween(Heading(r.Deck()), before), 2.0f) << "most of half a turn";
        EXPECT_GT(std::fabs(turned), 2.0f);
        senses.push_back(turned > 0.0f ? 1.0f : -1.0f);
        for (int i = 0; i < 30; ++i) {
            r.Step();
            ASSERT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND) << i;
        }
        EXPECT_TRUE(OutputFinite(r.Out()));
    }
    ASSERT_EQ(senses.size(), 3u);
    EXPECT_EQ(senses[1], -senses[0]) << "the other direction turns the other way";
    EXPECT_EQ(senses[2], senses[0]);
}

}  // namespace
}  // namespace controllertest
