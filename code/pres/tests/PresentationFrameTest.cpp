// The presentation's frame: the first stage's steps in their order and the clock's direction
// reaching the restore, the input check, the renderer's particle and sprite callbacks, the
// camera-to-world matrix the sprites get, the visibility sets, movable objects and their region
// shadows, and when the front end is left undrawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/pres/PVSCullingSystem.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/PresentationSingletons.h"
#include "code/pres/SimRequests.h"
#include "code/scene/sys/SceneManager.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "dataman/DataMan.h"
#include "dataman/tests/DataManTestSupport.h"
#include "didarez/WorldRender.h"
#include "scaffold/CallTrace.h"
#include "vykrender/ViewMan.h"

namespace {

using Impl = Vyk::Presentation::Implementation;
using dizov::SingletonHolder;

std::mutex gTraceLock;
std::vector<std::string> gTrace;
void Record(const char* call) {
    std::lock_guard<std::mutex> lock(gTraceLock);
    gTrace.emplace_back(call);
}

// A clock standing still at one frame, going the way it is told; its update is traced.
class StillClock : public DataSystem::ITimeController {
public:
    explicit StillClock(DataSystem::eTimeControllerTimeDirection d) : mDirection(d) {}
    TimeInfo GetCurrentTime() const override { return {0, 1.0f, 1.0f, mDirection}; }
    void Update(float) override { Vyk::CallTrace("clock"); }
    bool IsInReplay() const override { return false; }
    DataSystem::eTimeControllerTimeDirection mDirection;
};

class TracedRestoreable : public DataSystem::test::RecordingRestoreable {
public:
    void Restore(const RestoreData& data, float t) override {
        Vyk::CallTrace("restore");
        RecordingRestoreable::Restore(data, t);
    }
};

// The services a first stage calls, made for one test and gone with it.
class PresentationFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonHolder<Vyk::Scene::SceneManager>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::cSpriteManager>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::ParticlePresentation>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::FlashPresentation>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::EndgameManager>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::cSplineManager>::Create(dizov::kMemCategory_System);
        SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_System);
        gTrace.clear();
        Vyk::SetCallTrace(&Record);
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        SingletonHolder<Vyk::Audio::AudioSystem>::Destroy();
        SingletonHolder<Vyk::cSplineManager>::Destroy();
        SingletonHolder<Vyk::EndgameManager>::Destroy();
        SingletonHolder<Vyk::FlashPresentation>::Destroy();
        SingletonHolder<Vyk::ParticlePresentation>::Destroy();
        SingletonHolder<Vyk::cSpriteManager>::Destroy();
        SingletonHolder<Vyk::Scene::SceneManager>::Destroy();
    }
    static std::vector<std::string> Taken() {
        std::lock_guard<std::mutex> lock(gTraceLock);
        std::vector<std::string> out;
        out.swap(gTrace);
        return out;
    }
};

