// The camera's tuning and shots over vaults our writer puts on a test disc: every value of the
// tuning record from its collection, the re-read after a watched change (and none after
// "rig_drives"), the near-clip step, and shots with their children by name.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/camera/CameraAttribManager.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "duvi/Shot.h"
#include "virirezuza/AttribShotDatabase.h"

namespace {

using P = Duvi::GameCameraParameters;
struct Source {
    const char* klass;
    const char* collection;
    const char* attribute;
    float P::* field;
};
struct CurveSource {
    const char* klass;
    const char* collection;
    const char* attribute;
    Vyk::PointGraphData8 P::* field;
};

// Every float of the record with the class, collection and attribute it comes from.
const Source kFloats[] = {
    {"camera", "rig_config", "RigYOffset", &P::mRigYOffset},
    {"camera", "subject_tracker", "AccelerationForMaxSmoothing", &P::mTrackerSubjectAccelerationForMaxSmoothing},
    {"camera", "subject_tracker", "SmoothingDuration", &P::mTrackerSubjectSmoothingDuration},
    {"camera", "subject_tracker", "MaxSpeed", &P::mTrackerSubjectMaxSpeed},
    {"camera", "subject_tracker", "MaxAcceleration", &P::mTrackerSubjectMaxAcceleration},
    {"camera", "dynamics", "HeadingChangeResponseSpeed", &P::mHeadingChangeResponseSpeed},
    {"camera", "dynamics", "MirroringSpeed", &P::mMirroringSpeed},
    {"camera", "dynamics", "TurningCentredDeadzone", &P::mTurningCentredDeadzone},
    {"camera", "dynamics", "CollisionInterpolationDuration", &P::mCollisionInterpolationDuration},
    {"camera", "dynamics", "AvoidanceLookahead", &P::mAvoidanceLookahead},
    {"camera", "dynamics", "AvoidanceHeadingSmoothing", &P::mAvoidanceHeadingSmoothing},
    {"camera", "dynamics", "AvoidanceElevationSmoothing", &P::mAvoidanceElevationSmoothing},
    {"camera", "dynamics", "AvoidanceEaseOut", &P::mAvoidanceEaseOut},
    {"camera", "dynamics", "DutchInterpolationSpeed", &P::mDutchInterpolationSpeed},
    {"camera", "rotation", "PanUmbra", &P::mPanUmbra},
    {"camera", "rotation", "PanPenumbra", &P::mPanPenumbra},
    {"camera", "rotation", "PanMinSmoothing", &P::mPanMinSmoothing},
    {"camera", "dynamics", "PumpingMinAcceleration", &P::mPumpingMinAcceleration},
    {"camera", "dynamics", "NearClipMin", &P::mNearClippingDistanceMin},
    {"camera", "dynamics", "NearClipMax", &P::mNearClippingDistanceMax},
    {"camera_compass", "default", "TimeBeforeAutoLineup", &P::mCompassTimeBeforeAutoLineup},
    {"camera_compass", "default", "AutoLineupSpeed", &P::mCompassAutoLineupSpeed},
    {"camera_compass", "default", "MinDeadzoneSpeed", &P::mCompassMinDeadzoneSpeed},
    {"camera_compass", "default", "MaxDeadzoneSpeed", &P::mCompassMaxDeadzoneSpeed},
    {"camera_compass", "default", "MaxDeadzoneSize", &P::mCompassMaxDeadzoneSize},
    {"camera_compass", "default", "DeadzoneSizeSmoothing", &P::mCompassDeadzoneSizeSmoothing},
    {"camera_droppredictor", "default", "ElevationOffset", &P::mDropElevationOffset},
    {"camera_droppredictor", "default", "MinTestDistance", &P::mDropMinTestDistance},
    {"camera_droppredictor", "default", "TotalTestTime", &P::mDropTotalTestTime},
    {"camera_droppredictor", "default", "MinDropDistance", &P::mDropMinDropDistance},
    {"camera_droppredictor", "default", "MaxDropDistance", &P::mDropMaxDropDistance},
    {"camera_droppredictor", "default", "TrackerSpeedClamp", &P::mDropTrackerSpeedClamp},
    {"camera_droppredictor", "default", "TrackerAccelerationClamp", &P::mDropTrackerAccelerationClamp},
    {"camera_droppredictor", "default", "TrackerSmoothing", &P::mDropTrackerSmoothing},
    {"camera_droppredictor", "default", "MinActorVelocity", &P::mDropMinActorVelocity},
    {"camera_droppredictor", "default", "MaxLookAheadDistance", &P::mMaxLookAheadDistance},
    {"camera_grinddetector", "default", "MinLookaheadDistance", &P::mGrindMinLookaheadDistance},
    {"camera_grinddetector", "default", "MaxLookaheadDistance", &P::mGrindMaxLookaheadDistance},
    {"camera_grinddetector", "default", "LookaheadTime", &P::mGrindLookaheadTime},
    {"camera_grinddetector", "default", "FrustumAngleHorizontal", &P::mGrindFrustumAngleHorizontal},
    {"camera_grinddetector", "default", "FrustumAngleVertical", &P::mGrindFrustumAngleVertical},
    {"camera_grinddetector", "default", "MaxRelativeAngle", &P::mGrindMaxRelativeAngle},
    {"camera_grinddetector", "default", "Opacity", &P::mGrindOpacity},
    {"camera_grinddetector", "default", "FrustumPitchOffset", &P::mGrindFrustumPitchOffset},
    {"camera_grinddetector", "default", "SkateboardOffset", &P::mGrindSkateboardOffset},
    {"camera_grinddetector", "default", "FadeInSpeed", &P::mGrindFadeInSpeed},
    {"camera_grinddetector", "default", "FadeOutSpeed", &P::mGrindFadeOutSpeed},
    {"camera_grinddetector", "default", "SkaterOffset", &P::mGrindSkaterOffset},
    {"camera_grinddetector", "default", "MaxRelativeHeight", &P::mGrindMaxRelativeHeight},
    {"camera_lag_profile", "push", "LagDuration", &P::mPushLagDuration},
    {"camera_lag_profile", "pump", "LagDuration", &P::mPumpLagDuration},
    {"camera_lag_profile", "push", "LagMaxSmoothing", &P::mPushLagMaxSmoothing},
    {"camera_lag_profile", "pump", "LagMaxSmoothing", &P::mPumpLagMaxSmoothing},
    {"camera_shake", "default", "OneShotDecay", &P::mShakeOneShotDecay},
    {"camera_shake", "default", "AmplitudeMin", &P::mShakeAmplitudeMin},
    {"camera_shake", "default", "AmplitudeMax", &P::mShakeAmplitudeMax},
    {"camera_shake", "default", "AmplitudeTopSkaterSpeed", &P::mShakeAmplitudeTopSkaterSpeed},
    {"camera_shake", "default", "FrequencyMin", &P::mShakeFrequencyMin},
    {"camera_shake", "default", "FrequencyMax", &P::mShakeFrequencyMax},
    {"camera_shake", "default", "FrequencyTopSkaterSpeed", &P::mShakeFrequencyTopSkaterSpeed},
    {"camera_shake", "default", "DataFPS", &P::mShakeDataFPS},
    {"camera_shake", "default", "TranslationMultiplier", &P::mShakeTranslationMultiplier},
    {"camera_shake", "default", "RotationMultiplier", &P::mShakeRotationMultiplier},
    {"camera_shake", "default", "GrindMagnitude", &P::mShakeGrindMagnitude},
    {"camera_shake", "default", "OneShotMagnitude", &P::mShakeOneShotMagnitude},
    {"camera_shake", "default", "OneShotMinVelocity", &P::mShakeOneShotMinVelocity},
    {"camera_shake", "default", "OneShotMaxVelocity", &P::mShakeOneShotMaxVelocity},
    {"camera_shake", "default", "OneShotFrequency", &P::mShakeOneShotFrequency},
    {"camera_shake", "default", "DutchMultiplier", &P::mShakeDutchMultiplier},
    {"camera_tracker", "distance", "SpeedClamp", &P::mDistanceSpeedClamp},
    {"camera_tracker", "elevation", "SpeedClamp", &P::mElevationSpeedClamp},
    {"camera_tracker", "heading", "SpeedClamp", &P::mHeadingSpeedClamp},
    {"camera_tracker", "pan", "SpeedClamp", &P::mPanSpeedClamp},
    {"camera_tracker", "tilt", "SpeedClamp", &P::mTiltSpeedClamp},
    {"camera_tracker", "elevation", "AccelerationClampMin", &P::mElevationAccelerationClampMin},
    {"camera_tracker", "heading", "AccelerationClampMin", &P::mHeadingAccelerationClampMin},
    {"camera_tracker", "pan", "AccelerationClampMin", &P::mPanAccelerationClampMin},
    {"camera_tracker", "tilt", "AccelerationClampMin", &P::mTiltAccelerationClampMin},
    {"camera_tracker", "distance", "AccelerationClampMax", &P::mDistanceAccelerationClampMax},
    {"camera_tracker", "elevation", "AccelerationClampMax", &P::mElevationAccelerationClampMax},
    {"camera_tracker", "heading", "AccelerationClampMax", &P::mHeadingAccelerationClampMax},
    {"camera_tracker", "pan", "AccelerationClampMax", &P::mPanAccelerationClampMax},
    {"camera_tracker", "tilt", "AccelerationClampMax", &P::mTiltAccelerationClampMax},
    {"camera_tracker", "elevation", "DeltaUmbra", &P::mElevationDeltaUmbra},
    {"camera_tracker", "heading", "DeltaUmbra", &P::mHeadingDeltaUmbra},
    {"camera_tracker", "pan", "DeltaUmbra", &P::mPanDeltaUmbra},
    {"camera_tracker", "tilt", "DeltaUmbra", &P::mTiltDeltaUmbra},
    {"camera_tracker", "elevation", "DeltaPenumbra", &P::mElevationDeltaPenumbra},
    {"camera_tracker", "heading", "DeltaPenumbra", &P::mHeadingDeltaPenumbra},
    {"camera_tracker", "pan", "DeltaPenumbra", &P::mPanDeltaPenumbra},
    {"camera_tracker", "tilt", "DeltaPenumbra", &P::mTiltDeltaPenumbra},
    {"camera_tracker", "distance", "Smoothing", &P::mDistanceSmoothing},
    {"camera_tracker", "pan", "SmoothingMin", &P::mPanSmoothingMin},
    {"camera_tracker", "tilt", "SmoothingMin", &P::mTiltSmoothingMin},
    {"camera_tracker", "pan", "SmoothingMax", &P::mPanSmoothingMax},
    {"camera_tracker", "tilt", "SmoothingMax", &P::mTiltSmoothingMax},
    {"camera_positioner", "default", "DistanceSmoothing", &P::mPositionerDistanceSmoothing},
    {"camera_positioner", "default", "MinDistance", &P::mPositionerMinDistance},
    {"camera_positioner", "default", "MinDistanceDuringWipeout", &P::mPositionerMinDistanceDuringWipeout},
    {"camera_positioner", "default", "CameraRadius", &P::mPositionerCameraRadius},
    {"camera_positioner", "default", "AvoidanceCollisionOffset", &P::mPositionerAvoidanceCollisionOffset},
};
const CurveSource kCurves[] = {
    {"camera", "rotation", "PanSmoothingCurve", &P::mPanSmoothingCurve},
    {"camera_droppredictor", "default", "ElevationCurve", &P::mDropElevationCurve},
    {"camera_droppredictor", "default", "SmoothingCurve", &P::mDropSmoothingCurve},
    {"camera_droppredictor", "default", "InclineSmoothingCurve", &P::mInclineSmoothingCurve},
    {"camera_lag_profile", "push", "LagCurve", &P::mPushLagCurve},
    {"camera_lag_profile", "pump", "LagCurve", &P::mPumpLagCurve},
};

// A distinct value for every source row, so a value read from the wrong place shows.
float ValueOf(size_t row) { return 1.0f + 0.25f * float(row); }

// The eighteen collections with every float, curve and matrix set; "rig_drives" and "editor" empty.
std::string TuningSources(float nearClipTime) {
    const char* collections[][2] = {{"camera", "editor"},           {"camera", "dynamics"},          {"camera_droppredictor", "default"},
                                    {"camera_grinddetector", "default"}, {"camera", "rig_config"},    {"camera_shake", "default"},
                                    {"camera", "subject_tracker"},  {"camera", "rig_drives"},        {"camera", "rotation"},
                                    {"camera_lag_profile", "push"}, {"camera_lag_profile", "pump"},  {"camera_tracker", "distance"},
                                    {"camera_tracker", "elevation"}, {"camera_tracker", "heading"},  {"camera_tracker", "pan"},
                                    {"camera_tracker", "tilt"},     {"camera_compass", "default"},   {"camera_positioner", "default"}};
    std::string text;
    for (const auto& c : collections) {
        text += std::string("collection ") + c[0] + " " + c[1] + "\n";
        for (size_t i = 0; i < std::size(kFloats); ++i)
            if (std::string(kFloats[i].klass) == c[0] && std::string(kFloats[i].collection) == c[1])
                text += std::string("  ") + kFloats[i].attribute + " = " + std::to_string(ValueOf(i)) + "\n";
        for (size_t i = 0; i < std::size(kCurves); ++i)
            if (std::string(kCurves[i].klass) == c[0] && std::string(kCurves[i].collection) == c[1]) {
                text += std::string("  ") + kCurves[i].attribute + " = floats";
                for (int k = 0; k < 16; ++k) text += " " + std::to_string(float(i) + 0.0625f * float(k));
                text += "\n";
            }
        if (std::string(c[0]) == "camera_shake") {
            for (const char* m : {"AmplitudeCurve", "FrequencyCurve"}) {
                text += std::string("  ") + m + " = floats";
                for (int k = 0; k < 16; ++k) text += " " + std::to_string((m[0] == 'A' ? 10.0f : 20.0f) + float(k));
                text += "\n";
            }
        }
        if (std::string(c[1]) == "dynamics")
            text += "  BlendFunction = 3\n  NearClipTransitionTime = " + std::to_string(nearClipTime) + "\n";
        text += "end\n";
    }
    return text;
}

class CameraTuning : public ::testing::Test {
protected:
    void Load(const std::string& sources, const char* folder) {
        std::string error;
        vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, folder, error);
        ASSERT_NE(vault, nullptr) << error;
    }
    void TearDown() override { corvalo::test::UnloadVault(vault); }
    Attrib::Vault* vault = nullptr;
};

