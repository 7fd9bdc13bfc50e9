// The shot manager over a shot database held in the test (transitions, choices, blend trees and
// their limits, a reload), and the shake effect over shake files given as text (loading, the
// broken files, the tremors, the fade and the distance limit).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "duvi/GameCameraParameters.h"
#include "duvi/Interfaces.h"
#include "duvi/ShakeEffect.h"
#include "duvi/ShotManager2.h"
#include "ztcore/TokenFile.h"

namespace {

using Duvi::Shot;
using Duvi::ShotManager2;
namespace fpu = zt::math::fpu;
constexpr float kDt = 1.0f / 60.0f;

// Shots by lower-case name, as the attribute database gives them.
class Shots : public Duvi::IShotDatabase {
public:
    Shot& Add(const char* name) {
        Shot& s = mShots[name];
        Shot::SetName(s.mName, name);
        return s;
    }
    void WriteToShot(Shot& shot, const char* name) const override {
        std::string lower(name);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto it = mShots.find(lower);
        if (it == mShots.end()) return;
        shot = it->second;
        ++mWrites;
    }
    bool GetHasDatabaseChanged() const override { return mChanged; }
    void SetHasDatabaseChanged(bool changed) override { mChanged = changed; }

    std::map<std::string, Shot> mShots;
    mutable int mWrites = 0;
    bool mChanged = false;
};

Shot& Blended(Shots& db, const char* name, const char* a, const char* b, const char* c, float p1, float p2, float p3) {
    Shot& s = db.Add(name);
    s.mShotType = Duvi::ST_BLENDED;
    s.SetBlendShot1(a), s.SetBlendShot2(b), s.SetBlendShot3(c);
    s.mBlendPoint1 = p1, s.mBlendPoint2 = p2, s.mBlendPoint3 = p3;
    return s;
}

class ShotManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Add("near").mPositionDistance = 1.0f;
        db.Add("far").mPositionDistance = 5.0f;
        db.Add("mid").mPositionDistance = 3.0f;
    }
    Shots db;
    ShotManager2 shots{&db, nullptr};
};

TEST_F(ShotManagerTest, TheCurrentShotInAnyCaseChangesNothingUnlessForced) {
    shots.SetShot("near", false);
    for (int i = 0; i < 10; ++i) shots.Update(kDt);
    const float time = shots.mTimeSinceTransition;
    const int writes = db.mWrites;
    shots.SetShot("NEAR", false);
    EXPECT_EQ(db.mWrites, writes);
    EXPECT_FLOAT_EQ(shots.mTimeSinceTransition, time) << "the transition keeps running";
    shots.SetShot("Near", true);
    EXPECT_EQ(db.mWrites, writes + 1);
    EXPECT_EQ(shots.mTimeSinceTransition, 0.0f);
}

// The duration in each unit, and the S-curve from the previous shot to the current one.
TEST_F(ShotManagerTest, TransitionsInSecondsTicksAndSpeed) {
    struct Case {
        Duvi::TransitionTimeType units;
        float time, expected;
    } cases[] = {{Duvi::SECONDS, 0.5f, 0.5f}, {Duvi::TICKS, 30.0f, 0.5f}, {Duvi::SPEED, 4.0f, 0.0f}};
    for (const Case& c : cases) {
        ShotManager2 m(&db, nullptr);
        db.mShots["far"].mTransitionTimeUnits = c.units;
        db.mShots["far"].mTransitionTime = c.time;
        m.SetShot("near", false);
        m.ForceEndShotTransition();
        m.Update(kDt);
        m.SetShot("far", false);
        EXPECT_FLOAT_EQ(m.GetTransitionDuration(), c.expected) << c.units;
        m.Update(kDt);
        if (c.units == Duvi::SPEED) {
            // No camera man: the camera has no way to go, so the transition ends in one step.
            EXPECT_FLOAT_EQ(m.mInterpolatedShot.mPositionDistance, 5.0f);
            continue;
        }
        const float t = kDt / c.expected;
        const float s = 0.5f + 0.5f * std::sin(3.14159274f * t - 1.57079637f);
        EXPECT_NEAR(m.mInterpolatedShot.mPositionDistance, 1.0f + 4.0f * s, 1e-5f) << c.units;
        for (int i = 0; i < 40; ++i) m.Update(kDt);
        EXPECT_FLOAT_EQ(m.mInterpolatedShot.mPositionDistance, 5.0f) << c.units;
    }
}

