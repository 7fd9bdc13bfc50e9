#include <gtest/gtest.h>
#include <vector>

#include "physdata/AnimOutPhysIn.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterNames.h"

namespace {

using namespace Vyk::Skater;

struct Stance {
    FootForward foot;
    RelativeStance relative;
    bool mirrored, boardBackwards;
};

void ExpectStance(const SkaterAnim& anim, const Stance& s, const char* what) {
    EXPECT_EQ(anim.GetFootForward(), s.foot) << what;
    EXPECT_EQ(anim.GetRelativeStance(), s.relative) << what;
    EXPECT_EQ(anim.GetIsSwitch(), s.relative == SWITCH) << what;
    EXPECT_EQ(anim.GetIsMirrored(), s.mirrored) << what;
    EXPECT_EQ(anim.GetIsAnimBoardBackwards(), s.boardBackwards) << what;
}

TEST(SkaterAnim, ConstructedState) {
    const SkaterAnim anim(nullptr, 0, false);
    EXPECT_EQ(anim.GetNaturalStance(), GOOFY);
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_EQ(anim.GetGestureSet(), ROCK);
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Default"));
    EXPECT_EQ(anim.GetOpacity(), 1.0f);
    EXPECT_FALSE(anim.GetOpacityMainCameraOnly());
    EXPECT_FALSE(anim.GetIsRidingFakie());
    EXPECT_FALSE(anim.GetIsWeightOnNose());
    EXPECT_EQ(anim.GetBlendCullThresh(), 0.1f);
    EXPECT_EQ(SkaterAnim(nullptr, 0, true).GetBlendCullThresh(), 0.01f);
}

TEST(SkaterAnim, RelativeStanceTable) {
    struct Row {
        NaturalStance natural;
        RelativeStance reset;
        Stance expected;
    };
    const Row rows[] = {
        {REGULAR, NATURAL, {FOOTFORWARD_LEFT, NATURAL, true, true}},
        {REGULAR, SWITCH, {FOOTFORWARD_RIGHT, SWITCH, false, false}},
        {GOOFY, NATURAL, {FOOTFORWARD_RIGHT, NATURAL, false, false}},
        {GOOFY, SWITCH, {FOOTFORWARD_LEFT, SWITCH, true, true}},
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, 0, false);
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetToRelativeStance(r.reset);
        ExpectStance(anim, r.expected, r.natural == REGULAR ? "regular" : "goofy");
    }
}

TEST(SkaterAnim, FootForwardTable) {
    struct Row {
        NaturalStance natural;
        FootForward foot;
        Stance expected;
        RelativeStance spawn;  // what SetSpawnFootForwardStance of the foot records
    };
    const Row rows[] = {
        {REGULAR, FOOTFORWARD_LEFT, {FOOTFORWARD_LEFT, NATURAL, true, true}, NATURAL},
        {REGULAR, FOOTFORWARD_RIGHT, {FOOTFORWARD_RIGHT, SWITCH, false, false}, SWITCH},
        {GOOFY, FOOTFORWARD_RIGHT, {FOOTFORWARD_RIGHT, NATURAL, false, false}, NATURAL},
        {GOOFY, FOOTFORWARD_LEFT, {FOOTFORWARD_LEFT, SWITCH, true, true}, SWITCH},
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, 0, false);
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetFootForwardStance(r.foot);
        ExpectStance(anim, r.expected, "reset");
        anim.SetSpawnFootForwardStance(r.foot);
        EXPECT_EQ(anim.GetSpawnRelativeStance(), r.spawn);
    }
}

TEST(SkaterAnim, SpawnStanceIsUsedOnce) {
    SkaterAnim anim(nullptr, 0, false);
    anim.Initialize(nullptr, GOOFY, ROCK, nullptr);
    anim.SetSpawnFootForwardStance(FOOTFORWARD_LEFT);
    anim.ResetToSpawnStance();
    EXPECT_EQ(anim.GetRelativeStance(), SWITCH);
    EXPECT_EQ(anim.GetFootForward(), FOOTFORWARD_LEFT);
    anim.ResetToSpawnStance();
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_EQ(anim.GetFootForward(), FOOTFORWARD_RIGHT);
}

