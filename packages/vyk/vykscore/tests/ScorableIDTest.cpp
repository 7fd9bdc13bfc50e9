#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "vykscore/ScorableID.h"

namespace {

using namespace Vyk::Score;

struct IdRun {
    int first, last;
    EScorableIDCategory category;
    ETrickType type;
    const char* firstName;
    const char* lastName;
};

// The vocabulary by runs of one category and trick type.
constexpr IdRun kRuns[] = {
    {0, 1, eScorableIDCategory_GROUND, eTrickTypeSlide, "fspowerslide", "bspowerslide"},
    {2, 3, eScorableIDCategory_GROUND, eTrickTypeManual, "nosemanual", "tailmanual"},
    {4, 5, eScorableIDCategory_GROUND, eTrickTypeRevert, "fsrevert", "bsrevert"},
    {6, 53, eScorableIDCategory_GRINDS, eTrickTypeGrind, "bs_5_o", "slidetail"},
    {54, 84, eScorableIDCategory_GRABS, eTrickTypeGrab, "bsgrab", "tailgrab_right"},
    {85, 126, eScorableIDCategory_FLIPS, eTrickTypeFlip, "360flip", "varialkickflip"},
    {127, 128, eScorableIDCategory_AIR, eTrickTypeAir, "nollie", "ollie"},
    {129, 133, eScorableIDCategory_METRIC, eTrickTypeNone, "air_horizontal_distance", "air_player_flip"},
    {134, 137, eScorableIDCategory_FLIPS, eTrickTypeFlip, "heelflip4", "n_kickflip4"},
    {138, 138, eScorableIDCategory_GRABS, eTrickTypeGrab, "nofoot_air", "nofoot_air"},
    {139, 161, eScorableIDCategory_HANDPLANT, eTrickTypeHandplant, "fs_invert", "bs_invert_to_flat"},
    {162, 172, eScorableIDCategory_GRABS, eTrickTypeGrab, "fs_onefoot_right", "airwalk"},
    {173, 180, eScorableIDCategory_AIR, eTrickTypeFingerFlip, "fsgrab_fingerflip", "bsgrabvarial_fingerflip"},
    {181, 186, eScorableIDCategory_GRINDS, eTrickTypeGrind, "fs_rock_n_roll", "dropin_bs_revert"},
    {187, 192, eScorableIDCategory_GRABS, eTrickTypeGrab, "crailgrab", "seatbeltgrab_right"},
    {193, 214, eScorableIDCategory_GRINDS, eTrickTypeGrind, "fs_50_50_fsgrab", "bs_blunt_tailgrab"},
    {215, 218, eScorableIDCategory_AIR, eTrickTypeBoneless, "fs_boneless", "bs_fastplant"},
    {219, 228, eScorableIDCategory_AIR, eTrickTypeFootplant, "bsgrab_fs_footplant", "ollie_bs_footplant"},
    {229, 233, eScorableIDCategory_AIR, eTrickTypeNoComply, "no_comply", "no_comply_bs360"},
    {234, 236, eScorableIDCategory_AIR, eTrickTypeHippyJump, "hippyjump", "hippyjump_bs180"},
    {237, 237, eScorableIDCategory_METRIC, eTrickTypeNone, "air_metric", "air_metric"},
    {238, 241, eScorableIDCategory_AIR, eTrickTypeFingerFlip, "fsgrabtostalegrab_fingerflip", "mutegrabtobsgrab_fingerflip"},
    {242, 251, eScorableIDCategory_GRINDS, eTrickTypeGrind, "bs_50_50_fsgrab", "bs_overcrook_bsgrab"},
    {252, 252, eScorableIDCategory_GRABS, eTrickTypeGrab, "bunnyhop", "bunnyhop"},
};

TEST(ScorableIDTest, RecordsFollowTheRunsOfTheTable) {
    int next = 0;
    for (const IdRun& run : kRuns) {
        ASSERT_EQ(run.first, next) << "runs leave a gap before " << run.firstName;
        EXPECT_STREQ(gScorableInfo[run.first].mName, run.firstName);
        EXPECT_STREQ(gScorableInfo[run.last].mName, run.lastName);
        for (int id = run.first; id <= run.last; ++id) {
            const ScorableInfo& info = gScorableInfo[id];
            EXPECT_EQ(info.mTrick, id);
            EXPECT_EQ(info.mCategory, run.category) << info.mName;
            EXPECT_EQ(info.mTrickType, run.type) << info.mName;
            EXPECT_EQ(GetScorableIDCategory(EScorableID(id)), run.category);
            EXPECT_EQ(GetTrickType(EScorableID(id)), run.type);
        }
        next = run.last + 1;
    }
    EXPECT_EQ(next, eScorableID_NUM);
}

TEST(ScorableIDTest, OnlyTheVariantRowsHaveAChain) {
    struct Variant {
        EScorableID id, consumed, base;
    };
    const Variant variants[] = {
        {eScorableID_heelflip2, eScorableID_heelflip, eScorableID_heelflip},
        {eScorableID_heelflip3, eScorableID_heelflip2, eScorableID_heelflip},
        {eScorableID_heelflip4, eScorableID_heelflip3, eScorableID_heelflip},
        {eScorableID_kickflip2, eScorableID_kickflip, eScorableID_kickflip},
        {eScorableID_kickflip3, eScorableID_kickflip2, eScorableID_kickflip},
        {eScorableID_kickflip4, eScorableID_kickflip3, eScorableID_kickflip},
        {eScorableID_n_heelflip2, eScorableID_n_heelflip, eScorableID_n_heelflip},
        {eScorableID_n_heelflip3, eScorableID_n_heelflip2, eScorableID_n_heelflip},
        {eScorableID_n_heelflip4, eScorableID_n_heelflip3, eScorableID_n_heelflip},
        {eScorableID_n_kickflip2, eScorableID_n_kickflip, eScorableID_n_kickflip},
        {eScorableID_n_kickflip3, eScorableID_n_kickflip2, eScorableID_n_kickflip},
        {eScorableID_n_kickflip4, eScorableID_n_kickflip3, eScorableID_n_kickflip},
    };
    int chained = 0;
    for (int id = 0; id < eScorableID_NUM; ++id) {
        const ScorableInfo& info = gScorableInfo[id];
        if (id >= eScorableID_latebackfootheelflip && id <= eScorableID_latekickflip) {
            EXPECT_EQ(info.mTrickConsumed, eScorableID_INVALID) << info.mName;
            EXPECT_EQ(info.mBaseScorable, eScorableID_ollie) << info.mName;
            ++chained;
            continue;
        }
        const Variant* v = nullptr;
        for (const Variant& c : variants)
            if (c.id == id) v = &c;
        EXPECT_EQ(info.mTrickConsumed, v ? v->consumed : eScorableID_INVALID) << info.mName;
        EXPECT_EQ(info.mBaseScorable, v ? v->base : eScorableID_INVALID) << info.mName;
        chained += v != nullptr;
    }
    EXPECT_EQ(chained, 18);
    EXPECT_EQ(eScorableID_heelflip, 92);
    EXPECT_EQ(eScorableID_latebackfootheelflip, 100);
    EXPECT_EQ(eScorableID_heelflip4, 134);
}

TEST(ScorableIDTest, EveryNameFindsItsIdInAnyCase) {
    EXPECT_EQ(animNameToScorableIDHashtable().size, uint32_t(eScorableID_NUM));
    for (int id = 0; id < eScorableID_NUM; ++id) {
        const std::string name = GetScorableIDString(EScorableID(id));
        EXPECT_EQ(AnimNameToScorableID(Util::FastString<36>(name.c_str())), id) << name;
        std::string mixed = name;
        for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = char(std::toupper(static_cast<unsigned char>(mixed[i])));
        EXPECT_EQ(AnimNameToScorableID(Util::FastString<36>(mixed.c_str())), id) << mixed;
    }
    EXPECT_EQ(AnimNameToScorableID(Util::FastString<36>("kickflip5")), eScorableID_INVALID);
    EXPECT_EQ(AnimNameToScorableID(Util::FastString<36>("")), eScorableID_INVALID);
}

TEST(ScorableIDTest, BadIdsAnswerWithoutReadingTheTable) {
    for (const int id : {-2, -1, 253, 1000, INT32_MIN, INT32_MAX}) {
        const EScorableID bad = static_cast<EScorableID>(id);
        EXPECT_FALSE(IsValidScorableID(bad));
        EXPECT_FALSE(IsScorableIDATrick(bad));
        EXPECT_EQ(GetScorableIDCategory(bad), eScorableIDCategory_INVALID);
        EXPECT_EQ(GetTrickType(bad), eTrickTypeNone);
        EXPECT_STREQ(GetScorableIDString(bad), "INVALID");
        EXPECT_EQ(GetBaseScorableID(bad), bad);
        EXPECT_EQ(ScorableIDFromData(id), eScorableID_INVALID);
    }
    EXPECT_EQ(ScorableIDFromData(0), eScorableID_fspowerslide);
    EXPECT_EQ(ScorableIDFromData(252), eScorableID_bunnyhop);
}

TEST(ScorableIDTest, BaseIdsAndTricks) {
    EXPECT_EQ(GetBaseScorableID(eScorableID_heelflip3), eScorableID_heelflip);
    EXPECT_EQ(GetBaseScorableID(eScorableID_kickflip), eScorableID_kickflip);
    EXPECT_EQ(GetBaseScorableID(eScorableID_lateheelflip), eScorableID_ollie);
    EXPECT_FALSE(IsScorableIDATrick(eScorableID_air_metric));
    EXPECT_FALSE(IsScorableIDATrick(eScorableID_air_player_spin));
    EXPECT_TRUE(IsScorableIDATrick(eScorableID_fspowerslide));
    EXPECT_TRUE(IsScorableIDATrick(eScorableID_bunnyhop));
}

TEST(ScorableIDTest, GroundCollectorNamesAreTheirRecords) {
    const std::pair<Util::FastString<36>, EScorableID> names[] = {
        {kFSPowerslideAnimName, eScorableID_fspowerslide}, {kBSPowerslideAnimName, eScorableID_bspowerslide},
        {kNoseManualAnimName, eScorableID_nosemanual},     {kTailManualAnimName, eScorableID_tailmanual},
        {kFSRevertAnimName, eScorableID_fsrevert},         {kBSRevertAnimName, eScorableID_bsrevert},
    };
    for (const auto& [name, id] : names) EXPECT_EQ(AnimNameToScorableID(name), id);
}

}  // namespace
