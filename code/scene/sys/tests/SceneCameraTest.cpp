// The scene camera and the camera-take runtime's game plug-ins: the axes, the camera, anchor and
// world plug-ins, the scene plug-in and its bridge, the user channels on a scripted take, the
// scene camera's queries on takes our writer builds, and cutscenes whose camera follows the take.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "VAZ/VazContexts.h"
#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "code/Vaz/vyk/VazScenes.h"
#include "code/Vaz/vyk/VazUser.h"
#include "code/Vaz/vyk/VazUserChannels.h"
#include "code/pres/PresentationSingletons.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/scene/sys/SceneAudio.h"
#include "code/scene/sys/SceneCamera.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/scene/sys/tests/SceneImage.h"
#include "code/scene/sys/tests/SceneNISGame.h"
#include "duvi/Interfaces.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "tools/vaz/VazTool.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

using namespace Vyk::Scene;
using GV = VAZ::User::GameVector3;

constexpr float kDt = 1.0f / 30.0f;

std::vector<uint8_t> Takes(const std::string& description) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(corvalo::tools::vaz::Build(description, file, error)) << error;
    return file;
}

// ---- axes and the small plug-ins ----

TEST(VazAxes, VectorsAndMatricesGoBothWays) {
    const VAZ::Vector3 v = VAZ::User::ToVaz(GV(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v.x, 3.0f);  // VAZ (x, y, z) = game (z, x, y)
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 2.0f);
    const GV back = VAZ::User::ToVyk(v);
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, 2.0f);
    EXPECT_EQ(back.z, 3.0f);
    VAZ::Vector4 w(1, 2, 3, 4);
    VAZ::User::ConvertToVazVector(&w, &w);  // in place
    VAZ::User::ConvertToVykVector(&w, &w);
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.w, 4.0f);
    const VAZ::User::GameMatrix m(GV(1, 2, 3), GV(4, 5, 6), GV(7, 8, 9), GV(10, 11, 12));
    VAZ::Matrix4 vaz;
    VAZ::User::MakeVAZFromVyk(vaz, m);
    EXPECT_EQ(vaz.row[0].x, 9.0f) << "VAZ[0][0] = game[2][2]";
    EXPECT_EQ(vaz.row[1].y, 1.0f) << "VAZ[1][1] = game[0][0]";
    EXPECT_EQ(vaz.row[3].w, 1.0f);
    const VAZ::User::GameMatrix round = VAZ::User::ToVykMatrix(vaz);
    EXPECT_EQ(round.yAxis.z, 6.0f);
    EXPECT_EQ(round.wAxis.x, 10.0f);
    VAZ::User::ConvertMatrix4ToVyk(nullptr, &vaz);  // nothing with a null pointer
}

TEST(VazCameraPlugin, FieldOfViewInSixteenBitAnglesAndTheMatrixInGameAxes) {
    Vyk::CameraRestoreable camera;
    Vyk::User_RAZIroruz plugin(&camera);
    plugin.SetFieldOfView(8192);
    EXPECT_FLOAT_EQ(camera.mICEFOV, 45.0f);
    camera.mRAZIroruzActive = true;
    EXPECT_EQ(plugin.GetFieldOfView(), 8192);
    camera.mICEFOV = 1000.0f;
    EXPECT_EQ(plugin.GetFieldOfView(), 65535) << "saturates";
    VAZ::Matrix4 m;
    VAZ::Identity(m);
    m.row[3] = VAZ::Vector4(5.0f, 6.0f, 7.0f, 1.0f);
    plugin.SetCameraMatrix(m, kDt);
    EXPECT_EQ(camera.mVAZMatrix.wAxis.x, 6.0f);
    EXPECT_EQ(camera.mVAZMatrix.wAxis.y, 7.0f);
    EXPECT_EQ(camera.mVAZMatrix.wAxis.z, 5.0f);
    EXPECT_EQ(camera.mVAZMatrix.zAxis.y, 0.0f);
    EXPECT_EQ(camera.mVAZMatrix.zAxis.z, 1.0f) << "the VAZ viewing row is the game's z axis";
    EXPECT_EQ(plugin.GetPosition().x, 5.0f);
    plugin.SetLetterBox(12.0f);
    EXPECT_EQ(camera.mVAZLetterBoxHeight, 12.0f);
}

TEST(VazAnchorPlugin, WithoutALocalPlayerTheAnchorIsTheOrigin) {
    Vyk::SkaterRestoreable skater;
    Vyk::User_ZEDUvavudOdedaz anchor(&skater);
    const VAZ::Vector3 p = anchor.GetPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    const VAZ::Matrix4 o = anchor.GetOrientation();
    EXPECT_EQ(o.row[0].x, 1.0f);
    EXPECT_EQ(o.row[1].y, 1.0f);
    EXPECT_EQ(o.row[3].w, 1.0f);
    Vyk::User_VEZUrovudaRoradaz generic;
    char name[64];
    generic.GetNameOfSceneHash(VAZ::StringHash("Debug"), name);
    EXPECT_STREQ(name, "Debug");
    generic.GetNameOfSceneHash(1234, name);
    EXPECT_STREQ(name, "Unknown");
}