TEST_F(PresentationFrameTest, TheFirstStageRestoresBetweenTheScenesCallsThenUpdatesEffectsAndSound) {
    DataSystem::test::UseDataManCategory();
    DataSystem::DataMan store(DataSystem::test::GameSettings());
    store.Ready();
    DataSystem::test::SizedProvideable provider(store, 6, 24);
    TracedRestoreable restoreable;
    store.RegisterIRestoreable(6, &restoreable);
    store.GatherAllData();
    Impl pres(&store, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    const struct {
        DataSystem::eTimeControllerTimeDirection direction;
        bool rewinding;
    } cases[] = {{DataSystem::kTimeControllerTimeDirection_Advancing, false},
                 {DataSystem::kTimeControllerTimeDirection_Rewinding, true}};
    for (const auto& c : cases) {
        pres.SetTimeController(new StillClock(c.direction));
        restoreable.mCalls.clear();
        Taken();
        pres.Stage1(1.0f / 30.0f);
        const std::vector<std::string> expected = {
            "SceneManager::UpdateFrameBegin", "clock", "restore", "SceneManager::UpdateFrameEnd",
            "cSpriteManager::Update", "ParticlePresentation::Update", "FlashPresentation::Update",
            "EndgameManager::Update", "cSplineManager::Update", "AudioSystem::Update",
        };
        EXPECT_EQ(Taken(), expected) << c.rewinding;
        ASSERT_EQ(restoreable.mCalls.size(), 1u);
        EXPECT_EQ(restoreable.mCalls[0].rewinding, c.rewinding);
    }
    EXPECT_EQ(SingletonHolder<Vyk::Audio::AudioSystem>::Get()->GetUpdates(), 2u);
    EXPECT_EQ(SingletonHolder<Vyk::cSpriteManager>::Get()->GetUpdates(), 2u);
    store.DeregisterIRestoreable(6);
}

TEST_F(PresentationFrameTest, OnlyANewInputReachesTheSceneManager) {
    Vyk::Scene::SceneManager* scenes = SingletonHolder<Vyk::Scene::SceneManager>::Get();
    const struct {
        bool newInput;
        uint32_t updates;
    } cases[] = {{false, 0}, {true, 1}, {false, 1}, {true, 2}};
    for (const auto& c : cases) {
        Impl::CheckInput(c.newInput);
        EXPECT_EQ(scenes->GetInputUpdates(), c.updates) << c.newInput;
    }
}

TEST_F(PresentationFrameTest, TheRendererCallbacksDrawParticlesThenFlashesAndTheSprites) {
    Impl::OnParticleRender();
    EXPECT_EQ(Taken(), (std::vector<std::string>{"ParticlePresentation::Draw", "FlashPresentation::Draw"}));
    Impl::OnSpritesRender();
    EXPECT_EQ(Taken(), (std::vector<std::string>{"cSpriteManager::RenderSprites"}));
    // Without the effects' services the callbacks draw nothing and do not fail.
    SingletonHolder<Vyk::ParticlePresentation>::Destroy();
    SingletonHolder<Vyk::FlashPresentation>::Destroy();
    SingletonHolder<Vyk::cSpriteManager>::Destroy();
    Impl::OnParticleRender();
    Impl::OnSpritesRender();
    EXPECT_TRUE(Taken().empty());
}

TEST_F(PresentationFrameTest, TheMovieStageStillUpdatesTheGameSound) {
    Impl pres(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    pres.Movie(1.0f / 30.0f);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"AudioSystem::Update"})) << "and nothing is restored or updated else";
}

// What the simulation hears back from the presentation side.
struct SimSide {
    void LoadStart(const cMsgNISLoadStart&) { heard.push_back("load start"); }
    void LoadFinish(const cMsgNISLoadFinish&) { heard.push_back("load finish"); }
    void UnloadStart(const cMsgNISUnloadStart&) { heard.push_back("unload start"); }
    void Complete(const cMsgNISMgrComplete&) { heard.push_back("complete"); }
    void FadeDone(const cMsgPresentationTransitionComplete&) { heard.push_back("fade done"); }
    std::vector<std::string> heard;
};

