// The motion graph's transition hooks on a harness skater: each runs when its transition is
// taken (here when the physics first reports a wipeout) and acts on the skater it is given.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "scaffold/AppStubs.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"

namespace {

using namespace skater_test;
using Vyk::Debug::DebugOverlay;

void WipingOut(Vyk::Physics::PhysOut& out) { out.mState->mIsWipingOut = true; }

class TransitionHooks : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
    }
    // A graph leaving "Ride" for "Fall" through the given hooks when the physics wipes out; `fall`
    // is what "Fall" holds. The skater has taken its first step, into "Ride".
    std::unique_ptr<HarnessSkater> Skater(const std::string& hooks, const std::string& fall = "",
                                          uint32_t parts = kAllParts) {
        const std::string file = "hooks/graph" + std::to_string(mGraphs++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="Ride"><transition target="Fall"><expression>
            <condition name="IsPhysicsWiping"/></expression>)" + hooks + R"(</transition></state>
            <state name="Fall" interruptable="false">)" + fall + "</state></state>");
        auto skater = std::make_unique<HarnessSkater>(cache, "", file, &Clips().playback, parts);
        skater->Step({}, 1.0f / 60.0f);
        return skater;
    }
    int mGraphs = 0;
};

TEST_F(TransitionHooks, MongoPushToAnticStartsItsChannel) {
    auto skater = Skater(R"(<hook name="MongoPushToAntic" anim="ARMS"/>)");
    EXPECT_EQ(skater->Calls(), "-");
    skater->Step({{}, &WipingOut, ""}, 1.0f / 60.0f);
    EXPECT_EQ(skater->Calls(), "channel ARMS ARMS in 0.1 out 0.07");
    // Without the animation it does nothing.
    auto bare = Skater(R"(<hook name="MongoPushToAntic" anim="ARMS"/>)", "", kAllParts & ~kAnimationPart);
    bare->Step({{}, &WipingOut, ""}, 1.0f / 60.0f);
    EXPECT_EQ(bare->Calls(), "-");
}

TEST_F(TransitionHooks, GrabSlideMarksItsSide) {
    struct Row {
        const char* right;  // the attribute, or null
        bool fromFakie;
        bool leftGrabbed, rightGrabbed;
    };
    const Row rows[] = {
        {nullptr, false, false, true}, {"false", false, true, false}, {"false", true, false, true}, {"true", true, true, false},
    };
    for (const Row& r : rows) {
        const std::string hook = std::string(R"(<hook name="GrabSlide")") + (r.right ? std::string(" right=\"") + r.right + "\"" : "") + "/>";
        auto skater = Skater(hook);
        Vyk::Skater::SlidingState& sliding = skater->GetSkaterMotionGraph()->GetSlidingStateWrite();
        sliding.mFromFakie = r.fromFakie;
        sliding.mLeftSlideState.mGrabSlide = sliding.mRightSlideState.mGrabSlide = false;
        skater->Step({{}, &WipingOut, ""}, 1.0f / 60.0f);
        EXPECT_EQ(sliding.mLeftSlideState.mGrabSlide, r.leftGrabbed) << hook << " fakie " << r.fromFakie;
        EXPECT_EQ(sliding.mRightSlideState.mGrabSlide, r.rightGrabbed) << hook << " fakie " << r.fromFakie;
    }
}

TEST_F(TransitionHooks, OverrideForTheNextStart) {
    struct Row {
        const char* hooks;
        const char* calls;  // of the step "Fall" starts its blending animation
    };
    const Row rows[] = {
        {R"(<hook name="OverideNextAnimTransitionHook" transType="play"/>)", "play RIDE x1"},
        {R"(<hook name="OverideNextAnimTransitionHook" transType="Play" time="0.4"/>)", "blend RIDE 0.4 x1 over"},
        // two before a start: the later wins
        {R"(<hook name="OverideNextAnimTransitionHook" transType="sequence"/><hook name="OverideNextAnimTransitionHook" transType="play"/>)",
         "play RIDE x1"},
    };
    for (const Row& r : rows) {
        auto skater = Skater(r.hooks, R"(<behaviour name="PlayAnimation" anim="RIDE"/>)");
        skater->Step({{}, &WipingOut, ""}, 1.0f / 60.0f);
        EXPECT_EQ(skater->Calls(), r.calls) << r.hooks;
    }
}

TEST_F(TransitionHooks, MyHookWritesOnlyWhileTheOverlayRecords) {
    for (const bool recording : {false, true}) {
        DebugOverlay::SetRecording(recording);
        auto skater = Skater(R"(<hook name="MyHook"/>)");
        skater->Step({{}, &WipingOut, ""}, 1.0f / 60.0f);
        ASSERT_EQ(DebugOverlay::GetRecordedCount(), recording ? 1 : 0);
        if (!recording) continue;
        const DebugOverlay::tRecordedText& line = *DebugOverlay::GetRecorded(0);
        EXPECT_STREQ(line.mText, "Running MyHook");
        EXPECT_EQ(line.mKind, DebugOverlay::kText2DOutlined);
        EXPECT_EQ(line.mX, 600);
        EXPECT_EQ(line.mY, 500);
        EXPECT_TRUE(line.mColour == dizov::tRGBA::kRed);
        EXPECT_TRUE(line.mSecondColour == dizov::tRGBA::kWhite);
    }
    DebugOverlay::SetRecording(false);
}

}  // namespace