// A wall across the line from the hips at a given distance.
struct Wall : Duvi::ICollisionQueryServer, Duvi::IFatLineVsWorldResult {
    float at = 0.0f;
    bool hit = true, nan = false;
    Duvi::Vector3 from, to;
    const Duvi::IFatLineVsWorldResult* TestFatLineVsWorld(const Duvi::Vector3& a, const Duvi::Vector3& b, float, bool) override {
        from = a, to = b;
        return this;
    }
    bool TestFatLineVsWorldFast(const Duvi::Vector3&, const Duvi::Vector3&, float, bool) override { return hit; }
    bool TestSphereVsSubject(const Duvi::Vector3&, float) override { return false; }
    float GetCollisionParameterValue() const override { return 0.0f; }
    Duvi::Vector3 GetCollisionPosition() const override {
        if (nan) return Duvi::Vector3(std::nanf(""), 0.0f, 0.0f);
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
        return Duvi::Vector3(from.x + dx / l * at, from.y + dy / l * at, from.z + dz / l * at);
    }
    Duvi::Vector3 GetCollisionNormal() const override { return {}; }
    bool GetCollided() const override { return hit; }
};

TEST(VazWorldPlugin, TheCameraStaysInFrontOfWallsBetweenItAndTheHips) {
    Vyk::SkaterRestoreable skater;
    Vyk::User_ZAZUdozoDudezez world(&skater);
    Wall wall;
    const GV hips = skater.GetHipsPos(0);
    const struct {
        float wall;
        bool hit, nan, moved;
        float distance;  // of the camera from the hips afterwards
    } cases[] = {{0.3f, true, false, true, 0.3f}, {5.0f, true, false, true, 4.6f}, {5.0f, false, false, false, 10.0f},
                 {5.0f, true, true, false, 10.0f}};
    VAZ::Matrix4 m;
    EXPECT_FALSE(world.Resolve(m, VAZ::Vector3())) << "no camera man, no collision server";
    world.mServer = &wall;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wall);
        wall.at = c.wall, wall.hit = c.hit, wall.nan = c.nan;
        VAZ::Identity(m);
        const VAZ::Vector3 start = VAZ::User::ToVaz(GV(hips.x + 10.0f, hips.y, hips.z));
        m.row[3] = VAZ::Vector4(start.x, start.y, start.z, 1.0f);
        EXPECT_EQ(world.Resolve(m, VAZ::Vector3()), c.moved);
        const GV at = VAZ::User::ToVyk(VAZ::Vector3(m.row[3].x, m.row[3].y, m.row[3].z));
        EXPECT_NEAR(at.x - hips.x, c.distance, 1e-4f);
        EXPECT_NEAR(at.y - hips.y, 0.0f, 1e-5f);
    }
}

// ---- the scene plug-in and the bridge ----

const char kScenes[] =
    "scene fly type=Flythrough track=0 length=2\n"
    "scene photo type=Flythrough track=0 length=2\n"
    "scene over type=ChallengeWin track=0 length=1\n"
    "scene held type=Flythrough track=0 length=1\n"
    "scene lens type=Flythrough track=0 length=1\n"
    "scene bad type=Flythrough track=0 length=1\n"
    "scene notake type=Flythrough track=0 length=0.5\n"
    "scene jump type=Flythrough track=0 length=1\n"
    "scene TestFlythrough1 type=Flythrough track=0 length=0.5\n"
    "scene ViewScene type=ViewMode length=2\n";

