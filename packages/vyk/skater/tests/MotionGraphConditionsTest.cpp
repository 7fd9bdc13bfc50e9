// The motion-graph conditions on a harness skater: each chooses between two states from the
// intents, the animation, the skater's motion-graph state or the physics output (the test vault's
// bumps: x weighed 2, threshold 1).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "physout/PhysOut.h"
#include "scaffold/AnimUtils.h"
#include "skater/MotionGraphConditions.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/HierarchicalController.h"

namespace {

using namespace skater_test;
using Vyk::Physics::PhysOut;
using Physics = std::function<void(PhysOut&)>;
using Prepare = std::function<void(HarnessSkater&)>;

// A looping 1 s clip with a number, a value-less mark, a vector and a push contact on the right toe;
// the same contact on the left toe; a 0.5 s clip that plays once.
Fixture& ConditionClips() {
    static Fixture f([](abin::AbinWriter& w) {
        w.Add(abin::Pose{"rig_Tpose", {}});
        abin::Attribute mark;
        mark.name = "Mark", mark.type = 2;
        abin::Attribute direction;
        direction.name = "Dir", direction.type = 1, direction.value = {1.0f, 0.0f, 0.0f, 0.0f};
        auto contact = [](const char* bone) {
            abin::Attribute a;
            a.name = "push_contact", a.type = 3, a.value = {1.0f}, a.contactBone = bone;
            return a;
        };
        w.Add(Clip("RIDE", 1.0f, {Float("Lean", 0.5f), mark, direction, contact("RightToeBase")}));
        w.Add(Clip("LEFTPUSH", 1.0f, {contact("LeftToeBase")}));
        abin::Clip once = Clip("ONCE", 0.5f, {});
        once.loops = false;
        w.Add(once);
    });
    return f;
}

// Animation information that overrides the tag "Short" with 0.99.
class TagInfo : public Anim::IAnimInfo {
public:
    explicit TagInfo(UCOM::Object* owner) : IAnimInfo(owner) {}
    float GetNumberTagOverride(const char* tag, float value) const override {
        return std::string(tag) == "Short" ? 0.99f : value;
    }
};

class MotionGraphConditions : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
    }
    // The leaves of `steps` steps of a graph that is in "Yes" while the condition holds; `anim`
    // (when not empty) plays in the top state.
    std::vector<std::string> Leaves(const std::string& condition, const Physics& physics, const Prepare& setup,
                                    const char* anim, int steps, uint32_t parts = kAllParts & ~kActionGraphPart) {
        const std::string file = "mgc/choose" + std::to_string(mGraphs++) + ".xml";
        const std::string play = *anim ? std::string(R"(<behaviour name="PlayAnimation" anim=")") + anim + R"("/>)" : "";
        WriteGraph(file, R"(<state name="Top">)" + play + R"(<state name="Yes"><expression>)" + condition +
                             R"(</expression></state><state name="No"/></state>)");
        HarnessSkater skater(cache, "", file, &ConditionClips().playback, parts);
        if (setup) setup(skater);
        std::vector<std::string> leaves;
        for (int i = 0; i < steps; ++i) {
            skater.Step({{}, physics, ""}, 1.0f / 60.0f);
            const StateGraph::State* leaf = skater.GetMotionGraph()->GetController()->GetCurrentState();
            leaves.push_back(leaf ? leaf->GetName() : "-");
        }
        mTag.reset();  // before the skater it registered on
        return leaves;
    }
    std::string Choose(const std::string& condition, const Physics& physics, const Prepare& setup = {},
                       const char* anim = "RIDE", int steps = 1, uint32_t parts = kAllParts & ~kActionGraphPart) {
        return Leaves(condition, physics, setup, anim, steps, parts).back();
    }
    static Prepare Intent(const char* name, float value, bool filtered = false) {
        return [=](HarnessSkater& s) {
            Vyk::Intents& set = filtered ? s.GetSkaterMotionGraph()->GetFilteredMotionGraphIntents()
                                         : s.GetMotionGraph()->GetMotionGraphIntents();
            set[Vyk::Intents::Name(name)] = value;
        };
    }
    int mGraphs = 0;
    std::unique_ptr<TagInfo> mTag;
};

struct Row {
    const char* condition;
    Physics physics;
    Prepare setup;
    bool holds;
};