TEST_F(ShotManagerTest, InterpolationStyles) {
    EXPECT_FLOAT_EQ(ShotManager2::InterpolateFloat(2.0f, 4.0f, Duvi::IS_DURATION, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(ShotManager2::InterpolateFloat(2.0f, 4.0f, Duvi::IS_DURATION, 0.25f), 2.0f + 2.0f * (0.5f - 0.5f * std::sqrt(0.5f)));
    EXPECT_FLOAT_EQ(ShotManager2::InterpolateFloat(2.0f, 4.0f, Duvi::IS_INSTANT, 0.25f), 4.0f);
    EXPECT_FLOAT_EQ(ShotManager2::InterpolateFloat(2.0f, 4.0f, Duvi::IS_NONE, 0.75f), 2.0f);
    Shot a, b, out;
    b.mOptionMirrorForStance = 0, b.mOptionAnchor = 3, b.mFXBlurTransition = 0.25f, b.mFXBlurShot = 3.0f;
    Shot::SetName(out.mName, "kept");
    ShotManager2::InterpolateShot(a, b, out, 0.5f);
    EXPECT_STREQ(out.mName, "kept");
    EXPECT_EQ(out.mOptionMirrorForStance, 0) << "options switch at once";
    EXPECT_EQ(out.mOptionAnchor, 3u);
    EXPECT_FLOAT_EQ(out.mFXBlurTransition, 0.25f);
    EXPECT_FLOAT_EQ(out.mFXBlurShot, 2.0f) << "blur of the shot eases";
}

// The first choice is taken; past ten, choices are dropped and names are cut to 31 characters.
TEST_F(ShotManagerTest, ChoicesTakeTheFirstAndHoldTenNamesOf31Characters) {
    shots.MakeShotChoice(-1.0f);
    EXPECT_STREQ(shots.mCurrentShot.mName, "") << "no choices: nothing";
    shots.ClearShotChoices();
    for (int i = 0; i < 12; ++i) shots.AddShotChoice(i == 0 ? "mid" : "far");
    EXPECT_EQ(shots.mNumShotChoices, 10u);
    shots.MakeShotChoice(-1.0f);
    EXPECT_STREQ(shots.mCurrentShot.mName, "mid");
    const std::string longName(40, 'x');
    shots.ClearShotChoices();
    shots.AddShotChoice(longName.c_str());
    EXPECT_EQ(std::strlen(shots.mShotChoices[0]), 31u);
}

// Below the first point the first child alone, above the last point the last, between two the
// S-curve of the fraction.
TEST_F(ShotManagerTest, ABlendedShotMixesItsChildrenByItsValue) {
    struct Case {
        float value, distance;
    } cases[] = {{-5.0f, 1.0f}, {0.0f, 1.0f}, {5.0f, 3.0f}, {20.0f, 5.0f}, {7.5f, 4.0f}};
    for (const Case& c : cases) {
        Shots local = db;
        Shot& s = Blended(local, "blend", "near", "mid", "far", 0.0f, 5.0f, 10.0f);
        s.mBlendValue = c.value;  // a static blend keeps it
        ShotManager2 m(&local, nullptr);
        m.mInstantShotTransition = true;
        m.SetShot("blend", false);
        EXPECT_EQ(m.mNumActiveBlendShots, 3u);
        m.Update(kDt);
        // The value's own S-curve, then the manager's shot-to-shot one at its end (progress 1).
        EXPECT_NEAR(m.mCurrentShot.mPositionDistance, c.distance, 1e-4f) << c.value;
        EXPECT_NEAR(m.mInterpolatedShot.mPositionDistance, c.distance, 1e-4f) << c.value;
    }
}

// A child naming a shot on its own path stops there; a tree that would need more than 64 entries
// stops at 64. Either is counted once per build.
TEST_F(ShotManagerTest, SelfReferencingAnd65EntryTreesStop) {
    Blended(db, "loop", "near", "loop", "", 0.0f, 1.0f, 0.0f);
    shots.SetShot("loop", false);
    EXPECT_EQ(shots.mNumActiveBlendShots, 1u);
    EXPECT_EQ(shots.GetBlendTreeCuts(), 1u);
    EXPECT_NE(shots.mCurrentShot.mBlendShots[0], nullptr);
    EXPECT_EQ(shots.mCurrentShot.mBlendShots[1], nullptr);
    shots.Update(kDt);
    EXPECT_FLOAT_EQ(shots.mCurrentShot.mPositionDistance, 1.0f) << "the one child it has";

    // A ternary tree of depth 4 has 3 + 9 + 27 + 81 entries below the root.
    const char* levels[] = {"t0", "t1", "t2", "t3"};
    for (int l = 0; l < 4; ++l) {
        const char* child = l < 3 ? levels[l + 1] : "near";
        Blended(db, levels[l], child, l < 3 ? levels[l + 1] : "mid", l < 3 ? levels[l + 1] : "far", 0.0f, 1.0f, 2.0f);
    }
    ShotManager2 big(&db, nullptr);
    big.SetShot("t0", false);
    EXPECT_EQ(big.mNumActiveBlendShots, ShotManager2::kMaxBlendShots);
    EXPECT_EQ(big.GetBlendTreeCuts(), 1u);
    for (int i = 0; i < 3; ++i) big.Update(kDt);
    EXPECT_TRUE(std::isfinite(big.mInterpolatedShot.mPositionDistance));
}

// A database change reloads the current shot by its name and ends its transition.
TEST_F(ShotManagerTest, AnAttributeChangeReloadsTheCurrentShot) {
    shots.SetShot("mid", false);
    shots.Update(kDt);
    db.mShots["mid"].mPositionDistance = 2.5f;
    db.mChanged = true;
    shots.Update(kDt);
    EXPECT_FALSE(db.mChanged);
    EXPECT_STREQ(shots.mCurrentShot.mName, "mid");
    EXPECT_FLOAT_EQ(shots.mCurrentShot.mPositionDistance, 2.5f);
    EXPECT_FLOAT_EQ(shots.mInterpolatedShot.mPositionDistance, 2.5f) << "the transition ended";
}

TEST_F(ShotManagerTest, AnUnknownShotKeepsTheDataButRestartsTheTransition) {
    shots.SetShot("far", false);
    for (int i = 0; i < 60; ++i) shots.Update(kDt);
    shots.SetShot("nothing", false);
    EXPECT_STREQ(shots.mCurrentShot.mName, "far");
    EXPECT_EQ(shots.mTimeSinceTransition, 0.0f);
}

// ---- shake ----

class ShakeTest : public ::testing::Test {
protected:
    bool Read(const std::string& text) {
        TokenFile file;
        if (!file.Load(text.data(), uint32_t(text.size()))) return false;
        return shake.Read(file);
    }
    static fpu::Matrix44AffineTemplate<float> Camera() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
    Duvi::GameCameraParameters parameters;
    Duvi::ShakeEffect shake{&parameters};
};

TEST_F(ShakeTest, AFileLoadsWithItsMeansRemoved) {
    ASSERT_TRUE(Read("2\n0.1 0.2 0.3 9 1 2 3 9\n0.3 0.2 0.1 9 3 2 1 9\n"));
    EXPECT_EQ(shake.mNumKeyframes, 2);
    EXPECT_FLOAT_EQ(shake.mRotations[0].x, -0.1f);
    EXPECT_FLOAT_EQ(shake.mRotations[0].y, 0.0f);
    EXPECT_FLOAT_EQ(shake.mRotations[1].z, -0.1f);
    EXPECT_FLOAT_EQ(shake.mPositions[0].x, -1.0f);
    EXPECT_FLOAT_EQ(shake.mPositions[1].z, -1.0f);
}

// Whatever is wrong, there is no recording, and applying it neither divides by zero nor reads.
TEST_F(ShakeTest, BrokenFilesGiveNoShake) {
    const char* broken[] = {"", "0\n", "-3\n", "10001\n", "2\n0 0 0 0 0 0 0 0\n", "1\n0 0 zero 0 0 0 0 0\n",
                            "1x\n0 0 0 0 0 0 0 0\n", "1\n0 0 0 0 0 0 0 nan\n"};
    for (const char* text : broken) {
        ASSERT_TRUE(Read("1\n1 1 1 0 1 1 1 0\n"));
        EXPECT_FALSE(Read(text)) << text;
        EXPECT_EQ(shake.mNumKeyframes, 0) << text;
        EXPECT_EQ(shake.mPositions, nullptr);
        const auto shaken = shake.Apply(kDt, 5.0f, 2.0f, Camera(), true);
        EXPECT_EQ(shaken.xAxis.x, 1.0f) << text;
        EXPECT_EQ(fpu::Magnitude(shake.mShakeOffset), 0.0f);
    }
    EXPECT_FALSE(shake.Load("camera/no-such.shk"));
}

TEST_F(ShakeTest, TremorsAndTheLanding) {
    EXPECT_TRUE(shake.Tremor(0.5f));
    EXPECT_FALSE(shake.Tremor(0.25f)) << "a weaker one does not replace it";
    EXPECT_FLOAT_EQ(shake.mOneShotEffect, 0.5f);
    Duvi::ShakeEffect fresh(&parameters);
    const Duvi::Vector3 up(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(fresh.Tremor(up, Duvi::Vector3(5.0f, 0.0f, 0.0f))) << "along the ground";
    EXPECT_FALSE(fresh.Tremor(up, Duvi::Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(fresh.Tremor(up, Duvi::Vector3(0.0f, -5.0f, 0.0f)));
    EXPECT_FLOAT_EQ(fresh.mOneShotEffect, 0.25f) << "((5 - 2) / (8 - 2))^2";
}

// Full shake within 2.8 m, none beyond 3.4 m while playback still runs; not allowed, it fades out
// over 0.2 s and back in as long.
TEST_F(ShakeTest, DistanceAndFade) {
    parameters.mShakeAmplitudeMin = parameters.mShakeAmplitudeMax = 1.0f;  // whatever the curve
    ASSERT_TRUE(Read("4\n0.1 0 0 0 0.1 0 0 0\n-0.1 0 0 0 -0.1 0 0 0\n0.1 0 0 0 0.1 0 0 0\n-0.1 0 0 0 -0.1 0 0 0\n"));
    shake.mTime = 0.0f;
    auto far = shake.Apply(kDt, 10.0f, 3.5f, Camera(), true);
    EXPECT_GT(shake.mTime, 0.0f);
    EXPECT_EQ(far.yAxis.y, 1.0f);
    EXPECT_EQ(fpu::Magnitude(shake.mShakeOffset), 0.0f);
    shake.mTime = 0.0f;
    auto near = shake.Apply(kDt, 10.0f, 2.0f, Camera(), true);
    EXPECT_LT(near.yAxis.y, 1.0f);
    EXPECT_GT(fpu::Magnitude(shake.mShakeOffset), 0.0f);
    for (int i = 0; i < 13; ++i) shake.Apply(kDt, 10.0f, 2.0f, Camera(), false);  // 0.2 s and a step
    EXPECT_EQ(shake.mMultiplier, 0.0f);
    auto faded = shake.Apply(kDt, 10.0f, 2.0f, Camera(), false);
    EXPECT_EQ(faded.yAxis.y, 1.0f);
    for (int i = 0; i < 13; ++i) shake.Apply(kDt, 10.0f, 2.0f, Camera(), true);
    EXPECT_EQ(shake.mMultiplier, 1.0f);
}

}  // namespace