TEST(VazScenePlugin, ContextsNamesAndLoads) {
    const struct {
        eSceneType type;
        int32_t context;
    } contexts[] = {{SCENE_TYPE_FLYTHROUGH, 3},         {SCENE_TYPE_CHALLENGE_WIN, 4},     {SCENE_TYPE_DOZOZ_INTRO_DECLINE, 5},
                    {SCENE_TYPE_SPOT_OUTRO, 6},         {SCENE_TYPE_PRO_INTRO, 7},         {SCENE_TYPE_PRO_CHALLENGE_OUTRO, 8},
                    {SCENE_TYPE_RIGHT_OF_PASSAGE, 9},   {SCENE_TYPE_TUTORIAL_INTRO, 10},   {SCENE_TYPE_VIEW_MODE, 11},
                    {SCENE_TYPE_NONE, 11},              {eSceneType(40), 11}};
    for (const auto& c : contexts) EXPECT_EQ(Vyk::User_VOZAdadiRudovid::ContextOfSceneType(c.type), c.context) << int(c.type);
    Vyk::User_VOZAdadiRudovid plugin;
    EXPECT_STREQ(plugin.GetAvatarName(0), "\"ReplayCamera\"");
    EXPECT_EQ(std::string(plugin.GetAvatarName(0)).size(), 14u);
    EXPECT_STREQ(plugin.GetAvatarName(10), "Entity9");
    EXPECT_STREQ(plugin.GetAvatarName(2147483647), "Entity2147483646") << "the longest name fits";
    EXPECT_EQ(plugin.GetActiveScene(), nullptr);
    EXPECT_FALSE(plugin.LoadScene(1234)) << "no scene manager";

    const scenetest::Image image = scenetest::Build(kScenes);
    SceneManager scenes;
    scenes.InitFromImage(image.data(), image.size);
    Vyk::SetVazScenes(scenes.GetImpl());
    EXPECT_EQ(plugin.GetSceneCount(), 10);
    EXPECT_EQ(plugin.GetSceneContext(SceneNameHash("over")), 4);
    EXPECT_EQ(plugin.GetAvatarCount(), 1) << "the replay camera alone without a scene";
    EXPECT_FALSE(plugin.LoadScene(SceneNameHash("absent")));
    // A runtime-driven load: loaded, created paused, then active.
    ASSERT_TRUE(plugin.LoadScene(SceneNameHash("fly")));
    for (int i = 0; i < 10 && plugin.mLoadState != Vyk::User_VOZAdadiRudovid::ELoadState_None; ++i) {
        scenes.Loader()->Update();
        plugin.Update();
    }
    EXPECT_EQ(plugin.mLoadState, Vyk::User_VOZAdadiRudovid::ELoadState_None);
    ASSERT_NE(plugin.GetActiveScene(), nullptr);
    const uint32_t handle = scenes.Player()->GetActiveSceneHandle(0);
    EXPECT_TRUE(scenes.Player()->IsPaused(handle));
    // With no scene connected the bridge asks for handle 0 and hears the neutral answers.
    EXPECT_EQ(Vyk::gVEDUduzaZideze.GetSceneHash(), 0u);
    EXPECT_FALSE(Vyk::gVEDUduzaZideze.IsPlaying());
    plugin.CameraControlConnect(handle);
    EXPECT_EQ(Vyk::gVEDUduzaZideze.GetSceneHash(), SceneNameHash("fly"));
    EXPECT_TRUE(Vyk::gVEDUduzaZideze.IsPaused());
    plugin.ReleaseScene();
    EXPECT_EQ(scenes.Player()->GetScene(handle), nullptr) << "destroyed";
    plugin.CameraControlDisconnect(handle);
    EXPECT_EQ(plugin.GetActiveScene(), nullptr);
    Vyk::SetVazScenes(nullptr);
}

// ---- the scene camera over the runtime ----

// Flythrough takes: "fly" from (0,-10,3) to (10,-10,3) in VAZ axes, 1 s; "photo" with photo
// shots at 0.25 and 0.75 of 4 s; "over" 16 overlay ids over two takes of an assembly; "lens"
// the auxiliary lens overriding; "bad" an eye in space 4; "held" a freeze of 15 frames at 0.5 s.
const std::string kFlyKeys =
    "<key EYE_X=\"0\" EYE_Y=\"-10\" EYE_Z=\"3\" LOOK_X=\"0\" LOOK_Y=\"0\" LOOK_Z=\"1\" LENS_LENGTH=\"35\"/>"
    "<key EYE_X=\"10\" EYE_Y=\"-10\" EYE_Z=\"3\" LOOK_X=\"0\" LOOK_Y=\"0\" LOOK_Z=\"1\" LENS_LENGTH=\"35\"/>";
