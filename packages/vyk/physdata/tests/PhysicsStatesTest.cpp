#include <gtest/gtest.h>

#include <cstring>

#include "physdata/GrindRecords.h"
#include "phystypes/AnimOutTrickData.h"
#include "physstates_base/PhysicsState.h"
#include "phystypes/PhysicsStates.h"

namespace {

using namespace Vyk::Physics;

TEST(PhysicsStatesTest, CategoryOfAnyStateValue) {
    const struct { int32_t state; ePhysicsCategory category; } cases[] = {
        {0, PHYSICS_CATEGORY_INVALID},   {99, PHYSICS_CATEGORY_INVALID}, {100, PHYSICS_CATEGORY_GROUND},
        {104, PHYSICS_CATEGORY_GROUND},  {250, PHYSICS_CATEGORY_AIR},    {300, PHYSICS_CATEGORY_WIPEOUT},
        {404, PHYSICS_CATEGORY_GRIND},   {599, PHYSICS_CATEGORY_GRIND},  {600, PHYSICS_CATEGORY_OTHER},
        {603, PHYSICS_CATEGORY_OTHER},   {-5, PHYSICS_CATEGORY_INVALID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhysicsState::GetPhysicsCategory(ePhysicsState(c.state)), c.category) << c.state;
}

TEST(PhysicsStatesTest, ChromosomesCompareAllSixFields) {
    GrindChromosome a, b;
    EXPECT_EQ(a.mGrindType, GRIND_TYPE_NONE);
    EXPECT_EQ(a.mGrindApproach, GRIND_APPROACH_FRONTSIDE);
    EXPECT_TRUE(a == b);
    b.mGrindType = GRIND_TYPE_5050;  // 0, the same value as the five others
    EXPECT_FALSE(a == b);
    b.Reset();
    b.mGrindTilt = GRIND_TILT_BELOW;
    EXPECT_TRUE(a != b);
}

TEST(PhysicsStatesTest, TrickBitsCountFromTheMostSignificantBit) {
    AnimOutTrickData data;
    auto word = [&] {
        uint32_t w = 0;
        std::memcpy(&w, &data.mAnimTrickBits, sizeof w);
        return w;
    };
    EXPECT_EQ(word(), 0u);
    data.mAnimTrickBits.mIsFSPowerslide = 1;
    EXPECT_EQ(word(), 1u << 31);
    data.mAnimTrickBits = {};
    data.mAnimTrickBits.mIsGrabbing = 1;  // flag 6
    EXPECT_EQ(word(), 1u << 25);
    data.mAnimTrickBits = {};
    data.mAnimTrickBits.mIsSwitching = 1;  // flag 11
    EXPECT_EQ(word(), 1u << 20);
    data.mTweakX = 2.0f;
    data.Reset();
    EXPECT_EQ(word(), 0u);
    EXPECT_EQ(data.mTweakX, 0.0f);
}

}  // namespace
