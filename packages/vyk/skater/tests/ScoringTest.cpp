// The scoring, flag and debug behaviours on a harness skater: the trick data each step hands to the
// physics, the four flags, and what the printers put on the debug overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "physdata/AnimOutPhysIn.h"
#include "scaffold/AppStubs.h"
#include "skater/ScoringBehaviours.h"
#include "skater/tests/AttributeMapFixture.h"
#include "skater/tests/LocomotionFixture.h"

namespace {

using namespace skater_test;
using Vyk::Physics::AnimOutTrickData;
using Vyk::Skater::SkaterMotionGraph;
using Name36 = Util::FastString<36>;

// The trick bits as the physics reads them, one word, flag i at bit 31 - i.
uint32_t Bits(const AnimOutTrickData& d) {
    uint32_t word;
    std::memcpy(&word, &d.mAnimTrickBits, 4);
    return word;
}
constexpr uint32_t Flag(int i) { return 1u << (31 - i); }
constexpr uint32_t kGrabbing = Flag(6), kTrick = Flag(7), kLanding = Flag(10), kSwitching = Flag(11);

std::string Text(const Name36& n) {
    char s[37] = {};
    n.ToUpperString(s);
    return s;
}

class Scoring : public LocomotionTest {
protected:
    void SetUp() override {
        LocomotionTest::SetUp();
        Vyk::Debug::DebugOverlay::SetRecording(true);
    }
    void TearDown() override {
        Vyk::Debug::DebugOverlay::SetRecording(false);
        LocomotionTest::TearDown();
    }
    // A skater in state "S" with `behaviours`, leaving for "Out" on the intent "Leave".
    std::unique_ptr<HarnessSkater> Graph(const std::string& behaviours, const std::string& out = "") {
        const std::string file = "scoring/graph" + std::to_string(sGraph++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours +
                             R"(<transition target="Out"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
                             R"(</state><state name="Out" interruptable="false">)" + out + "</state></state>");
        return std::make_unique<HarnessSkater>(cache, "", file, &Clips().playback, kAllParts & ~kActionGraphPart);
    }
    // One step, then the trick data handed on as the skater's physics update takes it.
    AnimOutTrickData StepAndHandOn(HarnessSkater& s) {
        Step(s);
        s.GetSkaterMotionGraph()->GetPhysUpdateData(1.0f / 60.0f, mRecord);
        return mRecord.mTrickData;
    }
    static Vyk::Intents& Filtered(HarnessSkater& s) { return s.GetSkaterMotionGraph()->GetFilteredMotionGraphIntents(); }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int i = 0; i < Vyk::Debug::DebugOverlay::GetRecordedCount(); ++i)
            lines.emplace_back(Vyk::Debug::DebugOverlay::GetRecorded(i)->mText);
        return lines;
    }

    Vyk::Physics::AnimOutPhysIn mRecord{2};
    static inline int sGraph = 0;
};

