#include <gtest/gtest.h>

#include "BoardTestSupport.h"

namespace {
using namespace boardtest;
TEST(Experiment, Placement) {
    BoardRig rig;
    const Mat s = rig.world.SpawnTransform();
    printf("spawn %f %f %f\n", s.wAxis.x, s.wAxis.y, s.wAxis.z);
    for (int i = 0; i < 7; ++i) {
        const Mat t = rig.body().GetPartTransform(i);
        printf("part %d pos %f %f %f  x %.2f %.2f %.2f z %.2f %.2f %.2f\n", i, t.wAxis.x, t.wAxis.y, t.wAxis.z, t.xAxis.x, t.xAxis.y, t.xAxis.z, t.zAxis.x, t.zAxis.y, t.zAxis.z);
    }
    rig.Step();
    for (int i = 0; i < 7; ++i) {
        const Mat t = rig.body().GetPartTransform(i);
        printf("part %d pos %f %f %f v %f\n", i, t.wAxis.x, t.wAxis.y, t.wAxis.z, fpu::Magnitude(rig.body().GetVelocityOfPart(i)));
    }
}
}  // namespace
