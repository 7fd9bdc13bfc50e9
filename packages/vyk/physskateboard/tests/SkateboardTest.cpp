#include <gtest/gtest.h>

#include "BoardTestSupport.h"

namespace {
using namespace boardtest;

void RunVariant(const char* name, SkateboardTuning t) {
    BoardRig rig(t);
    for (int s = 0; s < 60; ++s) {
        rig.Step();
        if (s % 10 == 0 || s == 59) {
            const Mat d = rig.board->GetTransform();
            printf("%s %2d deck %.3f %.3f %.3f up %.2f %.2f %.2f v %.3f wheels %d\n", name, s, d.wAxis.x, d.wAxis.y, d.wAxis.z,
                   d.yAxis.x, d.yAxis.y, d.yAxis.z, rig.Speed(), rig.body().GetCollisionInfo().numWheelsInContact);
        }
    }
}

TEST(Experiment, Variants) {
    SkateboardTuning t = DefaultSkateboardTuning();
    RunVariant("default", t);
    SkateboardTuning a = t; a.mTrucks.mUseTruckJoints = false; RunVariant("nojoints", a);
    SkateboardTuning b = t; b.mWheels.mUseWheelDrives = false; RunVariant("nowheeldrives", b);
    SkateboardTuning c = t; c.mTrucks.mUseTruckLinearDrives = false; RunVariant("nolinear", c);
    SkateboardTuning d = t; d.mTrucks.mUseTruckJoints = false; d.mWheels.mUseWheelDrives = false; RunVariant("drivesonly", d);
    SkateboardTuning e = t; e.mDeck.mDeckCollision = false; e.mDeck.mDeckEdgeCollision = false; RunVariant("nodeck", e);
}
}  // namespace
