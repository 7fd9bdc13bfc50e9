#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScoringFixture.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickPattern.h"
#include "vykscore/TrickScoringSettings.h"

namespace {

using namespace Vyk::Score;

class TrickPatternTest : public scoring_test::TrickFixtureTest {
protected:
    static TrickPatternItem Exact(const char* name) {
        TrickPatternItem item;
        item.mMatchType = eTrickPatterMatchTypeExactTrick;
        item.mValue.mTrickIndex = TrickScoringSettings(name).GetTrickIndexAsInt();
        return item;
    }
    static TrickPatternItem OfType(ETrickType type) {
        TrickPatternItem item;
        item.mMatchType = eTrickPatterMatchTypeTrickType;
        item.mValue.mTrickType = type;
        return item;
    }
    static TrickPattern Pattern(std::vector<TrickPatternItem> items, int32_t length = -1) {
        TrickPattern p;
        p.mLength = length < 0 ? int32_t(items.size()) : length;
        for (size_t i = 0; i < items.size() && i < 4; ++i) p.mItems[i] = items[i];
        return p;
    }
    // Feeds tricks by name (their table type and database index); the answers, one per trick.
    static std::vector<bool> Feed(TrickPatternMatcher& m, const std::vector<std::string>& tricks, bool substitute = false) {
        std::vector<bool> answers;
        for (const std::string& name : tricks) {
            const TrickScoringSettings t(name.c_str());
            answers.push_back(m.AddTrick(t.GetTrickType(), t.GetTrickIndexAsInt(), substitute));
        }
        return answers;
    }
};

TEST_F(TrickPatternTest, PatternsCompleteOnTricksInOrder) {
    struct Case {
        const char* what;
        TrickPattern pattern;
        std::vector<std::string> tricks;
        std::vector<bool> answers;
    };
    const TrickPattern kickflipGrind = Pattern({Exact("kickflip"), OfType(eTrickTypeGrind)});
    const Case cases[] = {
        {"kickflip then a 50-50", kickflipGrind, {"kickflip", "bs_50_50"}, {false, true}},
        {"a heelflip between breaks it", kickflipGrind, {"kickflip", "heelflip", "bs_50_50"}, {false, false, false}},
        {"a grab between passes through", kickflipGrind, {"kickflip", "mutegrab", "bs_50_50"}, {false, false, true}},
        {"the grind first does nothing", kickflipGrind, {"bs_50_50", "kickflip", "fs_5_o"}, {false, false, true}},
        {"completed, it matches again", kickflipGrind, {"kickflip", "bs_50_50", "fs_5_o"}, {false, true, true}},
        {"length 1 completes at once", Pattern({OfType(eTrickTypeGrind)}), {"kickflip", "bs_50_50"}, {false, true}},
        {"length 0 never completes", Pattern({Exact("kickflip")}, 0), {"kickflip", "kickflip"}, {false, false}},
        {"a grab item takes grabs", Pattern({OfType(eTrickTypeGrab), Exact("ollie")}), {"mutegrab", "ollie"}, {false, true}},
        {"one trick advances one item", Pattern({Exact("kickflip"), Exact("kickflip")}), {"kickflip", "kickflip"}, {false, true}},
        {"a length past 4 reads as 4",
         Pattern({Exact("kickflip"), Exact("ollie"), Exact("nollie"), OfType(eTrickTypeGrind)}, 9),
         {"kickflip", "ollie", "nollie", "fs_5_o"}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        TrickPatternMatcher m;
        m.ActivatePattern(c.pattern);
        EXPECT_EQ(Feed(m, c.tricks), c.answers) << c.what;
    }
}

TEST_F(TrickPatternTest, OutOfRangeInputNeverMatches) {
    TrickPattern negative = Pattern({Exact("kickflip")});
    negative.mLength = -5;
    TrickPatternMatcher m;
    m.ActivatePattern(negative);
    EXPECT_EQ(Feed(m, {"kickflip"}), std::vector<bool>{false});

    TrickPatternItem unknown;
    unknown.mMatchType = static_cast<ETrickPatterMatchType>(7);
    unknown.mValue.mTrickIndex = TrickScoringSettings("kickflip").GetTrickIndexAsInt();
    m.ActivatePattern(Pattern({unknown}));
    EXPECT_EQ(Feed(m, {"kickflip"}), std::vector<bool>{false});
    EXPECT_EQ(unknown.GetTrickTypeRegardlessOfMatchType(), eTrickTypeNone);

    TrickPatternItem missing = Exact("kickflip");
    missing.mValue.mTrickIndex = 99;
    EXPECT_EQ(missing.GetTrickTypeRegardlessOfMatchType(), eTrickTypeNone);
    EXPECT_EQ(Exact("kickflip").GetTrickTypeRegardlessOfMatchType(), eTrickTypeFlip);
}

TEST_F(TrickPatternTest, DeactivatingKeepsThePatternAndActivatingClearsProgress) {
    TrickPatternMatcher m;
    EXPECT_EQ(Feed(m, {"kickflip"}), std::vector<bool>{false});  // a new matcher is inactive
    const TrickPattern p = Pattern({Exact("kickflip"), OfType(eTrickTypeGrind)});
    m.ActivatePattern(p);
    Feed(m, {"kickflip"});
    EXPECT_TRUE(m.mMatches[0]);
    m.Deactivate();
    EXPECT_EQ(Feed(m, {"bs_50_50"}), std::vector<bool>{false});
    EXPECT_TRUE(m.mMatches[0]);
    EXPECT_EQ(m.mPattern.mLength, 2);
    m.ActivatePattern(m.mPattern);
    EXPECT_FALSE(m.mMatches[0]);
    EXPECT_EQ(Feed(m, {"bs_50_50"}), std::vector<bool>{false});
    Feed(m, {"kickflip"});
    m.Reset();
    EXPECT_EQ(Feed(m, {"bs_50_50"}), std::vector<bool>{false});
}

TEST_F(TrickPatternTest, SubstitutionNeedsOneGroupAndRoughlyOneType) {
    EXPECT_TRUE(DoTrickTypesRoughlyMatch(eTrickTypeAir, eTrickTypeFlip));
    EXPECT_TRUE(DoTrickTypesRoughlyMatch(eTrickTypeFlip, eTrickTypeAir));
    EXPECT_TRUE(DoTrickTypesRoughlyMatch(eTrickTypeGrind, eTrickTypeGrind));
    EXPECT_FALSE(DoTrickTypesRoughlyMatch(eTrickTypeFlip, eTrickTypeGrab));
    EXPECT_FALSE(DoTrickTypesRoughlyMatch(eTrickTypeAir, eTrickTypeFingerFlip));

    const auto index = [](const char* name) { return TrickScoringSettings(name).GetTrickIndexAsInt(); };
    EXPECT_TRUE(CanSubstituteTricks(index("kickflip"), index("heelflip")));  // flips of group 1
    EXPECT_TRUE(CanSubstituteTricks(index("kickflip"), index("ollie")));     // air and flip, group 1
    EXPECT_FALSE(CanSubstituteTricks(index("kickflip"), index("nollie")));   // group 2
    EXPECT_TRUE(CanSubstituteTricks(index("bs_50_50"), index("fs_5_o")));
    EXPECT_FALSE(CanSubstituteTricks(index("kickflip"), -1));

    TrickPatternMatcher m;
    m.ActivatePattern(Pattern({Exact("kickflip")}));
    EXPECT_EQ(Feed(m, {"heelflip"}, false), std::vector<bool>{false});
    EXPECT_EQ(Feed(m, {"heelflip"}, true), std::vector<bool>{true});
    EXPECT_EQ(Feed(m, {"nollie"}, true), std::vector<bool>{false});
    EXPECT_FALSE(OfType(eTrickTypeFlip).CanSubstituteTrick(index("kickflip")));
}

TEST_F(TrickPatternTest, GroupAnswersPerSlotByScorable) {
    TrickPatternMatcherGroup group;
    group.mTrickPatternMatchers[0].ActivatePattern(Pattern({Exact("kickflip"), OfType(eTrickTypeGrind)}));
    group.mTrickPatternMatchers[2].ActivatePattern(Pattern({OfType(eTrickTypeGrind)}));
    EXPECT_FALSE(group.AddScorable(eScorableID_kickflip, false).DidMatch[0]);
    const TrickPatternMatcherGroupMatchResults r = group.AddScorable(eScorableID_fs_5_o, false);
    EXPECT_TRUE(r.DidMatch[0]);
    EXPECT_FALSE(r.DidMatch[1]);
    EXPECT_TRUE(r.DidMatch[2]);
    group.ResetAll();
    EXPECT_FALSE(group.AddScorable(eScorableID_fs_5_o, false).DidMatch[0]);
    // A scorable with no trick of its name still counts by type.
    EXPECT_TRUE(group.AddScorable(eScorableID_slidetail, false).DidMatch[2]);
    EXPECT_FALSE(group.AddScorable(eScorableID_INVALID, false).DidMatch[2]);
    TrickPatternMatcherGroupMatchResults cleared;
    EXPECT_FALSE(cleared.DidMatch[0] || cleared.DidMatch[1] || cleared.DidMatch[2]);
}

}  // namespace