TEST_F(Scoring, GrabVariantsFromTheTweak) {
    struct Row {
        const char* what;
        const char* variants;
        std::vector<std::pair<const char*, float>> tweak;  // filtered intents
        const char* name;
        float x, y;
    };
    constexpr const char* kXY = R"( intentX="TX" intentY="TY")";
    constexpr const char* kAngle = R"( angle="TA" magnitude="TM")";
    const std::string leftRight = std::string(R"(left="GrabL" right="GrabR")") + kXY;
    const std::string four = std::string(R"(up="GrabU" left="GrabL" down="GrabD" right="GrabR")") + kXY;
    const std::string fourAngle = std::string(R"(up="GrabU" left="GrabL" down="GrabD" right="GrabR")") + kAngle;
    const std::string fourAngleInverted = fourAngle + R"( invertY="true")";
    const std::string fourInverted = four + R"( invertY="true")";
    const std::vector<Row> rows = {
        // with only left and right, left is 89..271 and right 269..91: straight up is in both
        {"only left and right, straight up: left, tested first", leftRight.c_str(), {{"TX", 0.0f}, {"TY", 1.0f}}, "GrabL", 0.0f, 1.0f},
        {"only left and right, at 45 degrees: right", leftRight.c_str(), {{"TX", 0.7071f}, {"TY", 0.7071f}}, "GrabR", 0.7071f, 0.7071f},
        {"only left and right, straight down: left", leftRight.c_str(), {{"TX", 0.0f}, {"TY", -1.0f}}, "GrabL", 0.0f, -1.0f},
        {"a magnitude of exactly 0.5: plain", four.c_str(), {{"TX", 0.0f}, {"TY", 0.5f}}, "Grab", 0.0f, 0.5f},
        {"just past 0.5", four.c_str(), {{"TX", 0.0f}, {"TY", 0.51f}}, "GrabU", 0.0f, 0.51f},
        {"right", four.c_str(), {{"TX", 1.0f}, {"TY", 0.0f}}, "GrabR", 1.0f, 0.0f},
        {"left", four.c_str(), {{"TX", -1.0f}, {"TY", 0.0f}}, "GrabL", -1.0f, 0.0f},
        {"down", four.c_str(), {{"TX", 0.0f}, {"TY", -1.0f}}, "GrabD", 0.0f, -1.0f},
        {"at 45 degrees with all four: up, tested first", four.c_str(), {{"TX", 0.7071f}, {"TY", 0.7071f}}, "GrabU", 0.7071f, 0.7071f},
        {"absent intents count 0", four.c_str(), {}, "Grab", 0.0f, 0.0f},
        {"only up: its window reaches 181 degrees", R"(up="GrabU" intentX="TX" intentY="TY")", {{"TX", -1.0f}, {"TY", 0.05f}}, "GrabU", -1.0f, 0.05f},
        {"only up: not below 359 degrees", R"(up="GrabU" intentX="TX" intentY="TY")", {{"TX", 1.0f}, {"TY", -0.05f}}, "Grab", 1.0f, -0.05f},
        {"no variant: the tweak is not read", R"(intentX="TX" intentY="TY")", {{"TX", 1.0f}, {"TY", 0.0f}}, "Grab", 0.0f, 0.0f},
        // the angle form: x = m sin a, y = m cos a
        {"angle 0, magnitude 1: up", fourAngle.c_str(), {{"TA", 0.0f}, {"TM", 1.0f}}, "GrabU", 0.0f, 1.0f},
        {"angle 0, magnitude 0.5: plain", fourAngle.c_str(), {{"TA", 0.0f}, {"TM", 0.5f}}, "Grab", 0.0f, 0.5f},
        {"angle pi/2: right", fourAngle.c_str(), {{"TA", 1.5707964f}, {"TM", 1.0f}}, "GrabR", 1.0f, 0.0f},
        {"invertY, angle 0: down", fourAngleInverted.c_str(), {{"TA", 0.0f}, {"TM", 1.0f}}, "GrabD", 0.0f, -1.0f},
        {"invertY is of the angle form only", fourInverted.c_str(), {{"TX", 0.0f}, {"TY", 1.0f}}, "GrabU", 0.0f, 1.0f},
    };
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="ScoringGrabs" grabName="Grab" )") + r.variants + "/>");
        for (const auto& [name, value] : r.tweak) Filtered(*s)[Vyk::Intents::Name(name)] = value;
        const AnimOutTrickData d = StepAndHandOn(*s);
        EXPECT_EQ(Text(d.mName), Text(Name36(r.name))) << r.what;
        EXPECT_EQ(d.mName2, d.mName) << r.what;
        EXPECT_NEAR(d.mTweakX, r.x, 1e-6f) << r.what;
        EXPECT_NEAR(d.mTweakY, r.y, 1e-6f) << r.what;
        EXPECT_EQ(Bits(d), kGrabbing) << r.what;
    }
}

TEST_F(Scoring, AugmentationFollowsTheMirror) {
    struct Row {
        const char* what;
        const char* attributes;
        bool mirrored;
        uint32_t bits;
    };
    const Row rows[] = {
        {"Landing, mirror Switching, not mirrored", R"(augment="Landing" mirrorAugment="Switching")", false, kLanding},
        {"Landing, mirror Switching, mirrored", R"(augment="Landing" mirrorAugment="Switching")", true, kSwitching},
        {"no mirrorAugment, not mirrored", R"(augment="Landing")", false, kLanding},
        {"no mirrorAugment, mirrored", R"(augment="Landing")", true, kLanding},
        {"names compare exactly", R"(augment="landing")", false, 0},
        {"outside the ten: nothing", R"(augment="Grinding")", false, 0},
        {"no augment: nothing", "", false, 0},
        {"an unknown mirror reports nothing mirrored", R"(augment="Landing" mirrorAugment="Nope")", true, 0},
        {"the reverts have a bit and no name", R"(augment="BSRevert")", false, Flag(3)},
    };
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name="SetScoreAugmentation" )") + r.attributes + "/>");
        if (r.mirrored) s->GetAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
        ASSERT_EQ(s->GetAnim()->GetIsMirrored(), r.mirrored);
        const AnimOutTrickData d = StepAndHandOn(*s);
        EXPECT_EQ(Bits(d), r.bits) << r.what;
        if (r.bits == 0 || r.bits == Flag(3)) EXPECT_EQ(d.mName, AnimOutTrickData::kInvalidTrick) << r.what;
        else EXPECT_NE(d.mName, AnimOutTrickData::kInvalidTrick) << r.what;
    }
}