TEST_F(CameraTuning, EveryFieldEqualsItsSource) {
    Load(TuningSources(0.5f), "camtuning/data/db/");
    Vyk::Camera::CameraAttribManager manager;
    EXPECT_EQ(manager.GetBoundCollections(), 18u);
    ASSERT_TRUE(manager.Update());
    const P& p = *manager.GetGameCameraParameters();
    for (size_t i = 0; i < std::size(kFloats); ++i)
        EXPECT_FLOAT_EQ(p.*kFloats[i].field, ValueOf(i)) << kFloats[i].klass << " " << kFloats[i].collection << " "
                                                        << kFloats[i].attribute;
    for (size_t i = 0; i < std::size(kCurves); ++i)
        for (int k = 0; k < 8; ++k) {
            EXPECT_FLOAT_EQ((p.*kCurves[i].field).x[k], float(i) + 0.0625f * float(k)) << kCurves[i].attribute;
            EXPECT_FLOAT_EQ((p.*kCurves[i].field).y[k], float(i) + 0.0625f * float(k + 8)) << kCurves[i].attribute;
        }
    EXPECT_FLOAT_EQ(p.mShakeAmplitudeCurve.xAxis.x, 10.0f);
    EXPECT_FLOAT_EQ(p.mShakeAmplitudeCurve.yAxis.z, 16.0f) << "row by row";
    EXPECT_FLOAT_EQ(p.mShakeFrequencyCurve.wAxis.w, 35.0f);
    EXPECT_EQ(p.mBlendFunction, 3);
    EXPECT_FLOAT_EQ(p.mNearClippingDistanceStep,
                    (p.mNearClippingDistanceMax - p.mNearClippingDistanceMin) * ((1.0f / 60.0f) / 0.5f));
    EXPECT_FALSE(manager.Update()) << "read once";
}

