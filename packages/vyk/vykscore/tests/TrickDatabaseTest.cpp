#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ScoringFixture.h"
#include "tools/scoring/TrickTable.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"

namespace {

using namespace Vyk::Score;

class TrickDatabaseTest : public scoring_test::TrickFixtureTest {
protected:
    // The index the database gives a fixture trick.
    int32_t IndexOf(const char* name) const { return mDatabase->FindTrickIndexFromKey(Attrib::StringToKey(name)); }
};

TEST_F(TrickDatabaseTest, TricksAreNumberedInLeafOrder) {
    ASSERT_TRUE(mDatabase->IsConstructed());
    ASSERT_EQ(mDatabase->GetNumTricksInAttribulator(), 10u);
    std::vector<uint64_t> keys;
    for (const auto& row : corvalo::tools::scoring::FixtureTricks()) keys.push_back(Attrib::StringToKey(row.mName.c_str()));
    std::sort(keys.begin(), keys.end());  // the attribute system lists leaves by ascending key
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(mDatabase->GetTrickKey(i), keys[i]);
        EXPECT_EQ(mDatabase->FindTrickIndexFromKey(keys[i]), int32_t(i));
        ids.push_back(TrickScoringSettings(i).GetScorableID());
    }
    EXPECT_FALSE(std::is_sorted(ids.begin(), ids.end())) << "the fixture's leaf order should differ from id order";
    EXPECT_EQ(mDatabase->GetTrickKey(10), 0u);
    EXPECT_EQ(mDatabase->FindTrickIndexFromKey(Attrib::StringToKey("bunnyhop")), -1);
    EXPECT_EQ(mDatabase->FindTrickIndexFromKey(0), -1);
}

TEST_F(TrickDatabaseTest, TypeSetsHoldTheirTricks) {
    struct Member {
        const char* name;
        EScorableID id;
        uint32_t group;
    };
    struct Set {
        ETrickType type;
        std::vector<Member> members;
    };
    const Set sets[] = {
        {eTrickTypeFlip, {{"kickflip", eScorableID_kickflip, 1}, {"heelflip", eScorableID_heelflip, 1}}},
        {eTrickTypeAir, {{"ollie", eScorableID_ollie, 1}, {"nollie", eScorableID_nollie, 2}}},
        {eTrickTypeGrind, {{"bs_50_50", eScorableID_bs_50_50, 3}, {"fs_5_o", eScorableID_fs_5_o, 3}}},
        {eTrickTypeGrab, {{"mutegrab", eScorableID_mutegrab, 4}}},  // fsgrab's type 20 puts it in none
        {eTrickTypeManual, {{"nosemanual", eScorableID_nosemanual, 5}}},
        {eTrickTypeHandplant, {{"fs_invert", eScorableID_INVALID, 6}}},  // its id 300 reads as none
        {eTrickTypeSlide, {}},
    };
    size_t total = 0;
    for (const Set& set : sets) {
        const TrickDatabase::TrickInfoVector& got = mDatabase->GetTrickTypeSet(set.type);
        ASSERT_EQ(got.size(), set.members.size()) << "type " << set.type;
        for (const Member& m : set.members) {
            const auto it = std::find_if(got.begin(), got.end(),
                                         [&](const TrickDatabase::TrickInfo& t) { return int32_t(t.mTrickIndex) == IndexOf(m.name); });
            ASSERT_NE(it, got.end()) << m.name;
            EXPECT_EQ(it->mScorableID, m.id) << m.name;
            EXPECT_EQ(it->mSubstituteTrickGroup, m.group) << m.name;
        }
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.mTrickIndex < b.mTrickIndex; }));
        total += got.size();
    }
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(mDatabase->GetNumTricksWithBadType(), 1u);
    EXPECT_TRUE(mDatabase->GetTrickTypeSet(static_cast<ETrickType>(14)).empty());
    EXPECT_TRUE(mDatabase->GetTrickTypeSet(static_cast<ETrickType>(-1)).empty());
}