TEST_F(MotionGraphConditions, IntentsAndAttributes) {
    const Prepare none;
    auto both = [](float x, float y) {
        return [=](HarnessSkater& s) {
            Intent("TweakX", x, true)(s);
            Intent("TweakY", y, true)(s);
        };
    };
    const std::vector<Row> rows = {
        {R"(<condition name="HasIntent" intent="Ollie" mask="always"/>)", {}, Intent("Ollie", 0.0f), true},
        {R"(<condition name="HasIntent" intent="Ollie" greater="0" mask="always"/>)", {}, Intent("Ollie", 0.0f), false},
        {R"(<condition name="HasIntent" intent="Ollie" mask="always"/>)", {}, none, false},
        {R"(<condition name="HasIntent" intent="Turn" less="0" abs="true" mask="always"/>)", {}, Intent("Turn", -0.5f), false},
        {R"(<condition name="HasIntent" intent="Turn" less="0" mask="always"/>)", {}, Intent("Turn", -0.5f), true},
        // the filtered set is another set
        {R"(<condition name="HasIntent" intent="Lean" mask="always"/>)", {}, Intent("Lean", 1.0f, true), false},
        {R"(<condition name="HasFilteredMotionGraphIntent" intent="Lean" mask="always"/>)", {}, Intent("Lean", 1.0f, true), true},
        {R"(<condition name="HasFilteredMotionGraphIntent" intent="Lean" greaterEqual="2" mask="always"/>)", {},
         Intent("Lean", 1.0f, true), false},
        {R"(<condition name="HasTweak" greaterEqual="0.5" mask="always"/>)", {},
         [](HarnessSkater& s) { Intent("TweakY", -0.6f, true)(s); }, true},
        {R"(<condition name="HasTweak" greaterEqual="0.5" mask="always"/>)", {}, both(0.3f, 0.3f), false},
        {R"(<condition name="HasTweak" greaterEqual="0.5" mask="always"/>)", {}, both(0.3f, 0.4f), true},
        {R"(<condition name="HasTweak" lessEqual="1" mask="always"/>)", {}, none, false},
        {R"(<condition name="HasTweak" mask="always"/>)", {}, both(0.0f, 0.0f), true},
        {R"(<condition name="HasAnimAttribute" attribute="Lean" mask="always"/>)", {}, none, true},
        {R"(<condition name="HasAnimAttribute" attribute="Lean" greater="0.6" mask="always"/>)", {}, none, false},
        {R"(<condition name="HasAnimAttribute" attribute="Dir" greater="100" mask="always"/>)", {}, none, true},
        {R"(<condition name="HasAnimAttribute" attribute="push_contact" equal="-3" mask="always"/>)", {}, none, true},
        {R"(<condition name="HasAnimAttribute" attribute="Nowhere" mask="always"/>)", {}, none, false},
        {R"(<condition name="IsProSkater" skater="mika" mask="always"/>)", {}, none, false},
        {R"(<condition name="EnableAnimTrickWipeOuts" mask="always"/>)", {}, none, false},
    };
    // The tree's attributes are there from the second step.
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.physics, r.setup, "RIDE", 2), r.holds ? "Yes" : "No") << r.condition;
}