TEST_F(Scoring, TrickNamesBothFieldsAndTheGestureWhileItsStateRuns) {
    auto s = Graph(R"(<behaviour name="ScoringTrick" trick="kickflip"/>)");
    for (int i = 0; i < 3; ++i) {
        const AnimOutTrickData d = StepAndHandOn(*s);
        EXPECT_EQ(d.mName, Name36("kickflip"));
        EXPECT_EQ(d.mName2, Name36("kickflip"));
        EXPECT_EQ(d.mTrickGesture, Name36("kickflip"));
        EXPECT_EQ(Bits(d), kTrick);
    }
    Mg(*s)[Vyk::Intents::Name("Leave")] = 1.0f;
    const AnimOutTrickData after = StepAndHandOn(*s);
    EXPECT_EQ(after.mName, AnimOutTrickData::kInvalidTrick);
    EXPECT_EQ(Bits(after), 0u);
    // Without its name nothing is reported.
    auto bare = Graph(R"(<behaviour name="ScoringTrick"/><behaviour name="ScoringGrabs" left="L"/>)");
    EXPECT_EQ(Bits(StepAndHandOn(*bare)), 0u);
}

TEST_F(Scoring, FlagsFollowTheirStates) {
    struct Row {
        const char* behaviour;
        bool (SkaterMotionGraph::*flag)() const;
    };
    const Row rows[] = {{"IsDoingTrick", &SkaterMotionGraph::IsDoingTrick},
                        {"IsLanding", &SkaterMotionGraph::IsLanding},
                        {"IsManualing", &SkaterMotionGraph::IsManualing},
                        {"IsAnticipating", &SkaterMotionGraph::IsAnticipating}};
    for (const Row& r : rows) {
        auto s = Graph(std::string(R"(<behaviour name=")") + r.behaviour + R"("/>)");
        SkaterMotionGraph& smg = *s->GetSkaterMotionGraph();
        EXPECT_FALSE((smg.*r.flag)()) << r.behaviour;
        Step(*s);
        EXPECT_TRUE((smg.*r.flag)()) << r.behaviour;
        Mg(*s)[Vyk::Intents::Name("Leave")] = 1.0f;
        Step(*s);
        EXPECT_FALSE((smg.*r.flag)()) << r.behaviour;
    }
}

// A state and its descendant with one flag: the descendant's End clears it under the running parent.
TEST_F(Scoring, OverlappingFlagStatesClearAtTheFirstEnd) {
    WriteGraph("scoring/nested.xml",
               R"(<state name="Top"><state name="Outer"><behaviour name="IsLanding"/>)"
               R"(<state name="Inner"><behaviour name="IsLanding"/>)"
               R"(<transition target="Rest"><expression><condition name="HasIntent" intent="Leave"/></expression></transition>)"
               R"(</state><state name="Rest"/></state></state>)");
    HarnessSkater s(cache, "", "scoring/nested.xml", &Clips().playback, kAllParts & ~kActionGraphPart);
    Step(s);
    EXPECT_TRUE(s.GetSkaterMotionGraph()->IsLanding());
    Mg(s)[Vyk::Intents::Name("Leave")] = 1.0f;
    Step(s);
    EXPECT_NE(s.Observe().find("MG Rest |"), std::string::npos) << s.Observe();
    EXPECT_FALSE(s.GetSkaterMotionGraph()->IsLanding());
}

TEST_F(Scoring, PrintersWriteTheOverlay) {
    auto s = Graph(R"(<behaviour name="PlayAnimation" anim="RIDE"/>)"
                   R"(<behaviour name="PrintFilteredIntent" intent="lean" x="10" y="20"/>)"
                   R"(<behaviour name="PrintFilteredIntent" intent="Absent"/>)"
                   R"(<behaviour name="PrintAnimAttribute" attribute="Lean"/>)"
                   R"(<behaviour name="PrintAnimAttribute" attribute="Dir"/>)"
                   R"(<behaviour name="PrintTimeInState" when="Update"/><behaviour name="PrintTimeInState"/>)"
                   R"(<behaviour name="PrintText2D" text="hello" x="30" y="40" numFrames="90"/>)"
                   R"(<behaviour name="PrintHeightOfCom"/><behaviour name="PrintOverlay"/><behaviour name="PrintFacingDirection"/>)",
                   R"(<behaviour name="PrintTimeInState"/>)");
    Filtered(*s)[Vyk::Intents::Name("Lean")] = 0.25f;
    Step(*s);  // the tree's attributes are there from the next step on
    using Vyk::Debug::DebugOverlay;
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[ hello ]");
    const DebugOverlay::tRecordedText* text = DebugOverlay::GetRecorded(0);
    EXPECT_EQ(text->mKind, DebugOverlay::kText2DPersistent);
    EXPECT_EQ(text->mFrames, 90);
    EXPECT_EQ(text->mX, 30);
    EXPECT_EQ(text->mY, 40);
    EXPECT_TRUE(text->mFlag);
    EXPECT_EQ(text->mColour.x, 0.5f);
    EXPECT_EQ(text->mColour.z, 0.0f);
    EXPECT_EQ(lines[1], "FilteredIntent: LEAN - 0.250000");
    const DebugOverlay::tRecordedText* intent = DebugOverlay::GetRecorded(1);
    EXPECT_EQ(intent->mX, 10);
    EXPECT_EQ(intent->mY, 20);
    EXPECT_TRUE(intent->mFlag);
    EXPECT_EQ(intent->mColour.y, 1.0f);
    EXPECT_EQ(lines[2].rfind("TimeInState: Top.S - ", 0), 0u) << lines[2];

    DebugOverlay::ClearRecorded();
    Step(*s);
    lines = Lines();
    ASSERT_EQ(lines.size(), 3u);  // the text only on Begin; the vector attribute never
    EXPECT_EQ(lines[0], "FilteredIntent: LEAN - 0.250000");
    EXPECT_EQ(lines[1], "Attribute: LEAN - 0.500000");
    EXPECT_EQ(DebugOverlay::GetRecorded(1)->mX, 200);  // the default position
    EXPECT_FALSE(DebugOverlay::GetRecorded(1)->mFlag);
    EXPECT_EQ(lines[2].rfind("TimeInState: Top.S - ", 0), 0u) << lines[2];
    EXPECT_EQ(DebugOverlay::GetRecorded(2)->mX, 500);

    // "end" by default: once, as the state is left ("Out" prints only when it ends).
    DebugOverlay::ClearRecorded();
    Mg(*s)[Vyk::Intents::Name("Leave")] = 1.0f;
    Step(*s);
    lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("TimeInState: Top.S - ", 0), 0u) << lines[0];
    DebugOverlay::ClearRecorded();
    Step(*s);
    EXPECT_EQ(Lines().size(), 0u) << s->Observe() << ": " << (Lines().empty() ? "" : Lines()[0]);
}