TEST_F(CameraTuning, ANearClipTimeOfZeroStepsTheWholeRangeAtOnce) {
    Load(TuningSources(0.0f), "camtuning0/data/db/");
    Vyk::Camera::CameraAttribManager manager;
    manager.Update();
    const P& p = *manager.GetGameCameraParameters();
    EXPECT_FLOAT_EQ(p.mNearClippingDistanceStep, p.mNearClippingDistanceMax - p.mNearClippingDistanceMin);
}

// The monitor tells of a change by the field's, the collection's and the class's keys: any
// collection named "default" is watched, "rig_drives" is not.
TEST_F(CameraTuning, AChangedDefaultReReadsAndRigDrivesDoesNot) {
    Load(TuningSources(0.5f), "camtuningw/data/db/");
    Vyk::AttribSys* system = dizov::SingletonHolder<Vyk::AttribSys>::Instance();
    ASSERT_NE(system, nullptr);
    {
        Vyk::Camera::CameraAttribManager manager;
        manager.Update();
        for (const char* klass : {"camera_droppredictor", "camera_grinddetector", "camera_shake", "camera_compass",
                                  "camera_positioner"}) {
            Attrib::Collection* c = Attrib::FindCollection(Attrib::StringToKey(klass), Attrib::StringToKey("default"));
            ASSERT_NE(c, nullptr) << klass;
            system->GetMonitor().NotifyAll(c, Attrib::StringToKey("AnyField"));
            EXPECT_TRUE(manager.Update()) << klass;
        }
        for (const char* collection : {"dynamics", "tilt", "push"}) {
            const char* klass = collection[0] == 'd' ? "camera" : collection[0] == 't' ? "camera_tracker" : "camera_lag_profile";
            system->GetMonitor().NotifyAll(Attrib::FindCollection(Attrib::StringToKey(klass), Attrib::StringToKey(collection)),
                                           Attrib::StringToKey("AnyField"));
            EXPECT_TRUE(manager.Update()) << collection;
        }
        Attrib::Collection* drives = Attrib::FindCollection(Attrib::StringToKey("camera"), Attrib::StringToKey("rig_drives"));
        ASSERT_NE(drives, nullptr);
        system->GetMonitor().NotifyAll(drives, Attrib::StringToKey("AnyField"));
        EXPECT_FALSE(manager.Update()) << "rig_drives is not watched";
        EXPECT_EQ(manager.GetReads(), 9u);
    }
    // Gone, it is told nothing more.
    system->GetMonitor().NotifyAll(Attrib::FindCollection(Attrib::StringToKey("camera_shake"), Attrib::StringToKey("default")),
                                   Attrib::StringToKey("AnyField"));
}

