#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/sim/NISManager.h"
#include "packages/vyk/dataman/tests/DataManTestSupport.h"
#include "vykchallenge/tests/FakeActivityController.h"
#include "vykchallenge/tests/TestEventSystem.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykhighlightreel/HighlightReelManager.h"

namespace {

using namespace Vyk::Challenge;

// Records the replay cutscenes asked for.
class RecordingNIS : public Vyk::INISManager {
public:
    struct Replay {
        std::string scene;
        uint32_t start, end;
        bool hold, allowSkip;
    };
    void RunBasicNIS(const char*, Vyk::eTransitionType, bool, bool, bool, bool, const Vyk::NISPlaybackOverrides_t*, bool) override {}
    void RunReplayNIS(const char* scene, uint32_t start, uint32_t end, Vyk::eTransitionType, bool hold, bool allowSkip,
                      const Vyk::NISPlaybackOverrides_t*) override {
        replays.push_back({scene, start, end, hold, allowSkip});
    }
    void Init() override {}
    void ReleaseNISCameraHold() override {}
    std::vector<Replay> replays;
};

struct CompletionLog {
    uint32_t count = 0;
    void On(const cMsgHighlightReelComplete&) { ++count; }
};

class HighlightReelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartEventSystem());
        EventSys::ClearQueues(-1);
        DataSystem::test::UseDataManCategory();
        store = std::make_unique<DataSystem::DataMan>(DataSystem::test::GameSettings());
        store->Ready();
        provider = std::make_unique<DataSystem::test::SizedProvideable>(*store, 1, 24);
        for (int i = 0; i < 200; ++i) store->GatherAllData();  // frames 0 to 199
        handle.Set(broadcaster.AddHandler(&completions, &CompletionLog::On, 0));
    }
    void TearDown() override {
        handle.Release();
        group.reset();
        provider.reset();
        store.reset();
        EventSys::ClearQueues(-1);
    }
    cHighlightGroup& Group() {
        if (!group) group = std::make_unique<cHighlightGroup>(store.get(), &nis, broadcaster);
        return *group;
    }
    // The end of a simulation step as the challenge system runs it: the port, then the reel.
    void EndStep() {
        broadcaster.Dispatch();
        Group().Update();
    }
    void CutsceneDone() { Group().OnNisCompleteMsg(); }

    FakeActivityController controller;
    cChallengeEventBroadcaster broadcaster;
    std::unique_ptr<DataSystem::DataMan> store;
    std::unique_ptr<DataSystem::test::SizedProvideable> provider;
    RecordingNIS nis;
    CompletionLog completions;
    Postrel::SmartHandle handle;
    std::unique_ptr<cHighlightGroup> group;
};

TEST_F(HighlightReelTest, ThreeHighlightsHoldTheCameraBetweenThemAndCompleteOnce) {
    const int32_t a = Group().AddHighlight("scene_a", 10, 20, 0, false);
    const int32_t b = Group().AddHighlight("scene_b", 30, 40, 0, false);
    const int32_t c = Group().AddHighlight("scene_c", 50, 60, 0, false);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    Group().PlayHighlightGroup(false);
    ASSERT_EQ(nis.replays.size(), 1u);
    EXPECT_EQ(nis.replays[0].scene, "scene_a");
    EXPECT_EQ(nis.replays[0].start, store->GetPinStartFrame(a));
    EXPECT_EQ(nis.replays[0].end, store->GetPinEndFrame(a));
    EXPECT_TRUE(nis.replays[0].hold);
    EXPECT_FALSE(nis.replays[0].allowSkip) << "the first follows the caller";
    EXPECT_EQ(Group().GetPlaybackState(), eHighlightGroupPlaybackState_FrameWait);

    CutsceneDone();  // left over from an earlier cutscene, in the step of the play call
    EXPECT_EQ(nis.replays.size(), 1u);
    EndStep();
    EXPECT_EQ(Group().GetPlaybackState(), eHighlightGroupPlaybackState_Playing);

    struct Next {
        const char* scene;
        bool hold;
    };
    const Next next[] = {{"scene_b", true}, {"scene_c", false}};
    for (const Next& n : next) {
        CutsceneDone();
        EndStep();
        EXPECT_EQ(nis.replays.back().scene, n.scene);
        EXPECT_EQ(nis.replays.back().hold, n.hold) << n.scene;
        EXPECT_TRUE(nis.replays.back().allowSkip) << "later ones can always be skipped";
        EXPECT_EQ(completions.count, 0u);
    }
    CutsceneDone();
    EndStep();
    EXPECT_EQ(nis.replays.size(), 3u);
    EXPECT_EQ(completions.count, 1u);
    EXPECT_EQ(Group().GetPlaybackState(), eHighlightGroupPlaybackState_NotPlaying);
    CutsceneDone();
    EndStep();
    EXPECT_EQ(completions.count, 1u) << "a completion while not playing changes nothing";
}

