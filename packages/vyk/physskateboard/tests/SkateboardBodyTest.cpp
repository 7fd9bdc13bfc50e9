#include <gtest/gtest.h>

#include "BoardTestSupport.h"

namespace {

using namespace boardtest;

TEST(SkateboardBody, SettlesOnThePlaneOnFourWheels) {
    BoardRig rig;
    ASSERT_TRUE(rig.world.ok());
    rig.Steps(60);
    const SkateboardBody::CollisionInfo& c = rig.body().GetCollisionInfo();
    for (int i = 0; i < 7; ++i) {
        const Mat t = rig.body().GetPartTransform(i);
        printf("part %d pos %f %f %f contact %d\n", i, t.wAxis.x, t.wAxis.y, t.wAxis.z, int(c.inContact[i]));
    }
    printf("normal %f %f %f speed %f\n", c.averageGroundNormal.x, c.averageGroundNormal.y, c.averageGroundNormal.z,
           rig.Speed());
    EXPECT_EQ(c.numWheelsInContact, 4);
    EXPECT_NEAR(c.averageGroundNormal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.averageGroundNormal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(c.averageGroundNormal.z, 0.0f, 1e-4f);
}

}  // namespace