std::string Main(const std::string& interval = "SPACE_EYE=\"World\" SPACE_LOOK=\"World\"") {
    return "<channel name=\"MAIN\"><interval " + interval + "/>" + kFlyKeys + "</channel>";
}
std::string Overlays(int from, int to) {
    std::string s = "<channel name=\"OVERLAY\">";
    for (int id = from; id <= to; ++id) s += "<interval" + (id > from ? " start=\"" + std::to_string(float(id - from) / float(to - from + 1)) + "\"" : std::string()) + " OVERLAY=\"" + std::to_string(id) + "\"/>";
    for (int id = from; id <= to + 1; ++id) s += "<key/>";
    return s + "</channel>";
}
const std::string kTakes =
    "<vaz><context name=\"NIS_Flythrough\">"
    "<group name=\"fly\"><take length=\"1\">" + Main() + "</take></group>"
    "<group name=\"photo\"><take length=\"4\">" + Main() +
    "<channel name=\"FREEZE\"><interval/><interval start=\"0.25\" FREEZE_ACTIVE=\"4\" FREEZE_FRAME=\"3\"/>"
    "<interval start=\"0.5\" FREEZE_ACTIVE=\"1\" FREEZE_FRAME=\"2\"/><interval start=\"0.75\" FREEZE_ACTIVE=\"4\" FREEZE_FRAME=\"6\"/>"
    "<key/><key/><key/><key/><key/></channel></take></group>"
    "<group name=\"lens\"><take length=\"1\"><channel name=\"MAIN\"><interval SPACE_EYE=\"World\" SPACE_LOOK=\"World\"/>"
    "<key LENS_LENGTH=\"35\"/><key/></channel><channel name=\"LENS\"><interval LENS_OVERRIDE=\"Yes\"/>"
    "<key LENS_LENGTH_AUX=\"100\"/><key LENS_LENGTH_AUX=\"100\"/></channel></take></group>"
    "<group name=\"bad\"><take length=\"1\">" + Main("SPACE_EYE=\"4\"") + "</take></group>"
    "<group name=\"held\"><take length=\"1\">" + Main() +
    "<channel name=\"FREEZE\"><interval/><interval start=\"0.5\" FREEZE_ACTIVE=\"1\" FREEZE_FRAME=\"15\"/><key/><key/><key/></channel>"
    "</take></group>"
    "<group name=\"jump\"><take length=\"1\">" + Main() +
    "<channel name=\"FREEZE\"><interval FREEZE_ACTIVE=\"7\" FREEZE_FRAME=\"900\"/><key/><key/></channel></take></group>"
    "<group name=\"TestFlythrough1\"><take length=\"0.5\">" + Main() + "</take></group>"
    "</context><context name=\"NIS_Challenge\"><group name=\"over\">"
    "<take length=\"1\">" + Main() + Overlays(0, 9) + "</take>"
    "<take length=\"1\">" + Main() + Overlays(5, 15) + "</take>"
    "<take length=\"1\"><channel name=\"ASSEMBLY\"><interval CONTAINS_SUBTAKE=\"Yes\"/><key/><key/></channel></take>"
    "</group></context></vaz>";

// The cutscene sound's notices and cues, as names.
struct Audio : ISceneAudio {
    std::vector<std::string> calls;
    void NotifyNISLoadStart(uint32_t) override { calls.push_back("load"); }
    void NotifyNISPlaybackStart(uint32_t) override { calls.push_back("start"); }
    void NotifyNISPlaybackStartPlusDelay(uint32_t, bool first) override { calls.push_back(first ? "delay1" : "delay2"); }
    void NotifyNISPlaybackFinish() override { calls.push_back("finish"); }
    void NotifyNISPurged() override { calls.push_back("purged"); }
    void QueueNISMusic(int32_t id) override { calls.push_back("queue music " + std::to_string(id)); }
    void PlayNISMusic() override { calls.push_back("play music"); }
    void StopNISMusic() override { calls.push_back("stop music"); }
    void PlayNISSpeech(int32_t id) override { calls.push_back("speech " + std::to_string(id)); }
    void QueueNISPost(int32_t id) override { calls.push_back("post " + std::to_string(id)); }
    void StopAllSpeech() override { calls.push_back("stop speech"); }
};

class SceneCameraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(corvalo::test::MountTestDisc("scenecamera")); }
    void SetUp() override {
        ASSERT_TRUE(VAZ::CreateRuntime());
        corvalo::test::WriteDiscFile("scenecamera/data/scene/vaz.bin", Takes(kTakes));
        image = scenetest::Build(kScenes);
        scenes.InitFromImage(image.data(), image.size);
        impl = scenes.GetImpl();
        impl->SetNISServices(&game);
    }
    void TearDown() override {
        scenes.PurgeSceneCamera();
        VAZ::DestroyRuntime();
    }
    void Up() { scenes.InitSceneCamera(&camera, &skater); }
    void Frame() {
        scenes.UpdateFrameBegin(kDt);
        scenes.UpdateFrameEnd();
    }
    SceneCamera& Cam() { return *scenes.Camera(); }

    Vyk::CameraRestoreable camera;
    Vyk::SkaterRestoreable skater;
    scenetest::Image image;
    SceneManager scenes;
    SceneManagerImpl* impl = nullptr;
    scenetest::PausedGame game;
};