// Without the collections the record keeps the built-in tuning.
TEST_F(CameraTuning, WithoutItsCollectionsTheRecordKeepsItsValues) {
    Load("collection camera dynamics\n  MirroringSpeed = 7.0\nend\n", "camtuningx/data/db/");
    Vyk::Camera::CameraAttribManager manager;
    EXPECT_EQ(manager.GetBoundCollections(), 1u);
    manager.Update();
    const P defaults;
    const P& p = *manager.GetGameCameraParameters();
    EXPECT_FLOAT_EQ(p.mMirroringSpeed, 7.0f);
    EXPECT_FLOAT_EQ(p.mHeadingChangeResponseSpeed, 0.0f) << "a found collection reads zero for what it lacks";
    EXPECT_FLOAT_EQ(p.mShakeDataFPS, defaults.mShakeDataFPS);
    EXPECT_FLOAT_EQ(p.mPositionerCameraRadius, defaults.mPositionerCameraRadius);
}

// ---- shots ----

const char kShots[] = R"(collection camera_shots low
  ShotName = "low"
  PositionHeading = 90.0
  PositionElevation = -10.0
  PositionDistance = 1.5
  FramingYaw = 45.0
  TransitionTimeUnits = 1
  TransitionTime = 30.0
  OptionCompassNorth = 2
  OptionAnchor = 3
  OptionMirrorForStance = 1
  FramingLensLength = 24.0
  BlendPoint1 = 0.5
