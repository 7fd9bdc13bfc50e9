#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "physdata/GrindRecords.h"
#include "physout/GrindNameTable.h"

namespace {

using namespace Vyk::Physics;

// The named grind per chromosome, one row per (approach, location, twist, tilt, orientation) in
// index order, columns 5050, boardslide, tipslide, 5-0, backslash.
const char* const kRows[32] = {
    "FS_50_50 FS_LIP FS_NOSEBLUNT FS_OVERCROOK FS_NOSEBLUNT",   "FS_50_50 FS_BOARD FS_NOSESLIDE FS_CROOK BS_NOSEBLUNT",
    "FS_50_50 FS_LIP FS_NOSEBLUNT FS_OVERWILLY FS_NOSEBLUNT",   "FS_50_50 FS_BOARD FS_NOSESLIDE FS_WILLY BS_NOSEBLUNT",
    "FS_50_50 FS_LIP FS_NOSEBLUNT FS_NOSEGRIND FS_NOSEBLUNT",   "FS_50_50 FS_BOARD FS_NOSESLIDE FS_NOSEGRIND BS_NOSEBLUNT",
    "FS_50_50 FS_LIP FS_NOSEBLUNT FS_OVERWILLY FS_NOSEBLUNT",   "FS_50_50 FS_BOARD FS_NOSESLIDE FS_WILLY BS_NOSEBLUNT",
    "FS_50_50 FS_LIP FS_TAILSLIDE FS_5_O BS_BLUNT",             "FS_50_50 FS_BOARD FS_BLUNT FS_SALAD FS_BLUNT",
    "FS_50_50 FS_LIP FS_TAILSLIDE FS_SMITH BS_BLUNT",           "FS_50_50 FS_BOARD FS_BLUNT FS_FEEBLE FS_BLUNT",
    "FS_50_50 FS_LIP FS_TAILSLIDE FS_5_O BS_BLUNT",             "FS_50_50 FS_BOARD FS_BLUNT FS_5_O FS_BLUNT",
    "FS_50_50 FS_LIP FS_TAILSLIDE FS_SMITH BS_BLUNT",           "FS_50_50 FS_BOARD FS_BLUNT FS_FEEBLE FS_BLUNT",
    "BS_50_50 BS_BOARD BS_NOSESLIDE BS_CROOK FS_NOSEBLUNT",     "BS_50_50 BS_LIP BS_NOSEBLUNT BS_OVERCROOK BS_NOSEBLUNT",
    "BS_50_50 BS_BOARD BS_NOSESLIDE BS_WILLY FS_NOSEBLUNT",     "BS_50_50 BS_LIP BS_NOSEBLUNT BS_OVERWILLY BS_NOSEBLUNT",
    "BS_50_50 BS_BOARD BS_NOSESLIDE BS_NOSEGRIND FS_NOSEBLUNT", "BS_50_50 BS_LIP BS_NOSEBLUNT BS_NOSEGRIND BS_NOSEBLUNT",
    "BS_50_50 BS_BOARD BS_NOSESLIDE BS_WILLY FS_NOSEBLUNT",     "BS_50_50 BS_LIP BS_NOSEBLUNT BS_OVERWILLY BS_NOSEBLUNT",
    "BS_50_50 BS_BOARD BS_BLUNT BS_SALAD BS_BLUNT",             "BS_50_50 BS_LIP BS_TAILSLIDE BS_5_O FS_BLUNT",
    "BS_50_50 BS_BOARD BS_BLUNT BS_FEEBLE BS_BLUNT",            "BS_50_50 BS_LIP BS_TAILSLIDE BS_SMITH FS_BLUNT",
    "BS_50_50 BS_BOARD BS_BLUNT BS_5_O BS_BLUNT",               "BS_50_50 BS_LIP BS_TAILSLIDE BS_5_O FS_BLUNT",
    "BS_50_50 BS_BOARD BS_BLUNT BS_FEEBLE BS_BLUNT",            "BS_50_50 BS_LIP BS_TAILSLIDE BS_SMITH FS_BLUNT",
};

struct tGrind {
    eSkatingGrindType mType;
    const char* mText;
    int mScorableID;
};

// Display text and scorable id of each named grind (the usual text where two exist).
const std::map<std::string, tGrind> kGrinds = {
    {"FS_LIP", {FS_LIP, "FS Lipslide", 28}},           {"BS_LIP", {BS_LIP, "BS Lipslide", 12}},
    {"FS_BOARD", {FS_BOARD, "FS Boardslide", 25}},     {"BS_BOARD", {BS_BOARD, "BS Boardslide", 9}},
    {"FS_50_50", {FS_50_50, "FS 50-50", 23}},          {"BS_50_50", {BS_50_50, "BS 50-50", 7}},
    {"FS_NOSESLIDE", {FS_NOSESLIDE, "FS Noseslide", 31}}, {"BS_NOSESLIDE", {BS_NOSESLIDE, "BS Noseslide", 15}},
    {"FS_TAILSLIDE", {FS_TAILSLIDE, "FS Tailslide", 36}}, {"BS_TAILSLIDE", {BS_TAILSLIDE, "BS Tailslide", 20}},
    {"FS_NOSEGRIND", {FS_NOSEGRIND, "FS Nosegrind", 30}}, {"BS_NOSEGRIND", {BS_NOSEGRIND, "BS Nosegrind", 14}},
    {"FS_5_O", {FS_5_O, "FS 5-0", 22}},                {"BS_5_O", {BS_5_O, "BS 5-0", 6}},
    {"FS_SALAD", {FS_SALAD, "FS Salad", 34}},          {"BS_SALAD", {BS_SALAD, "BS Salad", 18}},
    {"FS_SMITH", {FS_SMITH, "FS Smith", 35}},          {"BS_SMITH", {BS_SMITH, "BS Smith", 19}},
    {"FS_FEEBLE", {FS_FEEBLE, "FS Feeble", 27}},       {"BS_FEEBLE", {BS_FEEBLE, "BS Feeble", 11}},
    {"FS_WILLY", {FS_WILLY, "FS Willy", 37}},          {"BS_WILLY", {BS_WILLY, "BS Willy", 21}},
    {"FS_OVERWILLY", {FS_OVERWILLY, "FS Over Willy", 33}}, {"BS_OVERWILLY", {BS_OVERWILLY, "BS Over Willy", 17}},
    {"FS_NOSEBLUNT", {FS_NOSEBLUNT, "FS Noseblunt", 29}}, {"BS_NOSEBLUNT", {BS_NOSEBLUNT, "BS Noseblunt", 13}},
    {"FS_BLUNT", {FS_BLUNT, "FS Bluntslide", 24}},     {"BS_BLUNT", {BS_BLUNT, "BS Bluntslide", 8}},
    {"FS_CROOK", {FS_CROOK, "FS Crooked", 26}},        {"BS_CROOK", {BS_CROOK, "BS Crooked", 10}},
    {"FS_OVERCROOK", {FS_OVERCROOK, "FS Overcrooks", 32}}, {"BS_OVERCROOK", {BS_OVERCROOK, "BS Overcrooks", 16}},
};

GrindChromosome Chromosome(int approach, int location, int twist, int tilt, int orientation, int type) {
    GrindChromosome c;
    c.mGrindApproach = eGrindApproach(approach);
    c.mGrindLocation = eGrindLocation(location);
    c.mGrindTwist = eGrindTwist(twist);
    c.mGrindTilt = eGrindTilt(tilt);
    c.mGrindOrientation = eGrindOrientation(orientation);
    c.mGrindType = eGrindType(type);
    return c;
}

TEST(GrindNameTableTest, EveryEntryGivesItsGrindTokenTextAndScorable) {
    int checked = 0;
    for (int row = 0; row < 32; ++row) {
        std::istringstream tokens(kRows[row]);
        const int a = row >> 4, l = (row >> 3) & 1, tw = (row >> 2) & 1, ti = (row >> 1) & 1, o = row & 1;
        for (int g = 0; g < GRIND_TYPE_NUM; ++g) {
            std::string token;
            tokens >> token;
            const tGrind& grind = kGrinds.at(token);
            std::string text = grind.mText;
            if (token == "FS_NOSEBLUNT" && a == 1 && g == GRIND_TYPE_BACKSLASH && o == 0 && !(tw == 0 && ti == 0))
                text = "FS_Noseblunt";
            if (token == "BS_OVERWILLY" && tw == 0) text = "BS Overwilly";

            const int index = a * 80 + l * 40 + tw * 20 + ti * 10 + o * 5 + g;
            SCOPED_TRACE("row " + std::to_string(row) + " type " + std::to_string(g) + " " + token);
            ASSERT_EQ(GrindTableIndex(Chromosome(a, l, tw, ti, o, g)), index);
            const GrindChromosomeFunction& entry = grindChromosomeFunctionArray.mEntries[a][l][tw][ti][o][g];
            EXPECT_EQ(entry.mSkatingGrindType, grind.mType);
            EXPECT_STREQ(entry.mSkatingGrindName, token.c_str());
            EXPECT_STREQ(entry.mGrindName, text.c_str());
            EXPECT_EQ(int(entry.mScorableID), grind.mScorableID);
            EXPECT_EQ(SkatingGrindTypes[size_t(index)], grind.mType);
            EXPECT_TRUE(SkatingGrindNames[size_t(index)] == SkatingGrindName(token.c_str()));
            EXPECT_STREQ(GrindNameTable[size_t(index)], text.c_str());
            EXPECT_EQ(int(ScorableIDNames[size_t(index)]), grind.mScorableID);
            ++checked;
        }
    }
    EXPECT_EQ(checked, kNumGrindNameEntries);
}

TEST(GrindNameTableTest, NamedExamples) {
    const struct {
        GrindChromosome mChromosome;
        eSkatingGrindType mType;
        int mScorable;
    } cases[] = {
        {Chromosome(0, 1, 1, 0, 0, GRIND_TYPE_5_O), FS_5_O, 22},
        {Chromosome(0, 1, 0, 0, 1, GRIND_TYPE_5_O), FS_SALAD, 34},
        {Chromosome(1, 0, 0, 0, 0, GRIND_TYPE_BACKSLASH), FS_NOSEBLUNT, 29},
    };
    for (const auto& c : cases) {
        const int i = GrindTableIndex(c.mChromosome);
        ASSERT_GE(i, 0);
        EXPECT_EQ(SkatingGrindTypes[size_t(i)], c.mType);
        EXPECT_EQ(int(ScorableIDNames[size_t(i)]), c.mScorable);
    }
    for (int i = 0; i < kNumGrindNameEntries; ++i)
        if (SkatingGrindTypes[size_t(i)] == FS_TAILSLIDE) { EXPECT_EQ(int(ScorableIDNames[size_t(i)]), 36); }
}

TEST(GrindNameTableTest, AChromosomeOutsideTheTableHasNoIndex) {
    EXPECT_EQ(GrindTableIndex(GrindChromosome{}), -1) << "the reset chromosome has no grind type";
    EXPECT_EQ(GrindTableIndex(Chromosome(0, 0, 0, 0, 0, GRIND_TYPE_NUM)), -1);
    EXPECT_EQ(GrindTableIndex(Chromosome(2, 0, 0, 0, 0, 0)), -1);
    EXPECT_EQ(GrindTableIndex(Chromosome(1, 1, 1, 1, 1, 4)), 159);
}

}  // namespace