TEST_F(HighlightReelTest, OneHighlightLetsTheCameraGo) {
    Group().AddHighlight("only", 10, 20, 0, false);
    Group().PlayHighlightGroup(true);
    ASSERT_EQ(nis.replays.size(), 1u);
    EXPECT_FALSE(nis.replays[0].hold);
    EXPECT_TRUE(nis.replays[0].allowSkip);
}

// Every way of playing nothing completes at once, so a waiting script goes on.
TEST_F(HighlightReelTest, PlaysOfNothingCompleteAtOnce) {
    struct Case {
        const char* name;
        bool withHighlight;
        bool withCutscenes;
        std::vector<int32_t> order;  // empty with `ordered`: an empty list
        bool ordered;
    };
    const Case cases[] = {
        {"empty group", false, true, {}, false},
        {"empty group, ordered", false, true, {0}, true},
        {"empty list", true, true, {}, true},
        {"no id matches", true, true, {77, -1, 12345}, true},
        {"no cutscene manager", true, false, {}, false},
    };
    for (const Case& c : cases) {
        completions.count = 0;
        nis.replays.clear();
        cHighlightGroup g(store.get(), c.withCutscenes ? &nis : nullptr, broadcaster);
        if (c.withHighlight) {
            ASSERT_GE(g.AddHighlight("x", 10, 20, 0, false), 0) << c.name;
        }
        if (c.ordered) {
            g.PlayHighlightGroupWithSpecifiedOrder(c.order);
        } else {
            g.PlayHighlightGroup(true);
        }
        broadcaster.Dispatch();
        EXPECT_EQ(completions.count, 1u) << c.name;
        EXPECT_TRUE(nis.replays.empty()) << c.name;
        EXPECT_EQ(g.GetPlaybackState(), eHighlightGroupPlaybackState_NotPlaying) << c.name;
    }
}

TEST_F(HighlightReelTest, AnOrderedPlayTakesKnownIdsInItsOrderRepeatsIncluded) {
    const int32_t a = Group().AddHighlight("a", 10, 20, 0, false);
    const int32_t b = Group().AddHighlight("b", 30, 40, 0, false);
    const std::vector<int32_t> order = {b, 999, b, a};
    Group().PlayHighlightGroupWithSpecifiedOrder(order);
    EXPECT_EQ(Group().GetPlayList(), (std::vector<uint32_t>{1, 1, 0}));
    EndStep();
    for (int i = 0; i < 3; ++i) {
        CutsceneDone();
        EndStep();
    }
    ASSERT_EQ(nis.replays.size(), 3u);
    EXPECT_EQ(nis.replays[0].scene + nis.replays[1].scene + nis.replays[2].scene, "bba");
    EXPECT_TRUE(nis.replays[0].hold && nis.replays[1].hold && !nis.replays[2].hold);
    EXPECT_EQ(completions.count, 1u);
}

TEST_F(HighlightReelTest, PlayingAgainStartsTheNewListFromItsFirst) {
    Group().AddHighlight("a", 10, 20, 0, false);
    const int32_t b = Group().AddHighlight("b", 30, 40, 0, false);
    Group().PlayHighlightGroup(true);
    EndStep();
    CutsceneDone();  // "b" now plays
    const std::vector<int32_t> order = {b};
    Group().PlayHighlightGroupWithSpecifiedOrder(order);
    EXPECT_EQ(Group().GetCurrentlyPlaying(), 0u);
    EXPECT_EQ(Group().GetPlaybackState(), eHighlightGroupPlaybackState_FrameWait);
    EndStep();
    CutsceneDone();
    broadcaster.Dispatch();
    EXPECT_EQ(completions.count, 1u);
}