using Map = AttributeMapFixture;

TEST(ScoringPrinters, LongTextsAreCut) {
    using namespace Vyk::Behaviours;
    const std::string longName(40, 'a');
    const PrintFilteredIntent intent(nullptr, Map(Map::Values{{"intent", longName}}));
    EXPECT_EQ(std::string(intent.GetShownName()), std::string(30, 'A'));
    const PrintAnimAttribute attribute(nullptr, Map(Map::Values{{"attribute", "short_one"}}));
    EXPECT_EQ(std::string(attribute.GetShownName()), "SHORT_ONE");
    const PrintText2D text(nullptr, Map(Map::Values{{"text", std::string(2000, 'x')}}));
    EXPECT_EQ(std::string(text.GetText()), std::string(1023, 'x'));
    const PrintText2D none(nullptr, Map(Map::Values{}));
    EXPECT_EQ(std::string(none.GetText()), "");
    EXPECT_EQ(none.GetNumFrames(), 0u);
}

TEST(ScoringPrinters, PositionsAndFramesSaturate) {
    using namespace Vyk::Behaviours;
    struct Row {
        const char* value;
        uint32_t unsignedValue;
        int32_t intValue;
    };
    const Row rows[] = {
        {"12.9", 12, 12},
        {"nan", 0, 0},
        {"-3", 0, 0},
        {"-inf", 0, 0},
        {"1e12", std::numeric_limits<uint32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"inf", std::numeric_limits<uint32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"3000000000", 3000000000u, std::numeric_limits<int32_t>::max()},
    };
    for (const Row& r : rows) {
        const PrintText2D text(nullptr, Map(Map::Values{{"x", r.value}, {"y", r.value}, {"numFrames", r.value}}));
        EXPECT_EQ(text.GetX(), r.unsignedValue) << r.value;
        EXPECT_EQ(text.GetY(), r.unsignedValue) << r.value;
        EXPECT_EQ(text.GetNumFrames(), r.unsignedValue) << r.value;
        EXPECT_EQ(SaturatingInt(std::strtof(r.value, nullptr)), r.intValue) << r.value;
    }
}

}  // namespace
