#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physdata/ProcessedPhysIn.h"
#include "physsystems/HeadTracking.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "scaffold/SyncLog.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

std::vector<uint8_t> gFed;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.insert(gFed.end(), b, b + count);
    return 0;
}

// What each system's log should hold, written out as the determinism log spells numbers.
struct Expected {
    std::vector<uint8_t> bytes;
    void Word(uint32_t w) {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(uint8_t(w >> s));
    }
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Vector(const Vec3& v) { Float(v.x), Float(v.y), Float(v.z); }
    void Matrix(const Mat& m) { Vector(m.xAxis), Vector(m.yAxis), Vector(m.zAxis), Vector(m.wAxis); }
};

template <typename System> std::vector<uint8_t> Logged(const System& system) {
    gFed.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    system.GetSyncLog(log);
    return gFed;
}

TEST(SystemsSyncLog, EachSystemLogsItsFieldsInOrder) {
    ProcessedPhysIn in;
    in.mTimeDelta = 1.0f / 60.0f;
    in.mComToDeck = Vec3(0.0f, 1.0f, 0.0f);
    in.mDeckTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    in.mStateTimer = 0.2f;
    Reckoning reckoning(&in, DefaultReckoningTuning());
    reckoning.UpdateAirStates(Vec3(0.3f, 0.9f, 0.1f), 0.5f, 2.0f, 0.0f);
    Expected r;
    r.Matrix(reckoning.GetGroundTransform());
    r.Matrix(reckoning.GetTransform());
    r.Matrix(reckoning.GetInverseTransform());
    r.Vector(reckoning.GetUpVector());
    r.Vector(reckoning.GetHeading());
    r.Vector(reckoning.GetGroundNormal());
    r.Float(reckoning.GetBodySpinSpeed());
    ASSERT_NE(reckoning.GetBodySpinSpeed(), 0.0f);
    EXPECT_EQ(Logged(reckoning), r.bytes);

    Pumping pumping(DefaultPumpingTuning());
    const Vec3 pos(1.0f, 0.0f, 2.0f), normal(-0.6f, 0.8f, 0.0f);
    pumping.Update(Vec3(0.9f, 0.0f, 2.0f), Vec3(), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.8f, 0.0f), 0.1f, 1.0f / 60.0f);
    pumping.Update(pos, Vec3(), normal, Vec3(0.0f, 0.9f, 0.0f), 0.1f, 1.0f / 60.0f);
    Expected p;
    p.Vector(pos);
    p.Vector(normal);
    p.Word(1);
    p.Float(pumping.GetPumping());
    p.Float(pumping.GetPumpAcceleration());
    p.Float(pumping.GetAngularSpeed());
    p.Float(pumping.GetAbsorption());
    ASSERT_NE(pumping.GetAngularSpeed(), 0.0f);
    EXPECT_EQ(Logged(pumping), p.bytes);

    HeadTracking head(DefaultHeadTrackingTuning());
    Mat bone = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    head.SetTarget(Vec3(0.0f, 2.0f, 1.0f));
    head.Update(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(), bone);
    const Vec3 target(3.0f, 1.0f, -2.0f);
    head.SetTarget(target);  // pending: logged as valid
    Expected h;
    h.Vector(target);
    h.Vector(head.GetEulerRot());
    h.Vector(head.GetEulerRotVel());
    h.Word(1);
    ASSERT_NE(head.GetEulerRot(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Logged(head), h.bytes);
}

}  // namespace