// The store has four pins. A full store refuses a fifth stretch unless the oldest may go; the
// new one then starts ten stored frames after the start it asked for.
TEST_F(HighlightReelTest, ReplacingTheOldestPinsTheStretchTenFramesLater) {
    std::vector<int32_t> pins;
    for (uint32_t i = 0; i < 4; ++i) pins.push_back(Group().AddHighlight("p", 10 + 20 * i, 20 + 20 * i, 0, false));
    for (int32_t pin : pins) ASSERT_GE(pin, 0);
    ASSERT_EQ(store->GetNumActivePins(), store->GetMaxPinsAllowed());
    EXPECT_EQ(Group().AddHighlight("late", 100, 140, 0, false), -1);
    EXPECT_EQ(Group().GetHighlights().size(), 4u);

    const int32_t late = Group().AddHighlight("late", 100, 140, 0, true);
    ASSERT_GE(late, 0);
    EXPECT_EQ(store->GetPinStartFrame(late), store->SkipForward(100, 10));
    EXPECT_EQ(store->GetPinStartFrame(late), 110u);
    EXPECT_EQ(store->GetPinEndFrame(late), 140u);
    ASSERT_EQ(Group().GetHighlights().size(), 4u);
    EXPECT_EQ(Group().GetHighlightIndexFromID(pins[0]), -1) << "the oldest went";
    EXPECT_EQ(Group().GetHighlights().back().PinID, late);
}

TEST_F(HighlightReelTest, RefusedAndRemovedHighlightsLeaveNoPin) {
    EXPECT_EQ(Group().AddHighlight("backwards", 30, 20, 0, false), -1);
    EXPECT_EQ(store->GetNumActivePins(), 0);
    const int32_t a = Group().AddHighlight(nullptr, 10, 20, 0, false);
    ASSERT_GE(a, 0);
    EXPECT_STREQ(Group().GetHighlights()[0].SceneName, "");
    Group().RemoveHighlight(a + 100);  // unknown: ignored
    EXPECT_EQ(store->GetNumActivePins(), 1);
    Group().RemoveHighlight(a);
    EXPECT_EQ(store->GetNumActivePins(), 0);
    EXPECT_TRUE(Group().GetHighlights().empty());

    const std::string longName(200, 'n');
    ASSERT_GE(Group().AddHighlight(longName.c_str(), 10, 20, 0, false), 0);
    EXPECT_EQ(std::string(Group().GetHighlights()[0].SceneName), longName.substr(0, 127));
    group.reset();
    EXPECT_EQ(store->GetNumActivePins(), 0) << "a group releases its pins when it goes";

    cHighlightGroup noStore(nullptr, &nis, broadcaster);
    EXPECT_EQ(noStore.AddHighlight("x", 10, 20, 0, false), -1);
}

// One group per activity; a group goes with its activity, its script or the manager, and takes
// its pins along. Cutscene completions reach every group through the "Challenge" port.
TEST_F(HighlightReelTest, TheManagerOwnsOneGroupPerActivity) {
    auto* first = reinterpret_cast<cActivity*>(uintptr_t(0x1000));
    auto* second = reinterpret_cast<cActivity*>(uintptr_t(0x2000));
    auto manager = std::make_unique<cHighlightReelManager>(controller, store.get(), broadcaster, &nis);
    cHighlightGroup* g1 = manager->CreatesHighlightGroup(first);
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(manager->CreatesHighlightGroup(first), g1);
    cHighlightGroup* g2 = manager->CreatesHighlightGroup(second);
    ASSERT_NE(g2, g1);
    EXPECT_TRUE(manager->IsGroup(g1));
    EXPECT_FALSE(manager->IsGroup(&nis));
    g1->AddHighlight("a", 10, 20, 0, false);
    g2->AddHighlight("b", 30, 40, 0, false);
    g2->AddHighlight("c", 50, 60, 0, false);
    EXPECT_EQ(store->GetNumActivePins(), 3);

    g2->PlayHighlightGroup(true);
    manager->HighlightUpdate();
    cMsgNISComplete done;
    broadcaster.Post(done);
    broadcaster.Dispatch();
    EXPECT_EQ(nis.replays.size(), 2u) << "the port's completion moved the playing group on";

    manager->ShutdownActivity(second);
    EXPECT_FALSE(manager->IsGroup(g2));
    EXPECT_EQ(store->GetNumActivePins(), 1);
    manager->ReleaseHighlightGroup(reinterpret_cast<cHighlightGroup*>(&nis));  // not a group: nothing happens
    EXPECT_EQ(manager->GetGroupCount(), 1u);
    manager->ShutdownActivity(second);  // no group any more
    manager.reset();
    EXPECT_EQ(store->GetNumActivePins(), 0);
    broadcaster.Post(done);
    broadcaster.Dispatch();  // the subscription went with the manager
    EXPECT_EQ(nis.replays.size(), 2u);
}

}  // namespace