TEST_F(MotionGraphConditions, AnimationTiming) {
    auto tagged = [this](HarnessSkater& s) { mTag = std::make_unique<TagInfo>(&s); };
    const std::vector<Row> rows = {
        // RIDE loops in 1 s: at the second step 59/60 s are left
        {R"(<condition name="WillExpire" InTime="0.5" mask="always"/>)", {}, {}, false},
        {R"(<condition name="WillExpire" InTime="0.99" mask="always"/>)", {}, {}, true},
        {R"(<condition name="WillExpire" InTime="0.1" InTimeTag="Short" mask="always"/>)", {}, tagged, true},
        {R"(<condition name="WillExpire" InTime="0.1" InTimeTag="Other" mask="always"/>)", {}, tagged, false},
        // a tag that does not fit is no tag
        {R"(<condition name="WillExpire" InTime="0.1" InTimeTag="Short_but_then_far_longer_than_the_tag_buffer_is" mask="always"/>)",
         {}, tagged, false},
        {R"(<condition name="InTimeWindow" StartTime="0" WindowFrameLength="0.1" mask="always"/>)", {}, {}, true},
        {R"(<condition name="InTimeWindow" StartTime="0.1" WindowFrameLength="0.5" mask="always"/>)", {}, {}, false},
        // both ends of the window are in it: 1/60 s in
        {R"(<condition name="InTimeWindow" StartTime="0.016666668" WindowFrameLength="0" mask="always"/>)", {}, {}, true},
        {R"(<condition name="InTimeWindow" StartTime="0" WindowFrameLength="0.016666668" mask="always"/>)", {}, {}, true},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.physics, r.setup, "RIDE", 2), r.holds ? "Yes" : "No") << r.condition;

    // Blending for 10 s from one clip to another.
    auto blending = [](HarnessSkater& s) {
        s.GetAnim()->PlayAnim(Util::FastString<36>("RIDE"), 1.0f, 0.0f);
        s.GetAnim()->TransitionBlendAnim(Util::FastString<36>("LEFTPUSH"), 10.0f, 1.0f, 0.0f, false, Zadivo::OVER);
    };
    EXPECT_EQ(Choose(R"(<condition name="WillExpire" InTime="5" mask="always"/>)", {}, blending, "", 2), "No");
    EXPECT_EQ(Choose(R"(<condition name="WillExpire" InTime="5" waitForTransitions="false" mask="always"/>)", {}, blending, "", 2), "Yes");
    EXPECT_EQ(Choose(R"(<condition name="InTimeWindow" StartTime="0" WindowFrameLength="1" mask="always"/>)", {}, blending, "", 2), "No");

    // Around a loop the answer holds whatever "InTime" says; so at the end of a clip that plays once.
    const std::vector<std::string> loop = Leaves(R"(<condition name="WillExpire" InTime="0" mask="always"/>)", {}, {}, "RIDE", 70);
    EXPECT_EQ(loop[30], "No");
    EXPECT_NE(std::find(loop.begin() + 55, loop.end(), "Yes"), loop.end());
    EXPECT_EQ(Choose(R"(<condition name="WillExpire" InTime="0" mask="always"/>)", {}, {}, "ONCE", 40), "Yes");
}

TEST_F(MotionGraphConditions, PushSlideAndTrickState) {
    auto push = [](float outFactor, bool carryOn) {
        return [=](HarnessSkater& s) {
            s.GetSkaterMotionGraph()->GetPushStateWrite().mOutFactor = outFactor;
            s.GetSkaterMotionGraph()->GetPushStateWrite().mContinuePush = carryOn;
        };
    };
    auto slide = [](bool rightCan, bool leftCan, bool rightLeave, bool leftLeave, bool fromFakie, bool fakieNow) {
        return [=](HarnessSkater& s) {
            Vyk::Skater::SlidingState& st = s.GetSkaterMotionGraph()->GetSlidingStateWrite();
            st.mRightSlideState.mCanStartSlide = rightCan, st.mLeftSlideState.mCanStartSlide = leftCan;
            st.mRightSlideState.mShouldLeaveSlide = rightLeave, st.mLeftSlideState.mShouldLeaveSlide = leftLeave;
            st.mFromFakie = fromFakie;
            s.GetAnim()->SetIsRidingFakie(fakieNow);
        };
    };
    auto mirrored = [](HarnessSkater& s) { s.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH); };
    auto footBack = [](PhysOut& o) { o.mSkeleton->mSkeletonFootRightPos = {0, 0, -0.6f}, o.mSkeleton->mSkeletonFootLeftPos = {0, 0, -0.6f}; };
    const std::vector<Row> rows = {
        // 1/60 s into a 1 s push
        {R"(<condition name="BreakOutOfPush" mask="always"/>)", {}, push(0.01f, false), true},
        {R"(<condition name="BreakOutOfPush" mask="always"/>)", {}, push(0.01f, true), false},
        {R"(<condition name="BreakOutOfPush" mask="always"/>)", {}, push(0.5f, false), false},
        {R"(<condition name="MongoPushFootToFar" mask="always"/>)", footBack, {}, true},
        {R"(<condition name="MongoPushFootToFar" mask="always"/>)", {}, {}, false},
        {R"(<condition name="MongoPushFootToFar" mask="always"/>)", footBack, mirrored, false},
        {R"(<condition name="AllowedToTrick" mask="always"/>)", {}, {}, true},
        {R"(<condition name="AllowedToTrick" mask="always"/>)", {}, [](HarnessSkater& s) { s.GetSkaterMotionGraph()->SetAllowTrick(false); }, false},
        {R"(<condition name="TimeSinceKickturn" greater="1" mask="always"/>)", {},
         [](HarnessSkater& s) { s.GetSkaterMotionGraph()->UpdateTimeSinceKickturn(2.0f); }, true},
        {R"(<condition name="TimeSinceKickturn" mask="always"/>)", {},
         [](HarnessSkater& s) { s.GetSkaterMotionGraph()->UpdateTimeSinceKickturn(2.0f); }, false},
        {R"(<condition name="CanEnterSlide" mask="always"/>)", {}, slide(true, false, false, false, false, false), true},
        // riding fakie the right slide is the left side's
        {R"(<condition name="CanEnterSlide" mask="always"/>)", {}, slide(true, false, false, false, false, true), false},
        {R"(<condition name="CanEnterSlide" right="false" mask="always"/>)", {}, slide(true, false, false, false, false, true), true},
        // the stance changed in the slide: leaving follows the slide's own stance
        {R"(<condition name="ShouldLeaveSlide" mask="always"/>)", {}, slide(false, false, true, false, false, true), true},
        {R"(<condition name="ShouldLeaveSlide" mask="always"/>)", {}, slide(false, false, true, false, true, false), false},
        {R"(<condition name="ShouldLeaveSlide" right="false" mask="always"/>)", {}, slide(false, false, true, false, true, false), true},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.physics, r.setup, "RIDE", 2), r.holds ? "Yes" : "No") << r.condition;
    // The left toe pushes on a mirrored skater.
    EXPECT_EQ(Choose(R"(<condition name="MongoPushFootToFar" mask="always"/>)", footBack, mirrored, "LEFTPUSH", 2), "Yes");
}