TEST_F(PresentationFrameTest, TheSceneManagersHandlersPlayACutsceneToItsCompletionAndLeaveFadesToThePresentation) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    ASSERT_TRUE(started);
    auto* pres = SingletonHolder<Vyk::PresThreadBroadcaster>::Create(dizov::kMemCategory_System);
    auto* sim = SingletonHolder<Vyk::SimThreadBroadcaster>::Create(dizov::kMemCategory_System);
    ASSERT_TRUE(pres && sim);
    SimSide side;
    Postrel::SmartHandle handles[5];
    handles[0].Set(sim->AddHandler<cMsgNISLoadStart, SimSide, SimSide>(&side, &SimSide::LoadStart, 0));
    handles[1].Set(sim->AddHandler<cMsgNISLoadFinish, SimSide, SimSide>(&side, &SimSide::LoadFinish, 0));
    handles[2].Set(sim->AddHandler<cMsgNISUnloadStart, SimSide, SimSide>(&side, &SimSide::UnloadStart, 0));
    handles[3].Set(sim->AddHandler<cMsgNISMgrComplete, SimSide, SimSide>(&side, &SimSide::Complete, 0));
    handles[4].Set(sim->AddHandler<cMsgPresentationTransitionComplete, SimSide, SimSide>(&side, &SimSide::FadeDone, 0));
    Vyk::Scene::SceneManager* scenes = SingletonHolder<Vyk::Scene::SceneManager>::Get();
    scenes->Init();  // no disc here: an empty directory
    scenes->AddEventHandlers();
    Vyk::SimRequests* requests = scenes->GetSimRequests();
    ASSERT_NE(requests, nullptr);
    scenes->AddEventHandlers();
    EXPECT_EQ(scenes->GetSimRequests(), requests) << "a second call changes nothing";

    // The scene manager plays the cutscene itself: the stand-in only answers fades. With no
    // simulation there is no fade to wait for; the scene (absent from this directory, so its
    // fallback or nothing) loads, plays and ends, and the request always ends complete.
    cMsgNISEnterBasic enter("intro", false, false, Vyk::NISPlaybackOverrides_t{});
    pres->Post(enter);
    pres->Dispatch();  // the first stage's flush
    sim->Dispatch();
    EXPECT_EQ(side.heard, (std::vector<std::string>{"load start"}));
    EXPECT_FALSE(requests->IsPlayingCutscene()) << "not the stand-in's";
    for (int frame = 0; frame < 300 && (side.heard.empty() || side.heard.back() != "complete"); ++frame) {
        scenes->UpdateFrameBegin(1.0f / 30.0f);
        sim->Dispatch();
    }
    ASSERT_GE(side.heard.size(), 4u);
    EXPECT_EQ(side.heard[1], "load finish");
    EXPECT_EQ(side.heard[side.heard.size() - 2], "unload start");
    EXPECT_EQ(side.heard.back(), "complete");
    const size_t said = side.heard.size();
    scenes->UpdateFrameBegin(1.0f / 30.0f);  // nothing plays: nothing more is said
    sim->Dispatch();
    EXPECT_EQ(side.heard.size(), said);
    // Fades are the presentation's own (none here): the stand-in leaves them alone.
    cMsgPresentationTransitionStart fade(Vyk::VISUAL_TRANSITION_TYPE_BLACK_FADE, Vyk::VISUAL_TRANSITION_DIRECTION_OUT);
    pres->Post(fade);
    pres->Dispatch();
    sim->Dispatch();
    EXPECT_EQ(side.heard.size(), said);

    scenes->ReleaseEventHandlers();
    EXPECT_EQ(scenes->GetSimRequests(), nullptr);
    pres->Post(enter);
    pres->Dispatch();
    sim->Dispatch();
    EXPECT_EQ(side.heard.size(), said) << "released: no one answers";
    for (Postrel::SmartHandle& h : handles) h.Release();
    SingletonHolder<Vyk::SimThreadBroadcaster>::Destroy();
    SingletonHolder<Vyk::PresThreadBroadcaster>::Destroy();
}

TEST(PresentationCamera, TheCameraToWorldMatrixUndoesTheViewAndHoldsTheEye) {
    const struct {
        Vyk::Render::Vector4 eye, target, up;
    } cases[] = {
        {{0, 0.38f, -8, 1}, {0, 0.38f, -10, 1}, {0, 1, 0, 0}},
        {{12, 3, 4, 1}, {-5, 0, 9, 1}, {0, 1, 0, 0}},
        {{-1, 20, 0, 1}, {0, 0, 0, 1}, {0, 0, -1, 0}},
    };
    for (const auto& c : cases) {
        Vyk::Render::ViewCamera cam;
        cam.SetLookAt(c.target, c.eye, c.up);
        float inverse[4][4];
        Vyk::CameraToWorldOfView(cam.mV, inverse);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += cam.mV[i][k] * inverse[k][j];
                EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-4f) << i << " " << j;
            }
        float eye[3];
        Vyk::CameraPositionOfView(cam.mV, eye);
        EXPECT_NEAR(eye[0], c.eye.x, 1e-4f);
        EXPECT_NEAR(eye[1], c.eye.y, 1e-4f);
        EXPECT_NEAR(eye[2], c.eye.z, 1e-4f);
    }
}