end
collection camera_shots high
  ShotName = "high"
  PositionDistance = 4.0
end
collection camera_shots mix
  ShotName = "mix"
  ShotType = 1
  BlendType = 1
  BlendShot1 = ref camera_shots low
  BlendShot2 = ref camera_shots high
  BlendPoint1 = 0.0
  BlendPoint2 = 8.0
end
)";

TEST_F(CameraTuning, ShotsComeByNameWithTheirChildren) {
    Load(kShots, "camshots/data/db/");
    Virirezuza::AttribShotDatabase db;
    Duvi::Shot shot;
    db.WriteToShot(shot, "LOW");
    EXPECT_STREQ(shot.mName, "low");
    EXPECT_NEAR(shot.mPositionHeading, 90.0f * 0.01745329f, 1e-6f);
    EXPECT_NEAR(shot.mPositionElevation, -10.0f * 0.01745329f, 1e-6f);
    EXPECT_NEAR(shot.mFramingYaw, 45.0f * 0.01745329f, 1e-6f);
    EXPECT_FLOAT_EQ(shot.mPositionDistance, 1.5f);
    EXPECT_EQ(shot.mTransitionTimeUnits, Duvi::TICKS);
    EXPECT_FLOAT_EQ(shot.mTransitionTime, 30.0f);
    EXPECT_EQ(shot.mOptionCompassNorth, Duvi::CN_LOCKED);
    EXPECT_EQ(shot.mOptionAnchor, 3u);
    EXPECT_EQ(shot.mOptionMirrorForStance, 1);
    EXPECT_EQ(shot.mOptionFollowSubjectInAir, 0) << "unset in the collection";
    EXPECT_FLOAT_EQ(shot.mFramingLensLength, 24.0f);
    EXPECT_FLOAT_EQ(shot.mBlendPoint1, 0.5f);
    EXPECT_EQ(shot.mShotType, Duvi::ST_NORMAL);

    db.WriteToShot(shot, "mix");
    EXPECT_EQ(shot.mShotType, Duvi::ST_BLENDED);
    EXPECT_EQ(shot.mBlendType, Duvi::BT_SPEED);
    EXPECT_STREQ(shot.mBlendShot1, "low");
    EXPECT_STREQ(shot.mBlendShot2, "high");
    EXPECT_STREQ(shot.mBlendShot3, "") << "no third child";
    EXPECT_FLOAT_EQ(shot.mBlendPoint2, 8.0f);

    db.WriteToShot(shot, "nowhere");
    EXPECT_STREQ(shot.mName, "mix") << "an unknown name leaves the shot";
}

}  // namespace
