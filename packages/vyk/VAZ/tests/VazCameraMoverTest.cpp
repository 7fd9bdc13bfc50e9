// The camera mover on the playback take, with a fake camera, anchor, scene manager and world.
#include <cmath>
#include <cstring>

#include "packages/vyk/VAZ/tests/VazFixtures.h"

namespace {

using namespace VAZ;
using vaztest::File;
using vaztest::Playback;
using vaztest::Take;

// MAIN with one interval of the given attributes over two equal keys: eye (1, 2, 3), look 5 along x.
std::string Still(const std::string& interval, const std::string& more = "") {
    const std::string key = "<key EYE_X=\"1\" EYE_Y=\"2\" EYE_Z=\"3\" LOOK_X=\"6\" LOOK_Y=\"2\" LOOK_Z=\"3\"/>";
    return "<channel name=\"MAIN\"><interval " + interval + "/>" + key + key + "</channel>" + more;
}

std::string ShakeChannel(const char* type, const char* amplitude, const char* frequency = "1") {
    const std::string key = std::string("<key SHAKE_AMPLITUDE=\"") + amplitude + "\" SHAKE_FREQUENCY=\"" + frequency + "\"/>";
    return std::string("<channel name=\"SHAKE\"><interval SHAKE_TYPE=\"") + type + "\"/>" + key + key + "</channel>";
}

class VazMover : public vaztest::Runtime {
protected:
    void SetUp() override {
        Runtime::SetUp();
        AddMover();
    }
    // Plays take n of the Generic group "m" at parameter t and runs one frame.
    void Frame(int n, float t, float dt = 1.0f / 60) {
        const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(2, StringHash("m"));
        ASSERT_NE(g, nullptr);
        if (Playback().pTakeData != g->GetTake(n)) {
            ASSERT_TRUE(TheDAVErizeda->SetPlaybackCamera(g, n));
        }
        Playback().SetParameter(t, false, false);
        mover->UpdateFrameBegin(dt);
        mover->UpdateFrameEnd(dt);
    }
    void LoadTakes(const std::vector<std::string>& takes) { Load(File("Generic", {{"m", takes}})); }
    Vector3 Eye() const { return Row3(camera->matrix, 3); }
};

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(VazMover, EachSpacePlacesTheEye) {
    LoadTakes({Take(Still("SPACE_EYE=\"World\" SPACE_LOOK=\"World\"")), Take(Still("SPACE_EYE=\"Player\" SPACE_LOOK=\"Player\"")),
               Take(Still("SPACE_EYE=\"Hybrid\" SPACE_LOOK=\"Hybrid\"")), Take(Still("SPACE_EYE=\"Scene\" SPACE_LOOK=\"Scene\"")),
               Take(Still("SPACE_EYE=\"Player\" SPACE_LOOK=\"Player\" AVATAR_EYE=\"1\" AVATAR_LOOK=\"1\""))});
    // The player at (10, 0, 0), turned a quarter to the left; avatars stand at (100 (i + 1), 0, 0).
    anchor->position = Vector3(10, 0, 0);
    Identity(anchor->orientation);
    RotateZ(anchor->orientation, anchor->orientation, 0x4000);
    Identity(scenes->avatarOrientation);
    Identity(scenes->scene.orientation);
    scenes->scene.position = Vector3(0, 0, 5);
    struct Case {
        const char* what;
        int take;
        bool scene;
        Vector3 eye;
    };
    const Case cases[] = {
        {"world", 0, false, Vector3(1, 2, 3)},     {"player", 1, false, Vector3(8, 1, 3)},
        {"hybrid", 2, false, Vector3(11, 2, 3)},   {"scene without a scene", 3, false, Vector3(1, 2, 3)},
        {"scene", 3, true, Vector3(1, 2, 8)},      {"a scene character", 4, false, Vector3(101, 2, 3)},
    };
    for (const Case& c : cases) {
        scenes->active = c.scene;
        Frame(c.take, 0.5f);
        ExpectNear(Eye(), c.eye, c.what);
        EXPECT_NEAR(camera->distance, 5.0f, 1e-4f) << c.what;
    }
    scenes->scene.fixingElevation = true;  // the world's ground is 0.5 above the scene's reference
    scenes->active = true;
    TheDAVErizeda->SetupAnimElevation();
    Frame(3, 0.6f);
    ExpectNear(Eye(), Vector3(1, 2, 8.5f), "elevation fix-up");
}

TEST_F(VazMover, AHardCutResetsTheBungee) {
    const std::string keys = "<key EYE_X=\"0\"/><key EYE_X=\"0\"/><key EYE_X=\"0\"/><key EYE_X=\"0\"/>";
    const std::string bungee = "PLAYER_SPACE_BUNGEE=\"Yes\"";
    LoadTakes({Take("<channel name=\"MAIN\"><interval " + bungee + "/><interval start=\"0.5\" " + bungee + "/>" + keys + "</channel>"),
               Take("<channel name=\"MAIN\"><interval " + bungee + "/><interval start=\"0.5\" key=\"1\" " + bungee +
                    "/><interval start=\"0.9\"/>" + keys + "</channel>")});
    struct Case {
        int take;
        bool cut;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        anchor->position = Vector3(0, 0, 0);
        mover->mBungeePlayerPos = Vector3(0, 0, 0);
        mover->mHardCutInterval = -1;
        Frame(c.take, 0.1f);  // the first interval starts with a cut of its own
        EXPECT_EQ(mover->mBungeePlayerPos.x, 0.0f);
        anchor->position = Vector3(100, 0, 0);
        Frame(c.take, 0.2f);
        EXPECT_GT(mover->mBungeePlayerPos.x, 0.0f);
        EXPECT_LT(mover->mBungeePlayerPos.x, 100.0f);
        Frame(c.take, 0.6f);  // into the second interval
        EXPECT_EQ(mover->mBungeePlayerPos.x == 100.0f, c.cut) << c.take;
        EXPECT_EQ(world->effectResets, c.cut ? 2 : 3) << c.take;  // one at each first interval, one at the cut
    }
}

TEST_F(VazMover, TimeScaleHoldsBetweenOnePercentAndFullSpeed) {
    const auto time = [](int percent) {
        return Take(Still("SPACE_EYE=\"World\"", "<channel name=\"TIME\"><interval/><key TIME_SCALE=\"" + std::to_string(percent) +
                                                    "\"/><key TIME_SCALE=\"" + std::to_string(percent) + "\"/></channel>"));
    };
    LoadTakes({time(0), time(100), time(40)});
    const float expected[] = {0.01f, 1.0f, 0.4f};
    for (int i = 0; i < 3; ++i) {
        Frame(i, 0.5f);
        EXPECT_FLOAT_EQ(mover->mSimTime, expected[i]) << i;
        EXPECT_FLOAT_EQ(camera->multiplier, expected[i]) << i;
    }
}

TEST_F(VazMover, ProceduralShakeOfNoAmplitudeLeavesTheMatrixAndRecordedShakeLoops) {
    // The shake takes: group 1 ("Jog") holds 60 keys whose SHAKE_POS_X is the key number / 100.
    std::string shake = "<vaz><context name=\"Shake\">";
    for (int g = 0; g < 5; ++g) {
        shake += "<group name=\"shake" + std::to_string(g) + "\"><take length=\"2\"><channel name=\"SHAKE_DATA\"><interval/>";
        for (int k = 0; k < 60; ++k)
            shake += "<key SHAKE_POS_X=\"" + std::to_string(k / 100.0) + "\" SHAKE_QUAT_Z=\"" + std::to_string(g == 1 ? 0.25 : 0.0) + "\"/>";
        shake += "</channel></take></group>";
    }
    Load(shake + "</context></vaz>");
    LoadTakes({Take(Still("SPACE_EYE=\"World\" SPACE_LOOK=\"World\"", ShakeChannel("5", "1")), 10.0f),
               Take(Still("SPACE_EYE=\"World\" SPACE_LOOK=\"World\"", ShakeChannel("Default", "0")), 10.0f),
               Take(Still("SPACE_EYE=\"World\" SPACE_LOOK=\"World\"", ShakeChannel("Jog", "1")), 10.0f),
               Take(Still("SPACE_EYE=\"World\" SPACE_LOOK=\"World\"", ShakeChannel("Default", "1")), 10.0f)});
    Frame(0, 0.5f);
    const Matrix4 plain = camera->matrix;
    Frame(1, 0.5f);
    EXPECT_EQ(std::memcmp(&camera->matrix, &plain, sizeof plain), 0);
    Frame(3, 0.5f);
    EXPECT_NE(std::memcmp(&camera->matrix, &plain, sizeof plain), 0);  // noise does move it

    // At 30 keys a second: 1.5/30 s is key 1, and so is 61.5/30 s, past the 60 keys.
    Frame(2, 1.5f / 30 / 10);
    const Matrix4 key1 = camera->matrix;
    Frame(2, 61.5f / 30 / 10);
    for (int r = 0; r < 4; ++r) ExpectNear(Row3(camera->matrix, r), Row3(key1, r), "wrapped");
    // The authored rotation: vector part (QUAT_Z, QUAT_X, −QUAT_Y) = (0.25, 0, 0), scalar √(1 − 0.25),
    // translation (−POS_Z, −POS_X, POS_Y) = (0, −0.01, 0), applied in camera space.
    Matrix4 r;
    QuatToMatrix(r, Quat(0.25f, 0, 0, std::sqrt(0.75f)));
    SetRow(r, 3, Vector3(0, -0.01f, 0), 1.0f);
    Matrix4 expected;
    MulMatrix(expected, plain, r);
    for (int i = 0; i < 4; ++i) ExpectNear(Row3(key1, i), Row3(expected, i), "recorded");
}

TEST_F(VazMover, TheForwardDirectionFollowsFacingWhenSlowAndTravelWhenFast) {
    LoadTakes({Take(Still("SPACE_EYE=\"World\""))});
    struct Case {
        Vector3 velocity, forward;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{Vector3(0, 8, 0), Vector3(1, 0, 0)},     {Vector3(0, 14.5f, 0), Vector3(0.5f, 0.5f, 0)},
                          {Vector3(0, 30, 0), Vector3(0, 1, 0)},     {Vector3(-21, 21, 0), Vector3(h, h, 0)},
                          {Vector3(0, 0, 0), Vector3(1, 0, 0)}};
    for (const Case& c : cases) {
        anchor->velocity = c.velocity;
        Frame(0, 0.5f);
        const Vector3 target(mover->mForward->x.mValDesired, mover->mForward->y.mValDesired, mover->mForward->z.mValDesired);
        ExpectNear(target, c.forward, "forward");
    }
}

TEST_F(VazMover, APausedMoverPushesNothingAndAQueueingSceneStopsIt) {
    LoadTakes({Take(Still("SPACE_EYE=\"World\""))});
    mover->mPaused = true;
    Frame(0, 0.5f);
    EXPECT_EQ(camera->pushes, 0);
    mover->mPaused = false;
    Frame(0, 0.6f);
    EXPECT_EQ(camera->pushes, 3);  // target distance, field of view, matrix
    EXPECT_EQ(camera->fov, ConvertLensLengthToFovAngle(24.0f));
    scenes->active = true;
    scenes->scene.queueing = true;
    Frame(0, 0.7f);
    EXPECT_EQ(camera->pushes, 3);
}

}  // namespace