Vyk::PVSCullingSystem::Box B(float x0, float y0, float z0, float x1, float y1, float z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

TEST(PVSCullingSystem, TheCameraPicksTheFirstSetWhoseBoxHoldsItEdgesIncluded) {
    Vyk::PVSCullingSystem pvs(17);
    EXPECT_EQ(pvs.GetNumberOfVisibleSets(), 3);
    const struct {
        float at[3];
        int32_t set;
    } cases[] = {
        {{0, 0, 0}, 0},     {{50, 50, 70}, 0},  {{-50, -50, -50}, 0}, {{0, 0, 100}, -1}, {{0, 0, 110}, 1},
        {{100, 150, 270}, 1}, {{0, 0, 285}, -1}, {{0, 0, 300}, 2},      {{300, 150, 800}, 2}, {{0, 0, 801}, -1},
        {{60, 0, 0}, -1},   {{0, 0, -51}, -1},
    };
    for (const auto& c : cases) {
        pvs.Update(c.at);
        EXPECT_EQ(pvs.GetCurrentVisibleSet(), c.set) << c.at[0] << " " << c.at[1] << " " << c.at[2];
    }
}

TEST(PVSCullingSystem, OnlyBoxesWhollyInsideACurrentVolumeAreCulled) {
    Vyk::PVSCullingSystem pvs(17);
    const struct {
        float camera[3];
        Vyk::PVSCullingSystem::Box box;
        bool culled;
    } cases[] = {
        {{0, 0, 0}, B(0, 0, 200, 10, 10, 210), true},
        {{0, 0, 0}, B(-100, -150, 120, 300, 150, 800), true},  // the volume itself
        {{0, 0, 0}, B(0, 0, 110, 10, 10, 130), false},         // straddles the volume's near face
        {{0, 0, 0}, B(0, 0, 790, 10, 10, 801), false},
        {{0, 0, 0}, B(0, 0, 0, 10, 10, 10), false},
        {{0, 0, 200}, B(0, 0, 0, 10, 10, 10), true},            // set 1's first volume
        {{0, 0, 200}, B(0, 0, 400, 10, 10, 410), true},         // and its second
        {{0, 0, 200}, B(0, 0, 70, 10, 10, 90), false},          // between them
        {{0, 0, 500}, B(0, 0, 250, 10, 10, 300), true},
        {{0, 0, 100}, B(0, 0, 200, 10, 10, 210), false},        // in no camera box
    };
    for (const auto& c : cases) {
        pvs.Update(c.camera);
        EXPECT_EQ(pvs.CullBoundingBox(c.box), c.culled) << c.camera[2] << " " << c.box.min[2] << " " << c.box.max[2];
    }
    // The same box through the world data's own box type.
    pvs.Update(cases[0].camera);
    didarez::tAABB world;
    world.m_Min = {0, 0, 200, 1};
    world.m_Max = {10, 10, 210, 1};
    EXPECT_TRUE(pvs.CullBoundingBox(world));
}

TEST(PVSCullingSystem, OtherLevelsHaveNoSetsAndCullNothing) {
    for (int32_t level : {0, 10, 16, 18}) {
        Vyk::PVSCullingSystem pvs(level);
        EXPECT_EQ(pvs.GetNumberOfVisibleSets(), 0) << level;
        const float camera[3] = {0, 0, 0};
        pvs.Update(camera);
        EXPECT_EQ(pvs.GetCurrentVisibleSet(), -1);
        EXPECT_FALSE(pvs.CullBoundingBox(B(0, 0, 200, 10, 10, 210)));
    }
}

TEST(MovableObjects, ObjectsAreCountedOnceEachUpToThirtyTwo) {
    Impl pres(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    std::vector<didarez::tDMO> objects(Impl::kDMOCapacity + 1);
    pres.AddDMOInstance(nullptr);
    for (didarez::tDMO& o : objects) pres.AddDMOInstance(&o);
    EXPECT_EQ(pres.GetDMOCount(), Impl::kDMOCapacity) << "the 33rd is refused";
    EXPECT_EQ(pres.FindDMO(&objects.back()), nullptr);
    pres.AddDMOInstance(&objects[3]);  // again: overwritten, not counted twice
    EXPECT_EQ(pres.GetDMOCount(), Impl::kDMOCapacity);
    pres.RemoveDMOInstance(&objects[3]);
    pres.RemoveDMOInstance(&objects[3]);
    pres.RemoveDMOInstance(&objects.back());  // never added
    EXPECT_EQ(pres.GetDMOCount(), Impl::kDMOCapacity - 1);
    pres.AddDMOInstance(&objects.back());  // the freed entry takes it
    EXPECT_EQ(pres.GetDMOCount(), Impl::kDMOCapacity);
    EXPECT_NE(pres.FindDMO(&objects.back()), nullptr);
}

TEST(MovableObjects, OnlyAChangeOfMoreThanASixtyFiveThousandthMovesAnObject) {
    const float step = 1.0f / 65536.0f;
    const struct {
        int row, column;
        float change;
        bool moved;
    } cases[] = {{0, 0, 0.0f, false}, {3, 0, step, false},    {1, 2, -step, false}, {3, 2, 2 * step, true},
                 {0, 1, -2 * step, true}, {3, 1, 5.0f, true}, {2, 2, std::numeric_limits<float>::quiet_NaN(), true}};
    for (const auto& c : cases) {
        float a[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 0.5f, -10}};
        float b[4][3];
        std::memcpy(b, a, sizeof a);
        b[c.row][c.column] += c.change;
        EXPECT_EQ(Impl::TransformMoved(a, b), c.moved) << c.row << " " << c.column << " " << c.change;
    }
}

TEST(MovableObjects, EachGroundKindHasItsShadowTextureAndAnyOtherAPlainOne) {
    Impl pres(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    // Stand-ins told apart by their addresses only.
    alignas(16) static unsigned char slots[5][64];
    renderengine::Texture* t[5];
    for (int k = 0; k < 5; ++k) t[k] = reinterpret_cast<renderengine::Texture*>(slots[k]);
    for (int k = 0; k < 4; ++k) pres.m_pDMOShadowTexture[k] = t[k];
    renderengine::Texture* white = t[4];
    pres.m_pWhiteTexture = white;
    const struct {
        uint64_t region;
        renderengine::Texture* texture;
    } cases[] = {{0xd852b026096aec25ull, t[0]}, {0x96c7c32b3a375b52ull, t[1]}, {0x850000ea673971a4ull, t[2]},
                 {0xd2ea6c6106bb36a8ull, t[3]}, {0, white},                    {0xd852b026096aec24ull, white}};
    for (const auto& c : cases) {
        const Impl::RegionShadow s = pres.RegionShadowOf(c.region);
        EXPECT_EQ(s.texture, c.texture) << std::hex << c.region;
        if (c.texture != white) continue;
        // No kind: straight down over the unit square, on the ground.
        EXPECT_EQ(s.light[0], 0.0f);
        EXPECT_EQ(s.light[1], 1000.0f);
        EXPECT_EQ(s.light[2], 0.0f);
        EXPECT_EQ(s.min.x, 0.0f);
        EXPECT_EQ(s.min.y, 0.0f);
        EXPECT_EQ(s.max.x, 1.0f);
        EXPECT_EQ(s.max.y, 1.0f);
        EXPECT_EQ(s.height, 0.0f);
    }
}

TEST(FrontEndSkip, TheEndGameOrAChallengesStartBehindBlackCutsceneOrTeleportSkipsTheFrontEnd) {
    using F = Impl::eFadeTransitionType;
    const int32_t none = -1, pro = Impl::kChallengeTypeProChallenge, tutorial = Impl::kChallengeTypeTutorial, other = 23;
    const struct {
        bool endgame;
        F fade;
        float transition;
        bool intro, teleport;
        int32_t challenge;
        bool skip;
    } cases[] = {
        {false, F::eFadeNone, 0, false, false, pro, false},
        {true, F::eFadeNone, 0, false, false, none, true},  // the end game alone
        {false, F::eFadeToBlack, 1.0f, false, false, pro, true},
        {false, F::eFadeToBlack, 0.99f, false, false, pro, false},  // not black yet
        {false, F::eFadeToColor, 1.0f, false, false, pro, false},
        {false, F::eFadeToBlack, 1.0f, false, false, none, false},  // no main challenge
        {false, F::eFadeToBlack, 1.0f, false, false, tutorial, false},
        {false, F::eFadeNone, 0, true, false, tutorial, true},
        {false, F::eFadeNone, 0, true, false, other, false},
        {false, F::eFadeNone, 0, true, false, pro, true},
        {false, F::eFadeNone, 0, false, true, other, true},
        {false, F::eFadeNone, 0, false, true, none, false},
        {false, F::eFadeToBlack, 1.0f, false, false, other, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Impl::SkipsFERender(c.endgame, c.fade, c.transition, c.intro, c.teleport, c.challenge), c.skip)
            << c.endgame << " " << int(c.fade) << " " << c.transition << " " << c.intro << " " << c.teleport << " "
            << c.challenge;
    // Before Init the facade skips nothing.
    Vyk::Presentation facade;
    EXPECT_FALSE(facade.ShouldSkipFERender());
}

}  // namespace