TEST(SkaterAnim, InitializeAndResetReturnToTheNaturalStance) {
    SkaterAnim anim(nullptr, 0, false);
    anim.Initialize(nullptr, REGULAR, PUNK, "Pro1");
    EXPECT_EQ(anim.GetGestureSet(), PUNK);
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Pro1"));
    anim.ResetToRelativeStance(SWITCH);
    anim.SetIsRidingFakie(true);
    anim.SetIsWeightOnNose(true);
    anim.ResetSkaterAnim();
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_FALSE(anim.GetIsMirrored());
    EXPECT_FALSE(anim.GetIsAnimBoardBackwards());
    EXPECT_FALSE(anim.GetIsRidingFakie());
    EXPECT_FALSE(anim.GetIsWeightOnNose());
    anim.Initialize(nullptr, REGULAR, COOL, nullptr);  // no name keeps the pro skater
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Pro1"));
    ExpectStance(anim, {FOOTFORWARD_LEFT, NATURAL, true, true}, "re-initialised");
}

TEST(SkaterAnim, PhysUpdateFlags) {
    struct Row {
        NaturalStance natural;
        RelativeStance relative;
        bool toggleMirror, fakie, nose;
        bool flipped, switched, forwards;
    };
    const Row rows[] = {
        // regular natural is mirrored with the board backwards: the two cancel
        {REGULAR, NATURAL, false, false, false, false, false, false},
        {REGULAR, NATURAL, true, false, true, true, false, true},
        {GOOFY, SWITCH, false, false, true, false, true, true},
        {GOOFY, NATURAL, false, true, true, false, false, false},  // fakie on the nose is not forwards
        {GOOFY, NATURAL, false, true, false, false, false, true},
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, 0, false);
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetToRelativeStance(r.relative);
        if (r.toggleMirror) {
            anim.GetTreeAttributes().Push(Zadivo::Attribute(mirroredName, 1.0f));
            anim.ToggleSkaterStates();
        }
        anim.SetIsRidingFakie(r.fakie);
        anim.SetIsWeightOnNose(r.nose);
        Vyk::Physics::AnimOutPhysIn record(SkaterAnim::kBoneCount);
        anim.GetPhysUpdateData(0.25f, record);
        EXPECT_EQ(record.mTimeDelta, 0.25f);
        EXPECT_EQ(record.mBoardIsFlipped, r.flipped);
        EXPECT_EQ(record.mIsRidingSwitch, r.switched);
        EXPECT_EQ(record.mIsRidingFakie, r.fakie);
        EXPECT_EQ(record.mIsWeightForwards, r.forwards);
        EXPECT_EQ(record.mIsRegularStance, r.natural == REGULAR);
    }
}

TEST(SkaterAnim, ToggleSkaterStatesTwiceRestores) {
    struct Row {
        std::vector<Util::FastString<30>> present;
        bool board, mirrored, switched;  // after one toggle of a regular natural skater
    };
    const Row rows[] = {
        {{}, true, true, false},
        {{animboardbackwardName}, false, true, false},
        {{mirroredName}, true, false, false},
        {{switchName}, true, true, true},
        {{animboardbackwardName, mirroredName, switchName}, false, false, true},
        {{physboardbackwardName}, true, true, false},  // not one of the three
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, 0, false);
        anim.Initialize(nullptr, REGULAR, ROCK, nullptr);
        for (const auto& name : r.present) anim.GetTreeAttributes().Push(Zadivo::Attribute(name, 0.0f));
        anim.ToggleSkaterStates();
        EXPECT_EQ(anim.GetIsAnimBoardBackwards(), r.board);
        EXPECT_EQ(anim.GetIsMirrored(), r.mirrored);
        EXPECT_EQ(anim.GetIsSwitch(), r.switched);
        anim.ToggleSkaterStates();
        ExpectStance(anim, {FOOTFORWARD_LEFT, NATURAL, true, true}, "toggled twice");
    }
}

}  // namespace
