#include <gtest/gtest.h>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physsystems/SurfacePhysics.h"

namespace {

using namespace Vyk::Physics;

TEST(SurfacePhysicsTest, EachSurfaceTypeRidesAsItsRideableSurface) {
    PhysOut out;
    ProcessedPhysIn in;
    SurfacePhysics surfaces(&out, &in);
    struct Case {
        uint32_t type;
        tPhysicsSurfaceType ridden;
    } cases[] = {
        {0, ePhysicsSurfaceType_Smooth},   {1, ePhysicsSurfaceType_Smooth},   {2, ePhysicsSurfaceType_Rough},
        {3, ePhysicsSurfaceType_Slow},     {4, ePhysicsSurfaceType_Slippery}, {5, ePhysicsSurfaceType_VerySlow},
        {6, ePhysicsSurfaceType_Slow},     {7, ePhysicsSurfaceType_Smooth},   {8, ePhysicsSurfaceType_Smooth},
        {9, ePhysicsSurfaceType_Smooth},   {31, ePhysicsSurfaceType_Smooth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        surfaces.Dispatch(tPhysicsSurfaceType(c.type));
        EXPECT_EQ(in.mPhysicsSurfaceType, c.ridden) << "the input reports the surface used";
        EXPECT_EQ(in.mSurfacePhysicsCollection, &surfaces.GetSurface(c.ridden));
        EXPECT_EQ(in.mSurfacePhysicsWheelMaterial, &surfaces.GetWheelMaterial(c.ridden));
    }
}

TEST(SurfacePhysicsTest, UnknownTypesAreCountedAndTheUpdateReadsTheOutputRecord) {
    PhysOut out;
    ProcessedPhysIn in;
    SurfacePhysics surfaces(&out, &in);
    const uint32_t before = SurfacePhysics::GetUnknownTypeCount();
    out.mCollision->mPhysicsSurfaceType = tPhysicsSurfaceType(12);
    surfaces.Update();
    surfaces.Update();
    EXPECT_EQ(SurfacePhysics::GetUnknownTypeCount(), before + 2);
    EXPECT_EQ(in.mPhysicsSurfaceType, ePhysicsSurfaceType_Smooth);
    out.mCollision->mPhysicsSurfaceType = ePhysicsSurfaceType_Unrideable;
    surfaces.Update();
    EXPECT_EQ(in.mPhysicsSurfaceType, ePhysicsSurfaceType_Slow);
    EXPECT_EQ(SurfacePhysics::GetUnknownTypeCount(), before + 2);
}

}  // namespace