TEST_F(MotionGraphConditions, PhysicsValues) {
    auto mirrored = [](HarnessSkater& s) { s.GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH); };
    // velocity along x, nose along z: cross y = -1 ... with the nose along -z, +1
    auto turnedLeft = [](PhysOut& o) { o.mSkateboardMotion->mDeckVelocity = {1, 0, 0}, o.mSkateboardReckoning->mDeckNoseDir = {0, 0, -1}; };
    auto turnedRight = [](PhysOut& o) { o.mSkateboardMotion->mDeckVelocity = {1, 0, 0}, o.mSkateboardReckoning->mDeckNoseDir = {0, 0, 1}; };
    auto air = [](bool valid, float t) {
        return [=](PhysOut& o) { o.mAir->mIsTrajValid = valid, o.mAir->mTrajCollisionTime = t; };
    };
    auto bump = [](float x, float y) { return [=](PhysOut& o) { o.mAnimation->mDeckGroundAcceleration = {x, y, 0}; }; };
    auto stance = [](bool regular, bool riddingSwitch) {
        return [=](PhysOut& o) { o.mAnimation->mIsRegularStance = regular, o.mAnimation->mIsRidingSwitch = riddingSwitch; };
    };
    const std::vector<Row> rows = {
        {R"(<condition name="FacingForwards" mask="always"/>)", turnedLeft, {}, false},
        {R"(<condition name="FacingForwards" mask="always"/>)", turnedLeft, mirrored, true},
        {R"(<condition name="FacingForwards" mask="always"/>)", turnedRight, {}, true},
        {R"(<condition name="FacingForwards" mask="always"/>)", turnedRight, mirrored, false},
        {R"(<condition name="SlideAngle" greater="0.99" mask="always"/>)",
         [](PhysOut& o) { o.mSkateboardMotion->mDeckVelocity = {0, 0, 5}, o.mSkateboardReckoning->mDeckNoseDir = {0, 0, 2}; }, {}, true},
        {R"(<condition name="SlideAngle" less="0.01" abs="true" mask="always"/>)", turnedLeft, {}, true},
        // a board at rest has no direction: sideways, never NaN
        {R"(<condition name="SlideAngle" equal="0" mask="always"/>)", [](PhysOut& o) { o.mSkateboardMotion->mDeckVelocity = {0, 0, 0}; }, {}, true},
        {R"(<condition name="TimeToLand" less="0.5" mask="always"/>)", air(false, 0.1f), {}, false},
        {R"(<condition name="TimeToLand" greater="-1" mask="always"/>)", air(false, 0.1f), {}, false},
        {R"(<condition name="TimeToLand" less="0.5" mask="always"/>)", air(true, 0.1f), {}, true},
        {R"(<condition name="OBTimeToLand" less="0.5" mask="always"/>)", [](PhysOut& o) { o.mOffBoard->mTimeToLand = 0.2f; }, {}, true},
        {R"(<condition name="WipeoutTimeToLand" less="0.5" mask="always"/>)", {}, {}, false},
        {R"(<condition name="WipeoutTimeToLand" less="0.5" mask="always"/>)",
         [](PhysOut& o) { o.mAnimation->mWipeoutEstimatedTimeToLand = 0.3f; }, {}, true},
        {R"(<condition name="IsRidingGoofy" mask="always"/>)", stance(true, true), {}, true},
        {R"(<condition name="IsRidingGoofy" mask="always"/>)", stance(false, false), {}, true},
        {R"(<condition name="IsRidingGoofy" mask="always"/>)", stance(true, false), {}, false},
        {R"(<condition name="IsGrabbingObject" mask="always"/>)", [](PhysOut& o) { o.mOffBoard->mIsGrabbingObject = true; }, {}, true},
        {R"(<condition name="OkToDoTrickOnStairs" mask="always"/>)", {}, {}, true},
        {R"(<condition name="OkToDoTrickOnStairs" mask="always"/>)",
         [](PhysOut& o) { o.mAnimation->mShouldDisallowTricksDueToStairs = true; }, {}, false},
        {R"(<condition name="IsDoneWipingOut" mask="always"/>)", [](PhysOut& o) { o.mSkeleton->mIsWipeoutOver = true; }, {}, true},
        {R"(<condition name="IsBodyFlipping" mask="always"/>)", [](PhysOut& o) { o.mAir->mIsFlipping = true; }, {}, true},
        // x weighs twice: 0.6 along x is a bump, 0.9 across is not
        {R"(<condition name="IsBumped" mask="always"/>)", bump(0.6f, 0.0f), {}, true},
        {R"(<condition name="IsBumped" mask="always"/>)", bump(0.0f, 0.9f), {}, false},
        {R"(<condition name="IsBumped" mask="always"/>)", bump(0.4f, 0.7f), {}, true},
        {R"(<condition name="HasLandingType" mask="always"/>)", {}, {}, true},
        {R"(<condition name="HasLandingType" landingType="spin" mask="always"/>)",
         [](PhysOut& o) { o.mAnimation->mSketchynessAnimResult = Vyk::Physics::SKETCHY_ANIM_SPIN; }, {}, true},
        {R"(<condition name="HasLandingType" landingType="Spin" mask="always"/>)",
         [](PhysOut& o) { o.mAnimation->mSketchynessAnimResult = Vyk::Physics::SKETCHY_ANIM_SPIN; }, {}, false},
        {R"(<condition name="HasLandingType" landingType="sketchy" mask="always"/>)",
         [](PhysOut& o) { o.mAnimation->mSketchynessAnimResult = Vyk::Physics::SKETCHY_ANIM_SKETCHY; }, {}, true},
    };
    for (const Row& r : rows) EXPECT_EQ(Choose(r.condition, r.physics, r.setup), r.holds ? "Yes" : "No") << r.condition;
}

TEST_F(MotionGraphConditions, FalseWithoutTheirInterfaces) {
    struct Missing {
        const char* condition;
        uint32_t parts;
        Prepare setup;
    };
    const uint32_t noAg = kAllParts & ~kActionGraphPart;
    const std::vector<Missing> rows = {
        {R"(<condition name="AllowedToTrick" mask="always"/>)", noAg & ~kSkaterMotionGraphPart, {}},
        {R"(<condition name="IsRidingGoofy" mask="always"/>)", noAg & ~kPhysicsPart, {}},
        {R"(<condition name="OkToDoTrickOnStairs" mask="always"/>)", noAg & ~kPhysicsPart, {}},
        {R"(<condition name="HasLandingType" mask="always"/>)", noAg & ~kPhysicsPart, {}},
        {R"(<condition name="WillExpire" InTime="5" mask="always"/>)", noAg & ~kAnimationPart, {}},
        {R"(<condition name="HasTweak" mask="always"/>)", noAg & ~kSkaterMotionGraphPart, {}},
    };
    for (const Missing& r : rows) EXPECT_EQ(Choose(r.condition, {}, r.setup, "RIDE", 2, r.parts), "No") << r.condition;
}

}  // namespace