TEST_F(TrickDatabaseTest, LookupsByNameAndIndexAgree) {
    const TrickScoringSettings kickflip("kickflip");
    ASSERT_TRUE(kickflip.IsValid());
    EXPECT_EQ(kickflip.GetTrickIndexAsInt(), IndexOf("kickflip"));
    EXPECT_EQ(kickflip.GetScorableID(), eScorableID_kickflip);
    EXPECT_EQ(kickflip.GetFakieVariantID(), eScorableID_n_kickflip);
    EXPECT_EQ(kickflip.GetTrickType(), eTrickTypeFlip);
    EXPECT_STREQ(kickflip.GetTrickName(), "kickflip");
    EXPECT_EQ(kickflip.mBaseScore, 300);
    EXPECT_EQ(kickflip.mDifficulty, eTrickDifficultyBasic);
    EXPECT_EQ(kickflip.mSubstituteTrickGroup, 1u);
    EXPECT_FLOAT_EQ(kickflip.mMinTrickTime, 0.1f);
    EXPECT_EQ(kickflip.mTrickGesture, 2);
    EXPECT_EQ(kickflip.mTrickBookSortingIndex, 1u);
    EXPECT_EQ(kickflip.mTrickAttribKey, Attrib::StringToKey("kickflip"));
    EXPECT_STREQ(kickflip.mTrickNameHal, "TRICK_NAME_kickflip");
    EXPECT_STREQ(kickflip.mTrickDescriptionHal, "TRICK_DESC_kickflip");
    EXPECT_EQ(kickflip.mTrickTutorialType, eTrickTypeNone);  // absent: the default data

    const TrickScoringSettings mixed("KickFLIP"), byIndex(uint32_t(IndexOf("kickflip")));
    for (const TrickScoringSettings* other : {&mixed, &byIndex}) {
        EXPECT_TRUE(other->IsValid());
        EXPECT_EQ(other->GetTrickIndexAsInt(), kickflip.GetTrickIndexAsInt());
        EXPECT_EQ(other->mTrickAttribKey, kickflip.mTrickAttribKey);
        EXPECT_EQ(other->mBaseScore, kickflip.mBaseScore);
        EXPECT_STREQ(other->mTrickNameHal, kickflip.mTrickNameHal);
    }
    EXPECT_EQ(TrickScoringSettings("nollie").mTrickTutorialType, eTrickTypeAir);
    const TrickScoringSettings invert("fs_invert");
    EXPECT_TRUE(invert.IsValid());
    EXPECT_EQ(invert.GetScorableID(), eScorableID_INVALID);
    EXPECT_STREQ(invert.GetTrickName(), "INVALID");
}

TEST_F(TrickDatabaseTest, UnknownTricksGiveInvalidRecords) {
    for (const TrickScoringSettings& s : {TrickScoringSettings("bunnyhop"), TrickScoringSettings("no such trick"),
                                          TrickScoringSettings(static_cast<const char*>(nullptr)), TrickScoringSettings(10u),
                                          TrickScoringSettings(0xFFFFFFFFu)}) {
        EXPECT_FALSE(s.IsValid());
        EXPECT_EQ(s.GetTrickIndexAsInt(), -1);
        EXPECT_EQ(s.GetScorableID(), eScorableID_INVALID);
        EXPECT_EQ(s.GetFakieVariantID(), eScorableID_INVALID);
    }
    mDatabase.reset();  // no database: every lookup fails
    EXPECT_EQ(TrickScoringSettings::sTrickDatabase, nullptr);
    EXPECT_FALSE(TrickScoringSettings("kickflip").IsValid());
    EXPECT_FALSE(TrickScoringSettings(0u).IsValid());
    TrickDatabase unbuilt;  // made but not built: no tricks
    EXPECT_FALSE(TrickScoringSettings("kickflip").IsValid());
}

