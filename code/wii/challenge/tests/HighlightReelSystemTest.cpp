#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChallengeTestSupport.h"
#include "code/sim/NISManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykhighlightreel/HighlightReelManager.h"

namespace {

std::vector<std::string> gCalls;
void Record(const char* call) { gCalls.emplace_back(call); }

struct ReelLog {
    int completions = 0;
    void On(const cMsgHighlightReelComplete&) { ++completions; }
};

class HighlightReelSystemTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 120; ++i) dataMan->GatherAllData();  // frames 0 to 119
        handle.Set(Challenges().EventBroadcaster.AddHandler(&log, &ReelLog::On, 0));
        gCalls.clear();
        Vyk::SetCallTrace(&Record);
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        handle.Release();
        ChallengeSimTest::TearDown();
    }
    std::string Lua(const std::string& code) { return challenge_test::RunAs(Challenges(), code, Contest()); }
    int Replays() {
        int n = 0;
        for (const std::string& c : gCalls) n += c == "NISManager::RunReplayNIS";
        return n;
    }
    // The presentation reports the playing cutscene done; the step delivers it.
    void CutsceneDone() {
        cMsgNISMgrComplete done;
        sim.Post(done);
        Step();
    }

    ReelLog log;
    Postrel::SmartHandle handle;
};

// A script marks two highlights and plays them: each runs as a replay cutscene through the
// simulation's cutscene manager, and the reel completes once after the second.
TEST_F(HighlightReelSystemTest, AScriptsTwoHighlightReelPlaysThroughTheCutsceneManager) {
    EXPECT_EQ(Lua("reel = HighlightReel.CreateHighlightGroup() return type(reel)"), "userdata");
    EXPECT_EQ(Lua("return HighlightReel.CreateHighlightGroup() == reel"), "true") << "one group per activity";
    EXPECT_EQ(Lua("a = HighlightReel.AddHighlight(reel, 'reel_a', 10, 30) return a"), "0");
    EXPECT_EQ(Lua("b = HighlightReel.AddHighlight(reel, 'reel_b', 40, 60, 0, false) return b"), "1");
    EXPECT_EQ(dataMan->GetNumActivePins(), 2);
    EXPECT_EQ(Lua("return HighlightReel.AddHighlight(reel, 'backwards', 60, 40)"), "-1");

    EXPECT_EQ(Lua("HighlightReel.PlayHighlightReel(reel)"), "nil");
    EXPECT_EQ(Replays(), 1);
    EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "reel_a");
    EXPECT_TRUE(simulation->GetNISManager()->IsInNIS());
    Step();  // the one-step wait
    CutsceneDone();
    EXPECT_EQ(Replays(), 2);
    EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "reel_b");
    EXPECT_EQ(log.completions, 0);
    CutsceneDone();
    EXPECT_EQ(Replays(), 2);
    Step();
    EXPECT_EQ(log.completions, 1);

    // An ordered play takes at most n ids of the table: here the first of two.
    EXPECT_EQ(Lua("HighlightReel.PlayHighlightReelWithSpecifiedOrder(reel, 1, {b, a})"), "nil");
    EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "reel_b");
    Step();
    CutsceneDone();
    Step();
    EXPECT_EQ(log.completions, 2);
    EXPECT_EQ(Replays(), 3);

    // A table shorter than its count gives what it has.
    EXPECT_EQ(Lua("HighlightReel.PlayHighlightReelWithSpecifiedOrder(reel, 100, {a, 'x'})"), "nil");
    Step();
    CutsceneDone();
    Step();
    EXPECT_EQ(log.completions, 3);
    EXPECT_EQ(Replays(), 4);

    EXPECT_EQ(Lua("HighlightReel.RemoveAllHighlights(reel)"), "nil");
    EXPECT_EQ(dataMan->GetNumActivePins(), 0);
    EXPECT_EQ(Lua("HighlightReel.DestroyHighlightGroup(reel)"), "nil");
    EXPECT_EQ(Challenges().HighlightReelManager->GetGroupCount(), 0u);
}

// Light userdata a script passes that is no group of the manager (a destroyed one, any address)
// is nothing: no pin, no play, no crash.
TEST_F(HighlightReelSystemTest, AScriptsStrayGroupHandleIsIgnored) {
    EXPECT_EQ(Lua("stale = HighlightReel.CreateHighlightGroup() HighlightReel.DestroyHighlightGroup(stale) return 1"), "1");
    const char* calls[] = {
        "return HighlightReel.AddHighlight(stale, 'x', 10, 30)",
        "return HighlightReel.AddHighlight(nil, 'x', 10, 30)",
        "return HighlightReel.AddHighlight(12, 'x', 10, 30)",
    };
    for (const char* call : calls) EXPECT_EQ(Lua(call), "-1") << call;
    EXPECT_EQ(Lua("HighlightReel.PlayHighlightReel(stale) HighlightReel.PlayHighlightReelWithSpecifiedOrder(stale, 3, {1}) "
                  "HighlightReel.RemoveHighlight(stale, 0) HighlightReel.DestroyHighlightGroup(stale)"),
              "nil");
    EXPECT_EQ(Replays(), 0);
    EXPECT_EQ(dataMan->GetNumActivePins(), 0);
    Step();
    EXPECT_EQ(log.completions, 0);
}

// A group goes with its activity's shutdown, and its pins with it.
TEST_F(HighlightReelSystemTest, AGroupGoesWithItsActivity) {
    EXPECT_EQ(Lua("reel = HighlightReel.CreateHighlightGroup() return HighlightReel.AddHighlight(reel, 's', 10, 30)"), "0");
    EXPECT_EQ(dataMan->GetNumActivePins(), 1);
    Challenges().HighlightReelManager->ShutdownActivity(Contest());
    EXPECT_EQ(dataMan->GetNumActivePins(), 0);
    EXPECT_EQ(Lua("return HighlightReel.AddHighlight(reel, 's', 10, 30)"), "-1");
}

}  // namespace