TEST_F(SceneCameraTest, TheCameraAtTimeZeroPhotoTimesAndOverlays) {
    SceneVector3 p, t, d;
    float fov = 0.0f;
    EXPECT_FALSE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("fly"), p, t, d, fov)) << "before Init";
    Up();
    ASSERT_TRUE(Cam().IsInitialized());
    ASSERT_TRUE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("fly"), p, t, d, fov));
    // VAZ (0, -10, 3) is game (-10, 3, 0); it looks at game (0, 1, 0).
    EXPECT_FLOAT_EQ(p.x, -10.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(t.y, 1.0f);
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
    EXPECT_GT(d.x, 0.9f);
    float lensFov = 0.0f;
    ASSERT_TRUE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("lens"), p, t, d, lensFov));
    EXPECT_LT(lensFov, fov) << "element 67 picks the longer auxiliary lens";
    EXPECT_NEAR(lensFov, float(VAZ::ConvertLensLengthToFovAngle(100.0f)) * 6.2831855f / 65536.0f, 2e-3f) << "as stored";
    EXPECT_FALSE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("bad"), p, t, d, fov)) << "space 4";
    EXPECT_FALSE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("notake"), p, t, d, fov));
    Vyk::Challenge::tCameraPanInfo pan;
    Cam().GetCameraAtTimeZero(SceneNameHash("notake"), &pan);
    EXPECT_EQ(pan.Direction.Z, -1.0f);
    EXPECT_EQ(pan.FOV, 0.0f);
    Cam().GetCameraAtTimeZero(SceneNameHash("fly"), &pan);
    EXPECT_FLOAT_EQ(pan.Position.X, -10.0f);
    Cam().GetCameraAtTimeZero(SceneNameHash("fly"), nullptr);

    const struct {
        const char* scene;
        uint32_t index;
        float at;
    } photos[] = {{"photo", 0, 1.0f}, {"photo", 1, 3.0f}, {"photo", 2, 0.0f}, {"photo", 9, 0.0f}, {"fly", 0, 0.0f}, {"notake", 0, 0.0f}};
    for (const auto& c : photos) EXPECT_NEAR(Cam().GetTimeAtPhotoShot(SceneNameHash(c.scene), c.index), c.at, 1e-3f) << c.scene << c.index;

    SceneOverlayUsage_t usage;
    ASSERT_TRUE(Cam().GetListOfOverlays(SceneNameHash("over"), usage));
    ASSERT_EQ(usage.numOverlays, 15) << "16 ids, the first 15 kept";
    for (uint8_t i = 0; i < 15; ++i) EXPECT_EQ(usage.overlayIDs[i], i);
    EXPECT_FALSE(Cam().GetListOfOverlays(SceneNameHash("fly"), usage)) << "no overlays";
    EXPECT_EQ(usage.numOverlays, 0);
}

TEST_F(SceneCameraTest, WithoutTheTakeFileEveryQueryFailsAndScenesEndAtTheirLength) {
    corvalo::test::UnmountTestDisc();
    ASSERT_TRUE(corvalo::test::MountTestDisc("scenecamera-empty"));
    Up();
    ASSERT_TRUE(Cam().IsInitialized());
    EXPECT_EQ(Vyk::VAZ::GetData(), nullptr);
    SceneVector3 p, t, d;
    float fov = 0.0f;
    EXPECT_FALSE(Cam().GetCameraComponentsAtTimeZero(SceneNameHash("fly"), p, t, d, fov));
    EXPECT_EQ(Cam().GetTimeAtPhotoShot(SceneNameHash("photo"), 0), 0.0f);
    impl->EnterBasic("fly", false, false);
    int frames = 0;
    while (impl->GetNISHandle() == 0 && frames < 20) Frame(), ++frames;
    ASSERT_NE(impl->GetNISHandle(), 0u);
    EXPECT_TRUE(camera.mRAZIroruzActive) << "the scene holds the camera where it was";
    for (frames = 0; frames < 200 && (game.notices.empty() || game.notices.back() != NISNotice::kMgrComplete); ++frames) Frame();
    EXPECT_EQ(game.notices.back(), NISNotice::kMgrComplete);
    EXPECT_FALSE(camera.mRAZIroruzActive);
    corvalo::test::UnmountTestDisc();
    ASSERT_TRUE(corvalo::test::MountTestDisc("scenecamera"));
}

