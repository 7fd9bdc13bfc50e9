// Class summaries: the semantic tests, grouping around seeds, group summaries, merging.

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "motionkit/motion.h"
#include "motionkit/summarize.h"
#include "motionkit/tests/LmcSupport.h"

namespace {

using namespace RuRode;

// A motion set whose motions the test owns, with the summary inputs of one class.
class Summaries : public kittest::LmcTest {
protected:
    void SetUp() override {
        kittest::LmcTest::SetUp();
        owner = kitNew<lm::motionSet>();
    }
    void TearDown() override {
        Clear();
        kitDelete(owner);
        kittest::LmcTest::TearDown();
    }
    void Clear() {
        for (lm::motion* m : set().items) kitDelete(m);
        set().items.clear();
        summary().motionRecords.clear();
        summary().classGestIndices.items.clear();
    }
    // Adds a motion described by magnitude, length, orientation and impulse; named when `name`.
    void Add(float magnitude, float length, int32_t orient, int32_t impulse, const char* name = nullptr) {
        set().push_back(kitNew<lm::motion>(name, int16_t(0)));
        summary().motionRecords.push_back(lmGroupSummary{magnitude, 0.0f, length, 0.0f, orient, impulse, 0});
        summary().classGestIndices.items.push_back(int32_t(set().size() - 1));
    }
    // All distances `far` but the listed pairs.
    void Distances(float far, std::vector<std::tuple<int, int, float>> near) {
        size_t n = set().size();
        summary().distances.assign(n, consoleList<float>(n, far));
        for (auto [u, v, d] : near) {
            summary().distances[size_t(u)][size_t(v)] = d;
            summary().distances[size_t(v)][size_t(u)] = d;
        }
    }
    lm::summarize& summary() { return set().gsRawSummary; }
    std::vector<std::vector<int32_t>> Groups() {
        std::vector<std::vector<int32_t>> out;
        for (const auto& g : summary().groupMembership.gl.items) out.emplace_back(g.items.begin(), g.items.end());
        return out;
    }
    lm::motionSet& set() { return *owner; }
    lm::motionSet* owner = nullptr;
};

TEST(SummaryTests, SemanticDifferencesAreRatiosOneWay) {
    struct Case {
        float a, b;
        bool different;
    } cases[] = {{15.0f, 10.0f, false}, {6.8f, 10.0f, false}, {15.01f, 10.0f, true},
                 {6.6f, 10.0f, true},   {10.0f, 15.0f, true}, {10.0f, 10.0f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(lm::summarize::semanticDiffMagnitude(c.a, c.b), c.different) << c.a << " " << c.b;
        EXPECT_EQ(lm::summarize::semanticDiffTime(c.a, c.b), c.different) << c.a << " " << c.b;
    }
    EXPECT_TRUE(lm::summarize::semanticDiffOrient(3, 4));
    EXPECT_FALSE(lm::summarize::semanticDiffImpulse(12, 12));
}

TEST_F(Summaries, OneMotionIsOneGroup) {
    Add(5.0f, 20.0f, 5, 13, "only");
    Distances(1.0f, {});
    consoleList<uint8_t> assigned(1, 0);
    float different = -1.0f, same = -1.0f;
    summary().walkScoress(assigned, different, same);
    EXPECT_EQ(different, 0.0f);
    EXPECT_EQ(same, 0.0f);
    ASSERT_TRUE(summary().createSummary());
    EXPECT_EQ(Groups(), (std::vector<std::vector<int32_t>>{{0}}));
    ASSERT_EQ(summary().lgs.items.size(), 1u);
    const lm::groupSummary& g = summary().lgs.items[0];
    EXPECT_EQ(g.maxGMag, 5.0f);
    EXPECT_EQ(g.minGMag, 5.0f);
    EXPECT_EQ(g.maxGLen, 20.0f);
    EXPECT_EQ(g.minGLen, 20.0f);
    EXPECT_EQ(g.initOrient, 5);
    EXPECT_EQ(g.initImpulse, 13);
    EXPECT_EQ(g.numMembers, 1);
    EXPECT_EQ(summary().non0Orient.items, (consoleList<int32_t>{1}));
    EXPECT_EQ(summary().non0Motions.items, (consoleList<int32_t>{1}));
    ASSERT_EQ(set()[0]->getGroupIDs().size(), 1u);
    EXPECT_EQ(set()[0]->getGroupIDs()[0].first, owner);
    EXPECT_EQ(set()[0]->getGroupIDs()[0].second, 0);
}

TEST_F(Summaries, SameKindsOfMotionAllJoinWhenNothingDiffers) {
    // Every pair the same kind: Dav 0 is below 1.05 Sav, so the first group takes them all.
    Add(10.0f, 10.0f, -1, -1, "b");
    Add(10.0f, 10.0f, -1, -1, "a");
    Add(10.0f, 10.0f, -1, -1, "c");
    Distances(5.0f, {{0, 1, 0.5f}});
    ASSERT_TRUE(summary().createSummary());
    EXPECT_EQ(Groups(), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
}

TEST_F(Summaries, MotionsGroupAroundTheClosestPair) {
    // Four of one kind and a far one of another: the different pairs make Dav large, so seeds
    // decide. 0 and 1 are closest; 2 is near the seed; 3 is farther than Sav.
    Add(10.0f, 10.0f, -1, -1, "b");
    Add(10.0f, 10.0f, -1, -1, "a");
    Add(10.0f, 10.0f, -1, -1, "c");
    Add(10.0f, 10.0f, -1, -1, "d");
    Add(30.0f, 10.0f, -1, -1, "e");
    Distances(5.0f, {{0, 1, 0.5f}, {1, 2, 1.0f}, {0, 4, 50.0f}, {1, 4, 50.0f}, {2, 4, 50.0f}, {3, 4, 50.0f}});
    consoleList<uint8_t> assigned(5, 0);
    float different = -1.0f, same = -1.0f;
    summary().walkScoress(assigned, different, same);
    EXPECT_EQ(different, 50.0f);
    EXPECT_FLOAT_EQ(same, (0.5f + 5.0f + 5.0f + 1.0f + 5.0f + 5.0f) / 6.0f);
    consolePersistList<int32_t> group;
    summary().chooseNextGroup(different, same, assigned, group);
    // The pair (0, 1): "a" sorts first, so 1 is the seed; 0 and 2 are within Sav of it.
    EXPECT_EQ(group.items, (consoleList<int32_t>{1, 0, 2}));
    EXPECT_EQ(assigned, (consoleList<uint8_t>{1, 1, 1, 0, 0}));

    ASSERT_TRUE(summary().createSummary());
    // The rest has no pair of one kind: one more group. The ranges differ, so no merge.
    EXPECT_EQ(Groups(), (std::vector<std::vector<int32_t>>{{1, 0, 2}, {3, 4}}));
    EXPECT_EQ(summary().lgs.items[1].maxGMag, 30.0f);
    EXPECT_EQ(summary().lgs.items[1].numMembers, 2);
    EXPECT_EQ(set()[4]->getGroupIDs()[0].second, 1);
    // Building again updates each motion's entry for the set instead of adding one.
    ASSERT_TRUE(summary().createSummary());
    EXPECT_EQ(set()[4]->getGroupIDs().size(), 1u);
}

TEST_F(Summaries, EqualPairsTakeTheAlphabeticallyFirstSeed) {
    Add(10.0f, 10.0f, -1, -1, "mongo");
    Add(10.0f, 10.0f, -1, -1, "nollie");
    Add(10.0f, 10.0f, -1, -1, "grab");
    Add(10.0f, 10.0f, -1, -1, "heel");
    Add(30.0f, 10.0f, -1, -1, "other");
    Distances(9.0f, {{0, 1, 1.0f}, {2, 3, 1.0f}, {0, 4, 50.0f}, {1, 4, 50.0f}, {2, 4, 50.0f}, {3, 4, 50.0f}});
    consoleList<uint8_t> assigned(5, 0);
    float different, same;
    summary().walkScoress(assigned, different, same);
    consolePersistList<int32_t> group;
    summary().chooseNextGroup(different, same, assigned, group);
    EXPECT_EQ(group.items, (consoleList<int32_t>{2, 3}));  // "grab" before "mongo"

    // A seed without a name keeps the best name: the later equal pair still needs to sort first.
    Clear();
    Add(10.0f, 10.0f, -1, -1);
    Add(10.0f, 10.0f, -1, -1);
    Add(10.0f, 10.0f, -1, -1, "ZZ");
    Add(10.0f, 10.0f, -1, -1, "ZY");
    Add(30.0f, 10.0f, -1, -1);
    Distances(9.0f, {{0, 1, 1.0f}, {2, 3, 1.0f}, {0, 4, 50.0f}, {1, 4, 50.0f}, {2, 4, 50.0f}, {3, 4, 50.0f}});
    assigned.assign(5, 0);
    summary().walkScoress(assigned, different, same);
    group.items.clear();
    summary().chooseNextGroup(different, same, assigned, group);
    EXPECT_EQ(group.items, (consoleList<int32_t>{3, 2}));  // "ZY" does not sort after the 30 Z
}

TEST_F(Summaries, DifferentMotionsWithoutASeedFormOneGroup) {
    // Dav well above Sav, but no pair of the same kind is close enough: everything joins.
    Add(10.0f, 10.0f, -1, -1);
    Add(30.0f, 10.0f, -1, -1);
    Add(10.0f, 40.0f, -1, -1);
    Distances(4.0f, {});
    ASSERT_TRUE(summary().createSummary());
    EXPECT_EQ(Groups(), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    EXPECT_EQ(summary().lgs.items[0].minGMag, 10.0f);
    EXPECT_EQ(summary().lgs.items[0].maxGMag, 30.0f);
    EXPECT_EQ(summary().lgs.items[0].maxGLen, 40.0f);
}

TEST_F(Summaries, TypesOfAGroupWithoutImpulsesStayUndetermined) {
    Add(10.0f, 10.0f, 1, -1);
    Add(10.0f, 10.0f, 1, 11);
    Distances(1.0f, {});
    ASSERT_TRUE(summary().createSummary());
    ASSERT_EQ(summary().lgs.items.size(), 1u);
    EXPECT_EQ(summary().lgs.items[0].initOrient, -1);
    EXPECT_EQ(summary().lgs.items[0].initImpulse, -1);
    EXPECT_EQ(summary().non0Orient.items[0], 2);
    EXPECT_EQ(summary().non0Motions.items[0], 0);
}

TEST_F(Summaries, OrientationAndImpulseVotes) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> members;  // orientation, impulse
        int32_t orient, impulse;
    } cases[] = {
        {{{4 * 1 + 2, 13}, {4 * 1 + 2, 13}, {-1, 12}}, 6, 13},  // p 1, s 2
        {{{8 + 3, 14}, {8 + 3, 14}, {0, 12}}, 11, 14},          // Tb beats |Ta|, Te beats the rest
        {{{-1, 12}, {-1, 12}, {-1, 12}, {0, -1}}, -1, 12},      // undetermined wins
        {{{1, 12}, {2, 13}, {0, 14}}, 0, 14},                   // counts 1, 1, 1: 14
        {{{12, 12}, {0, 12}}, 0, 12},                           // an orientation outside is not tallied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orient);
        Clear();
        for (auto [orient, impulse] : c.members) Add(10.0f, 10.0f, orient, impulse);
        Distances(1.0f, {});
        sunk.clear();
        ASSERT_TRUE(summary().createSummary());
        ASSERT_EQ(summary().lgs.items.size(), 1u);
        EXPECT_EQ(summary().lgs.items[0].initOrient, c.orient);
        EXPECT_EQ(summary().lgs.items[0].initImpulse, c.impulse);
        if (c.members[0].first == 12) { EXPECT_EQ(sunk, "Woa.  Ori failed"); }
    }
}

TEST_F(Summaries, ContainedGroupsMerge) {
    auto group = [](float minMag, float maxMag) {
        lm::groupSummary g;
        g.minGMag = minMag;
        g.maxGMag = maxMag;
        g.minGLen = 5.0f;
        g.maxGLen = 6.0f;
        g.initOrient = 3;
        g.initImpulse = 12;
        return g;
    };
    struct Case {
        float laterMin, laterMax;
        bool merge;
    } cases[] = {{11.0f, 19.0f, true}, {12.0f, 21.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laterMax);
        lm::summarize s;
        s.lgs.items = {group(10.0f, 20.0f), group(c.laterMin, c.laterMax)};
        s.non0Orient.items = {1, 2};
        s.non0Motions.items = {3, 4};
        consolePersistList<int32_t> earlier, later;
        earlier.items = {0, 1};
        later.items = {2};
        s.groupMembership.gl.items = {earlier, later};
        s.semanticSqueeze();
        if (c.merge) {
            ASSERT_EQ(s.lgs.items.size(), 1u);
            EXPECT_EQ(s.lgs.items[0].minGMag, 10.0f);
            EXPECT_EQ(s.lgs.items[0].maxGMag, 20.0f);
            EXPECT_EQ(s.non0Orient.items, (consoleList<int32_t>{3}));
            EXPECT_EQ(s.non0Motions.items, (consoleList<int32_t>{7}));
            ASSERT_EQ(s.groupMembership.gl.items.size(), 1u);
            EXPECT_EQ(s.groupMembership.gl.items[0].items, (consoleList<int32_t>{2, 0, 1}));
        } else {
            EXPECT_EQ(s.lgs.items.size(), 2u);
            EXPECT_EQ(s.groupMembership.gl.items.size(), 2u);
        }
    }
}

TEST_F(Summaries, InputsThatDoNotCoverTheClassAreRefused) {
    Add(10.0f, 10.0f, -1, -1);
    Add(10.0f, 10.0f, -1, -1);
    Distances(1.0f, {});
    summary().distances[1].pop_back();
    EXPECT_FALSE(summary().createSummary());
    Distances(1.0f, {});
    summary().classGestIndices.items.push_back(7);
    EXPECT_FALSE(summary().createSummary());
    EXPECT_TRUE(summary().groupMembership.gl.items.empty());
}

}  // namespace
