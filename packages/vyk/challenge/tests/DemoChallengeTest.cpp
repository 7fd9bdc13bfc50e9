#include <gtest/gtest.h>

#include "ChallengeFixture.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace challenge_test;

TEST(DemoChallenge, TwoSequencesFinishTheScoreContestWithTheirSum) {
    Attrib::Vault* vault = LoadSourceFileVault(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/db/challenges.txt", "demo");
    ASSERT_NE(vault, nullptr);
    {
        Runtime rt;
        ChallengeRuntime::cStateGraph* g = rt.Factory().CreateStateGraph(Key("demo_score_contest"));
        ASSERT_NE(g, nullptr);
        g->Run();
        rt.Broadcaster().Dispatch();
        ASSERT_NE(g->GetCurrentState(), nullptr);
        EXPECT_STREQ(g->GetCurrentState()->GetName(), "initial");
        EXPECT_EQ(rt.Var(*g, "target"), "1000");
        for (int32_t score : {600, 450}) {
            cMsgSequenceComplete m(0, score, 0, 0, 3, 3, false, 0);
            ASSERT_NE(rt.Broadcaster().Post(m), nullptr);
            rt.Broadcaster().Dispatch();
        }
        ASSERT_NE(g->GetCurrentState(), nullptr);
        EXPECT_STREQ(g->GetCurrentState()->GetName(), "done");
        EXPECT_EQ(rt.Var(*g, "score"), "1050");
        EXPECT_EQ(rt.Var(*g, "result"), "1050");
        rt.Factory().DestroyStateGraph(g);
    }
    ReleaseVault(vault);
}

}  // namespace