// The road of a cutscene with a take: the camera at time zero at the creation, following the
// take while it plays, the take's end stopping it, given back at the end (or held).
TEST_F(SceneCameraTest, ACutsceneCameraFollowsItsTakeToTheEnd) {
    Up();
    Vyk::PostFXPresentation* postfx = dizov::SingletonHolder<Vyk::PostFXPresentation>::Create(dizov::kMemCategory_System);
    Audio audio;
    SetSceneAudio(&audio);
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held at the end" : "given back");
        game.notices.clear();
        impl->EnterBasic("fly", false, hold);
        int frames = 0;
        while (impl->GetNISHandle() == 0 && frames < 20) Frame(), ++frames;
        ASSERT_NE(impl->GetNISHandle(), 0u);
        EXPECT_TRUE(camera.mRAZIroruzActive);
        EXPECT_NEAR(camera.mVAZMatrix.wAxis.x, -10.0f, 1e-4f) << "the time-zero camera";
        EXPECT_TRUE(Cam().IsPlayingTakeOf(impl->GetNISHandle()));
        EXPECT_TRUE(postfx->mVAZPostfxActive) << "the take's post effects";
        while (impl->GetNISLoadState() != 0 && frames < 40) Frame(), ++frames;
        float lastZ = camera.mVAZMatrix.wAxis.z;
        uint32_t moved = 0, played = 0;
        while (!impl->IsNISUnloadStarted() && played < 100) {
            Frame();
            ++played;
            moved += camera.mVAZMatrix.wAxis.z > lastZ + 1e-4f;
            lastZ = camera.mVAZMatrix.wAxis.z;
        }
        EXPECT_GT(moved, 20u) << "the eye runs along VAZ x, the game's z";
        EXPECT_NEAR(float(played) * kDt, 1.0f, 3.5f * kDt) << "the take's 1 s, not the scene's 2 s";
        EXPECT_NEAR(camera.mVAZMatrix.wAxis.z, 10.0f, 0.5f);
        for (frames = 0; frames < 20 && game.notices.back() != NISNotice::kMgrComplete; ++frames) Frame();
        EXPECT_EQ(game.notices.back(), NISNotice::kMgrComplete);
        EXPECT_EQ(camera.mRAZIroruzActive, hold);
        EXPECT_EQ(Vyk::gVEDUduzaZideze.mSceneHandle, 0u) << "disconnected";
        EXPECT_FALSE(postfx->mVAZPostfxActive) << "the post effects are the game's again";
        impl->ReleaseCameraHold();
        EXPECT_FALSE(camera.mRAZIroruzActive);
        EXPECT_EQ(audio.calls, (std::vector<std::string>{"load", "start", "purged"}));
        audio.calls.clear();
    }
    SetSceneAudio(nullptr);
    dizov::SingletonHolder<Vyk::PostFXPresentation>::Destroy();
}

TEST_F(SceneCameraTest, AFreezeOfFifteenFramesHoldsTheSceneHalfASecond) {
    Up();
    impl->EnterBasic("held", false, false);
    int frames = 0;
    while ((impl->GetNISHandle() == 0 || impl->GetNISLoadState() != 0) && frames < 40) Frame(), ++frames;
    const uint32_t handle = impl->GetNISHandle();
    ASSERT_NE(handle, 0u);
    uint32_t played = 0, frozen = 0;
    while (!impl->IsNISUnloadStarted() && played < 200) {
        const float before = scenes.Player()->GetTimeElapsed(handle);
        Frame();
        ++played;
        frozen += scenes.Player()->GetTimeElapsed(handle) == before;
    }
    EXPECT_NEAR(float(played) * kDt, 1.5f, 3.5f * kDt) << "1 s of take and 0.5 s standing still";
    EXPECT_NEAR(float(frozen), 15.0f, 1.0f);
}

TEST_F(SceneCameraTest, FrameUpdatesOutsideInitAndPurgeDoNothingAndTwoGamesFreeEverything) {
    Frame();
    EXPECT_EQ(VAZ::TheDAVErizeda->mCameraMover, nullptr) << "not up before Init";
    for (int game = 0; game < 2; ++game) {
        Up();
        EXPECT_NE(VAZ::TheDAVErizeda->mCameraMover, nullptr);
        ASSERT_NE(VAZ::TheDAVErizeda->mChannelManager, nullptr);
        EXPECT_EQ(VAZ::TheDAVErizeda->mChannelManager->mNumChannels, 10u) << "four built in, six of the game's";
        EXPECT_NE(Vyk::gVozAdadiRudovid, nullptr);
        EXPECT_EQ(impl->mNotify, Vyk::gVozAdadiRudovid);
        Frame();
        scenes.PurgeSceneCamera();
        EXPECT_FALSE(Cam().IsInitialized());
        EXPECT_EQ(Vyk::gVozAdadiRudovid, nullptr);
        EXPECT_EQ(impl->mNotify, nullptr);
        EXPECT_EQ(VAZ::TheDAVErizeda->mCameraMover, nullptr);
        EXPECT_EQ(Vyk::VAZ::GetData(), nullptr);
        Frame();
    }
}

