#include <gtest/gtest.h>

#include <cstring>

#include "skater/SkaterIntents.h"

namespace {

using namespace Vyk::Skater;

TEST(SkaterIntents, ConstantsSpellTheirNames) {
    EXPECT_EQ(TrickIntent, IntentName("Trick"));
    EXPECT_EQ(WipeOutRecoverIntent, IntentName("wipeoutrecover"));
    EXPECT_EQ(PhysGrindStabilityNudgeIntent, IntentName("PhysGrindStabilityNudge"));
    EXPECT_NE(WipeoutGestureXIntent, WipeoutGestureYIntent);
}

TEST(SkaterIntents, RemapAndPatternNamesOverEveryClass) {
    // class, its twin (the class itself for none), its name, its twin's name
    struct Row {
        lm_Buttonless cls, twin;
        const char* name;
    };
    const Row rows[30] = {
        {Buttonless_FlipLeft, Buttonless_NollieFlipLeft, "heelflip"},
        {Buttonless_FlipRight, Buttonless_NollieFlipRight, "kickflip"},
        {Buttonless_Nollie, Buttonless_Ollie, "nollie"},
        {Buttonless_NollieFlipLeft, Buttonless_FlipLeft, "n_heelflip"},
        {Buttonless_NollieFlipRight, Buttonless_FlipRight, "n_kickflip"},
        {Buttonless_NollieShuvLeft180, Buttonless_ShuvLeft180, "n_popshuvit"},
        {Buttonless_NollieShuvLeft360, Buttonless_ShuvLeft360, "n_360popshuvit"},
        {Buttonless_NollieShuvRight180, Buttonless_ShuvRight180, "n_fspopshuvit"},
        {Buttonless_NollieShuvRight360, Buttonless_ShuvRight360, "n_fs360popshuvit"},
        {Buttonless_Ollie, Buttonless_Nollie, "ollie"},
        {Buttonless_ShuvLeft180, Buttonless_NollieShuvLeft180, "popshuvit"},
        {Buttonless_ShuvLeft360, Buttonless_NollieShuvLeft360, "360popshuvit"},
        {Buttonless_ShuvRight180, Buttonless_NollieShuvRight180, "fspopshuvit"},
        {Buttonless_ShuvRight360, Buttonless_NollieShuvRight360, "fs360popshuvit"},
        {Buttonless_OllieFlipLeft180Left, Buttonless_NollieFlipLeft180Left, "inwardheelflip"},
        {Buttonless_OllieFlipLeft180Right, Buttonless_NollieFlipLeft180Right, "varialheelflip"},
        {Buttonless_OllieFlipRight180Left, Buttonless_NollieFlipRight180Left, "varialkickflip"},
        {Buttonless_OllieFlipRight180Right, Buttonless_NollieFlipRight180Right, "hardflip"},
        {Buttonless_OllieFlipLeft360Left, Buttonless_NollieFlipLeft360Left, "360inwardheelflip"},
        {Buttonless_OllieFlipLeft360Right, Buttonless_NollieFlipLeft360Right, "laserflip"},
        {Buttonless_OllieFlipRight360Left, Buttonless_NollieFlipRight360Left, "360flip"},
        {Buttonless_OllieFlipRight360Right, Buttonless_NollieFlipRight360Right, "360hardflip"},
        {Buttonless_NollieFlipLeft180Left, Buttonless_OllieFlipLeft180Left, "n_inwardheelflip"},
        {Buttonless_NollieFlipLeft180Right, Buttonless_OllieFlipLeft180Right, "n_varialheelflip"},
        {Buttonless_NollieFlipRight180Left, Buttonless_OllieFlipRight180Left, "n_varialkickflip"},
        {Buttonless_NollieFlipRight180Right, Buttonless_OllieFlipRight180Right, "n_hardflip"},
        {Buttonless_NollieFlipLeft360Left, Buttonless_OllieFlipLeft360Left, "n_360inwardheelflip"},
        {Buttonless_NollieFlipLeft360Right, Buttonless_OllieFlipLeft360Right, "n_laserflip"},
        {Buttonless_NollieFlipRight360Left, Buttonless_OllieFlipRight360Left, "n_360flip"},
        {Buttonless_NollieFlipRight360Right, Buttonless_OllieFlipRight360Right, "n_360hardflip"},
    };
    for (int i = 0; i < 30; ++i) {
        const Row& r = rows[i];
        ASSERT_EQ(int(r.cls), i);
        EXPECT_STREQ(GetPatternName(r.cls), r.name) << i;
        const bool nollie = r.name[0] == 'n';  // every nollie-family name, and no other, starts so
        // a positive manual turns only ollies into nollies, a negative one only nollies into ollies
        EXPECT_EQ(RemapGestureID(r.cls, 0.5f), nollie ? r.cls : r.twin) << i;
        EXPECT_EQ(RemapGestureID(r.cls, -0.5f), nollie ? r.twin : r.cls) << i;
        EXPECT_EQ(RemapGestureID(r.cls, 0.0f), r.cls) << i;
    }
    EXPECT_EQ(GetPatternName(30), nullptr);
    EXPECT_EQ(GetPatternName(-1), nullptr);
    EXPECT_EQ(RemapGestureID(Buttonless_NumClasses, 1.0f), Buttonless_NumClasses);
}

TEST(SkaterIntents, TrickSetsNameKnownTricks) {
    const char* names[] = {"Flips", "Shuv-Its", "Varials", "Hard Flips"};
    for (uint32_t s = 0; s < kNumTrickSets; ++s) {
        EXPECT_STREQ(kTrickSets[s].mName, names[s]);
        EXPECT_STREQ(kTrickSets[s].mSlots[0].mSoft, "nollie");
        EXPECT_STREQ(kTrickSets[s].mSlots[1].mSoft, "ollie");
        for (const BalanceBoardTrick& t : kTrickSets[s].mSlots) {
            bool known = false;
            for (int g = 0; g < 30; ++g) known |= std::strcmp(GetPatternName(g), t.mSoft) == 0;
            EXPECT_TRUE(known) << t.mSoft;
            EXPECT_EQ(t.mReserved, 0u);
            EXPECT_EQ(t.mHard == nullptr, s == 0 || &t < &kTrickSets[s].mSlots[2]);
        }
    }
    EXPECT_STREQ(kTrickSets[2].mSlots[3].mHard, "360flip");
}

}  // namespace
