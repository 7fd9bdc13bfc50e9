#include <gtest/gtest.h>

#include "physskateboard_base/SkateboardTuning.h"
#include "physskateboard_base/SkateboardTypes.h"

namespace {

using namespace Vyk::Physics;

TEST(SurfaceID, SplitsIntoSoundPhysicsAndPattern) {
    struct Case {
        uint32_t id;
        int32_t audio, physics, pattern;
    };
    const Case cases[] = {
        {0x1385, 5, 7, 1},
        {0x0000, 0, 0, 0},
        {0x007f, 127, 0, 0},
        {0x0f80, 0, 31, 0},
        {0xf000, 0, 0, 15},
        {0xffff0111, 17, 2, 0},  // bits above 15 belong to nothing
    };
    for (const Case& c : cases) {
        const SurfaceTypes t = DecodeSurfaceID(c.id);
        EXPECT_EQ(int32_t(t.mAudio), c.audio) << std::hex << c.id;
        EXPECT_EQ(int32_t(t.mPhysics), c.physics) << std::hex << c.id;
        EXPECT_EQ(int32_t(t.mPattern), c.pattern) << std::hex << c.id;
    }
}

TEST(SkateboardTuning, OurDeckFitsTheActorPipeline) {
    const SkateboardTuning& t = DefaultSkateboardTuning();
    const int32_t n = t.mDeck.mKickTriangleCount;
    EXPECT_GE(n, 1);
    EXPECT_LE(2 * n + 9, 25);  // deck volumes, trucks and wheels are the actor's instances
    EXPECT_GT(t.mDeck.mDeckMass + t.mTrucks.mTruckMass * 2 + t.mWheels.mWheelMass * 4, 0.0f);
    EXPECT_LT(t.mGravityY, 0.0f);
}

TEST(SkateboardTuning, SurfacesRideAsTheirTypeAndElseAsSmooth) {
    const SurfaceBoardTuning& smooth = DefaultSurfaceBoardTuning(ePhysicsSurfaceType_Smooth);
    const SurfaceBoardTuning& slippery = DefaultSurfaceBoardTuning(ePhysicsSurfaceType_Slippery);
    const SurfaceBoardTuning& veryslow = DefaultSurfaceBoardTuning(ePhysicsSurfaceType_VerySlow);
    EXPECT_LT(slippery.mSurfaceSlideFriction, smooth.mSurfaceSlideFriction);
    EXPECT_GT(veryslow.mRollingResistanceGraph.Evaluate(5.0f), smooth.mRollingResistanceGraph.Evaluate(5.0f));
    for (tPhysicsSurfaceType other : {ePhysicsSurfaceType_Undefined, ePhysicsSurfaceType_Stair, tPhysicsSurfaceType(99)})
        EXPECT_EQ(&DefaultSurfaceBoardTuning(other), &smooth) << int(other);
    EXPECT_EQ(SurfaceBoardTuningOf(nullptr).mSurfaceSlideFriction, smooth.mSurfaceSlideFriction);
}

}  // namespace