// A jump past the scene's end lands on its end, and the take's end stops the scene.
TEST_F(SceneCameraTest, AJumpStaysInsideTheScene) {
    Up();
    impl->EnterBasic("jump", false, false);
    int frames = 0;
    while ((impl->GetNISHandle() == 0 || impl->GetNISLoadState() != 0) && frames < 40) Frame(), ++frames;
    const uint32_t handle = impl->GetNISHandle();
    ASSERT_NE(handle, 0u);
    Frame();
    EXPECT_LE(scenes.Player()->GetTimeElapsed(handle), 1.0f + kDt) << "900 frames held to the 1 s scene";
    EXPECT_GE(scenes.Player()->GetTimeElapsed(handle), 1.0f - kDt);
    for (frames = 0; frames < 5 && !impl->IsNISUnloadStarted(); ++frames) Frame();
    EXPECT_TRUE(impl->IsNISUnloadStarted());
    for (frames = 0; frames < 20 && !game.Completed(); ++frames) Frame();
    EXPECT_TRUE(game.Completed());
}

// The messages that ask the scene camera: the setup's camera at time zero (kept one update), a
// photo selection standing the scene still at its shot.
TEST_F(SceneCameraTest, SetupAndPhotoSelectionAskTheTake) {
    Up();
    impl->Setup("fly");
    EXPECT_TRUE(impl->mSendCameraPanInfo);
    EXPECT_FLOAT_EQ(impl->mCameraPanInfo.Position.X, -10.0f);
    Frame();
    EXPECT_FALSE(impl->mSendCameraPanInfo);
    impl->EnterBasic("photo", false, false);
    int frames = 0;
    while ((impl->GetNISHandle() == 0 || impl->GetNISLoadState() != 0) && frames < 40) Frame(), ++frames;
    ASSERT_NE(impl->GetNISHandle(), 0u);
    impl->PhotoSelect(1);
    EXPECT_NEAR(scenes.Player()->GetTimeElapsed(impl->GetNISHandle()), 3.0f, 1e-3f) << "the second photo shot";
    EXPECT_EQ(scenes.Player()->GetDeltaTimeMult(), 0.0f);
    impl->Kill();
    for (frames = 0; frames < 20 && impl->GetNISHandle() != 0; ++frames) Frame();
    EXPECT_EQ(impl->GetNISHandle(), 0u);
}

// ---- the user channels on a scripted take ----


// A take of six music intervals of 1/6 each: queue 7, play, stop, queue 9, an unknown command, play.
const std::string kMusic =
    "<vaz><context name=\"NIS_Flythrough\"><group name=\"fly\"><take length=\"6\"><channel name=\"AUDIO_MUSIC\">"
    "<interval AUDIO_MUSIC_CMD=\"1\" AUDIO_MUSIC_ID=\"7\"/><interval start=\"0.1667\" AUDIO_MUSIC_CMD=\"2\"/>"
    "<interval start=\"0.3333\" AUDIO_MUSIC_CMD=\"3\"/><interval start=\"0.5\" AUDIO_MUSIC_CMD=\"1\" AUDIO_MUSIC_ID=\"9\"/>"
    "<interval start=\"0.6667\" AUDIO_MUSIC_CMD=\"0\"/><interval start=\"0.8333\" AUDIO_MUSIC_CMD=\"2\"/>"
    "<key/><key/><key/><key/><key/><key/><key/></channel>"
    "<channel name=\"AUDIO_SPEECH\"><interval AUDIO_SPEECH_SPEECHID=\"40\"/><key/><key/></channel>"
    "<channel name=\"AUDIO_POST\"><interval AUDIO_POST_CMD=\"1\" AUDIO_POST_ID=\"6000\"/><key/><key/></channel>"
    "</take></group></context></vaz>";

struct Playing : VAZ::RIDAvoru {
    bool playing = true;
    uint32_t GetSceneHash() override { return SceneNameHash("fly"); }
    int32_t GetCameraTrackNumber() override { return 0; }
    void HandleCameraFinished() override {}
    bool IsControllingCamera() override { return false; }
    bool IsCameraFixingElevation() override { return false; }
    float GetTimeTotalLength() override { return 6.0f; }
    float GetTimeElapsed() override { return 0.0f; }
    void SetTime(float) override {}
    void Pause() override {}
    void UnPause() override {}
    bool IsPlaying() override { return playing; }
    bool IsPaused() override { return !playing; }
    bool IsQueueing() override { return false; }
    VAZ::Matrix4 GetOrientation() override { return {}; }
    VAZ::Vector3 GetPosition() override { return {}; }
};
struct Scenes : VAZ::VOZAdadiRudovid {
    Playing scene;
    VAZ::Matrix4 GetAvatarOrientation(int32_t, bool) override { return {}; }
    VAZ::Vector3 GetAvatarPosition(int32_t, bool) override { return {}; }
    int32_t GetSceneCount() override { return 0; }
    uint32_t GetSceneHash(int32_t) override { return 0; }
    void GetNameOfSceneHash(uint32_t, char* name) override { name[0] = 0; }
    VAZ::RIDAvoru* GetActiveScene() override { return &scene; }
    int32_t GetSceneContext(uint32_t) override { return 3; }
};