TEST_F(TrickDatabaseTest, CopyingAnInvalidRecordClearsOnlyTheFlag) {
    TrickScoringSettings target("kickflip");
    target.mSwitchVariantID = eScorableID_heelflip;
    const TrickScoringSettings invalid("bunnyhop");
    target.Set(invalid);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.mScorableID, eScorableID_kickflip);
    EXPECT_EQ(target.mBaseScore, 300);
    EXPECT_EQ(target.mTrickAttribKey, Attrib::StringToKey("kickflip"));

    TrickScoringSettings copy;
    copy.mSwitchVariantID = eScorableID_ollie;
    copy.Set(TrickScoringSettings("fs_5_o"));
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetScorableID(), eScorableID_fs_5_o);
    EXPECT_EQ(copy.mBaseScore, 400);
    EXPECT_EQ(copy.mSwitchVariantID, eScorableID_ollie);  // never copied
}

TEST(TrickTableTest, EmptyRecordHasItsDefaults) {
    const TrickScoringSettings empty;
    EXPECT_EQ(empty.mTrickNameHal, nullptr);
    EXPECT_EQ(empty.mScorableID, eScorableID_INVALID);
    EXPECT_EQ(empty.mDifficulty, eTrickDifficultyNone);
    EXPECT_EQ(empty.mTrickBookSortingIndex, 1u);
    EXPECT_FALSE(empty.IsValid());
}

TEST(TrickTableTest, TableRowsAreChecked) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"kickflip 300 Flip Basic 0.1 1 n_kickflip 2\n", true},
        {"# only a comment\n\n", true},
        {"kickflop 300 Flip Basic 0.1 1 - 2\n", false},          // not a scorable
        {"kickflip 300 Flap Basic 0.1 1 - 2\n", false},          // no such type
        {"kickflip 300 Flip Easy 0.1 1 - 2\n", false},           // no such difficulty
        {"kickflip 300 Flip Basic 0.1 1 n_kickflop 2\n", false}, // no such variant
        {"kickflip 300 Flip Basic 0.1 1 -\n", false},            // a column short
        {"kickflip 3x0 Flip Basic 0.1 1 - 2\n", false},          // not a number
        {"kickflip 300 Flip Basic 0.1 1 - 2\nkickflip 300 Flip Basic 0.1 1 - 2\n", false},  // twice
    };
    for (const Case& c : cases) {
        std::vector<corvalo::tools::scoring::TrickRow> rows;
        std::string error;
        EXPECT_EQ(corvalo::tools::scoring::ParseTrickTable(c.text, rows, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find("line "), std::string::npos) << error;
        }
    }
}

TEST(TrickTableTest, TheDemoTableListsEveryTrickOnce) {
    std::vector<corvalo::tools::vault::SourceCollection> sources;
    std::string error;
    ASSERT_TRUE(corvalo::tools::scoring::LoadTrickTables(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/db/scoring", sources, error)) << error;
    std::vector<bool> listed(eScorableID_NUM, false);
    for (const auto& s : sources) {
        EXPECT_EQ(s.mClass, "scoring_trick");
        const EScorableID id = AnimNameToScorableID(Util::FastString<36>(s.mName.c_str()));
        ASSERT_TRUE(IsScorableIDATrick(id)) << s.mName;
        listed[id] = true;
        for (const auto& v : s.mValues) {
            if (v.mField == "TrickType") {
                EXPECT_EQ(v.mItems.at(0), std::to_string(GetTrickType(id))) << s.mName;
            } else if (v.mField == "ScorableID") {
                EXPECT_EQ(v.mItems.at(0), std::to_string(id)) << s.mName;
            } else if (v.mField == "BaseScore") {
                EXPECT_EQ(std::stoi(v.mItems.at(0)) % 100, 0) << s.mName;
            }
        }
    }
    EXPECT_EQ(sources.size(), 247u);
    for (int id = 0; id < eScorableID_NUM; ++id)
        EXPECT_EQ(listed[id], IsScorableIDATrick(EScorableID(id))) << GetScorableIDString(EScorableID(id));
}

}  // namespace