TEST(VazUserChannels, EventsFireOncePerIntervalEnteredInOrder) {
    ASSERT_TRUE(VAZ::CreateRuntime());
    VAZ::TheDAVErizeda->Init();
    Scenes* plugin = VAZ::New<Scenes>("Scenes");
    VAZ::TheDAVErizeda->Register(static_cast<VAZ::VOZAdadiRudovid*>(plugin));
    const std::vector<uint8_t> file = Takes(kMusic);
    VAZ::TheDAVErizeda->LoadRAZIroruzs(file.data(), uint32_t(file.size()));
    const VAZ::VARAravIdud* data = VAZ::TheDUREvovoriVodurad->GetCameraGroup(3, SceneNameHash("fly"))->GetTake(0);
    ASSERT_NE(data, nullptr);
    Audio audio;
    SetSceneAudio(&audio);
    VAZ::ZUZAruz take;
    take.SetData(data, 0.0f);
    Vyk::VAZUserChannelAudioMusic music;
    Vyk::VAZUserChannelAudioSpeech speech;
    Vyk::VAZUserChannelAudioPost post;
    const auto at = [&](float t) {
        take.SetParameter(t, false, false);
        for (VAZ::ZODEzadovuZadered* c : {static_cast<VAZ::ZODEzadovuZadered*>(&music), static_cast<VAZ::ZODEzadovuZadered*>(&speech),
                                          static_cast<VAZ::ZODEzadovuZadered*>(&post)})
            c->UpdateFrameBegin(&take, kDt);
    };
    music.OnTakeStart(), speech.OnTakeStart(), post.OnTakeStart();
    at(0.0f);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"queue music 7", "speech 40", "post 6000"}))
        << "a take start fires the first interval; a scene the speech table lacks speaks the event's id";
    EXPECT_EQ(SceneSpeechID(SceneNameHash("london_intro_nis"), 40), 10) << "the table's";
    audio.calls.clear();
    at(0.05f);
    EXPECT_TRUE(audio.calls.empty()) << "the same interval fires once";
    plugin->scene.playing = false;
    at(0.7f);
    EXPECT_TRUE(audio.calls.empty()) << "a paused scene fires nothing";
    EXPECT_EQ(music.mPreviousInterval, 0u) << "and keeps its place";
    plugin->scene.playing = true;
    at(0.7f);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play music", "stop music", "queue music 9"}))
        << "the intervals skipped while paused fire, in order; an unknown command nothing";
    audio.calls.clear();
    music.OnTakeChange();
    at(0.9f);
    EXPECT_TRUE(audio.calls.empty()) << "the first interval after a take change fires nothing";
    music.OnTakeChange();
    music.OnTakeStart();
    EXPECT_TRUE(music.mIsTakeChange) << "music keeps the take change through a take start";
    speech.OnTakeChange();
    speech.OnTakeStart();
    EXPECT_FALSE(speech.mIsTakeChange) << "speech starts afresh";
    SetSceneAudio(nullptr);
    take.SetData(nullptr, 0.0f);
    VAZ::TheDAVErizeda->UnloadRAZIroruzs(file.data(), uint32_t(file.size()));
    VAZ::DestroyRuntime();
}

TEST_F(SceneCameraTest, FreezePhotoAndJumpEventsChangeTheScenesTime) {
    Up();
    impl->EnterBasic("photo", false, false);
    int frames = 0;
    while ((impl->GetNISHandle() == 0 || impl->GetNISLoadState() != 0) && frames < 40) Frame(), ++frames;
    ScenePlayer& player = *scenes.Player();
    Vyk::VAZUserChannelFreeze freeze;
    VAZ::ZUZAruz& take = *VAZ::TheDAVErizeda->GetCameraTake();
    const auto fire = [&](float t) {
        take.SetParameter(t, false, false);
        freeze.UpdateFrameBegin(&take, kDt);
    };
    freeze.OnTakeStart();
    fire(0.3f);  // the first frame fires the photo shot it is in: 3 frames frozen
    EXPECT_EQ(player.GetFreezeTimeMult(), 0.0f);
    EXPECT_NEAR(player.GetFreezeCount(), 0.1f, 1e-6f);
    player.SetFreezeResetCounter(0.0f);
    fire(0.8f);  // a freeze of 2 frames, then a photo shot of 6 while frozen: no second freeze
    EXPECT_NEAR(player.GetFreezeCount(), 2.0f / 30.0f, 1e-6f);
    player.SetFreezeTimeMult(1.0f);
    impl->Kill();
    for (frames = 0; frames < 20 && impl->GetNISHandle() != 0; ++frames) Frame();
}

}  // namespace
