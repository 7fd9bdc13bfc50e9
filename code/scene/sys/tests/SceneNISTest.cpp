// The scene manager's cutscene machine over the real loader and player, with the game around it
// faked: the pause, the fades, the NIS manager's opacity, teleport wait and skip, the notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/scene/sys/tests/SceneImage.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace Vyk::Scene;

struct FakeGame : ISceneNISServices {
    bool paused = true, fades = true, fading = false, skipInput = false;
    float alpha = 255.0f;
    bool teleportWait = false, teleportHandedOver = false, introWait = true;
    uint32_t skips = 0;
    std::vector<std::string> notices;

    bool IsSimPaused() const override { return paused; }
    bool HasFades() const override { return fades; }
    bool IsBeginTransitionActive() const override { return fading; }
    void SetSkaterAlpha(float a) override { alpha = a; }
    void SetWaitForIntroNIS(bool wait) override { introWait = wait; }
    void HandOverSkaterTeleportWait() override {
        if (teleportWait) teleportHandedOver = true;
        teleportWait = false;
    }
    bool IsSkipInputActive() const override { return skipInput; }
    void SkipNIS() override { ++skips; }
    void Send(NISNotice n) override {
        static const char* names[] = {"load start", "load finish", "load finish challenge", "unload start", "complete"};
        notices.push_back(names[int(n)]);
    }
};

constexpr float kDt = 1.0f / 30.0f;

const char kScenes[] =
    "scene fly type=Flythrough length=0.5 location=1,2,3\n"
    "scene win type=ChallengeWin length=0.5\n"
    "scene TestFlythrough1 type=Flythrough length=0.25\n"
    "scene ViewScene type=ViewMode length=2\n";

class SceneNISTest : public ::testing::Test {
protected:
    void SetUp() override {
        image = scenetest::Build(kScenes);
        scenes.InitFromImage(image.words.data(), image.size);
        impl = scenes.GetImpl();
        ASSERT_NE(impl, nullptr);
        impl->SetNISServices(&game);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scenes.UpdateFrameBegin(kDt);
    }
    // The transition manager's fade: begun on one frame, over on the next.
    void Fade() {
        game.fading = true;
        Frames(1);
        game.fading = false;
        Frames(1);
    }
    scenetest::Image image;
    SceneManager scenes;
    SceneManagerImpl* impl = nullptr;
    FakeGame game;
};

TEST_F(SceneNISTest, TheRoadToTheCompletionWaitsForThePauseAndBothFades) {
    impl->EnterBasic("fly", true, true);
    EXPECT_EQ(game.notices, std::vector<std::string>{"load start"});
    EXPECT_EQ(impl->GetNISLoadState(), 1);
    EXPECT_TRUE(scenes.Player()->GetCameraHoldAtEnd());
    game.paused = false;
    Frames(3);
    EXPECT_EQ(impl->GetNISLoadState(), 1) << "nothing loads before the simulation is paused";
    game.paused = true;
    Frames(3);
    EXPECT_EQ(impl->GetNISLoadState(), 1) << "the fade to black has not begun";
    EXPECT_EQ(game.alpha, 255.0f);
    Fade();
    EXPECT_EQ(game.alpha, 0.0f) << "hidden for the scene";
    EXPECT_FALSE(game.introWait);
    Frames(4);  // loaded, created, announced, played
    EXPECT_EQ(game.notices, (std::vector<std::string>{"load start", "load finish", "load finish challenge"}));
    ASSERT_EQ(impl->GetNISLoadState(), 0);
    const uint32_t handle = impl->GetNISHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(scenes.Player()->IsPlaying(handle));
    EXPECT_FALSE(scenes.IsInCharacterNIS()) << "a flythrough has no characters";
    Frames(20);  // 0.5 s: the scene ends at its length
    EXPECT_EQ(game.notices.back(), "unload start");
    EXPECT_TRUE(impl->IsNISUnloadStarted());
    EXPECT_EQ(impl->GetNISHandle(), handle) << "destroyed only after the second fade";
    game.teleportWait = true;
    Fade();
    Frames(2);
    EXPECT_EQ(game.notices.back(), "complete");
    EXPECT_EQ(impl->GetNISHandle(), 0u);
    EXPECT_EQ(game.alpha, 255.0f);
    EXPECT_TRUE(game.teleportHandedOver);
    EXPECT_EQ(scenes.Player()->GetNumActiveScenes() ? scenes.Player()->GetActiveSceneHandle(0) : 0u, 0u);
    const size_t said = game.notices.size();
    Frames(10);
    EXPECT_EQ(game.notices.size(), said) << "idle: nothing more is said";
}

TEST_F(SceneNISTest, ASecondRequestIsDroppedButItsFlagsAreKept) {
    game.fades = false;
    impl->EnterBasic("fly", false, false);
    Frames(1);
    impl->EnterBasic("win", true, true);
    EXPECT_TRUE(scenes.Player()->GetCameraHoldAtEnd()) << "stored before the drop";
    Frames(6);
    ASSERT_NE(impl->GetNISHandle(), 0u);
    EXPECT_EQ(scenes.Player()->GetSceneHash(impl->GetNISHandle()), SceneNameHash("fly"));
    EXPECT_EQ(game.alpha, 255.0f) << "hidden only when asked before the load";
    EXPECT_EQ(std::count(game.notices.begin(), game.notices.end(), "load start"), 1);
}

TEST_F(SceneNISTest, SkipsAndKills) {
    game.fades = false;
    struct Case {
        const char* scene;
        bool kill;
        bool stops;
    };
    const Case cases[] = {{"fly", false, true}, {"win", false, false}, {"win", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.kill ? " kill" : " skip"));
        game.notices.clear();
        impl->EnterBasic(c.scene, false, false);
        Frames(5);
        ASSERT_NE(impl->GetNISHandle(), 0u);
        game.skipInput = true;
        Frames(1);
        EXPECT_EQ(game.skips, 1u) << "the skip input goes to the NIS manager";
        game.skipInput = false;
        game.skips = 0;
        if (c.kill) impl->Kill();
        else impl->Skip();
        Frames(1);
        EXPECT_EQ(impl->IsNISUnloadStarted(), c.stops);
        Frames(30);  // stopped or ended at its length, then unloaded
        EXPECT_EQ(game.notices.back(), "complete");
        EXPECT_EQ(impl->GetNISHandle(), 0u);
    }
}

TEST_F(SceneNISTest, AFailedCreationStillCompletesAndAFadeThatNeverComesTimesOut) {
    // No "nosuch" and, in this directory, a fallback that is present: it plays instead.
    game.fades = false;
    impl->EnterBasic("nosuch", false, false);
    Frames(5);
    ASSERT_NE(impl->GetNISHandle(), 0u);
    EXPECT_EQ(scenes.Player()->GetSceneHash(impl->GetNISHandle()), SceneNameHash("TestFlythrough1"));
    Frames(30);
    EXPECT_EQ(game.notices.back(), "complete");

    // A directory without the fallback: nothing can be created, the request ends all the same.
    SceneManager bare;
    const scenetest::Image one = scenetest::Build("scene fly type=Flythrough length=0.5\n");
    bare.InitFromImage(one.words.data(), one.size);
    FakeGame other;
    other.fades = false;
    bare.GetImpl()->SetNISServices(&other);
    bare.GetImpl()->EnterBasic("nosuch", true, false);
    for (int i = 0; i < 10; ++i) bare.UpdateFrameBegin(kDt);
    EXPECT_EQ(other.notices.back(), "complete");
    EXPECT_EQ(other.alpha, 255.0f) << "the skater shown again";

    // A fade that never begins is given up after 10 s, and the cutscene goes on.
    game.fades = true;
    game.notices.clear();
    impl->EnterBasic("fly", false, false);
    Frames(int(SceneManagerImpl::kWaitTimeOut / kDt) + 2);
    EXPECT_EQ(impl->GetNISLoadState(), 2) << "loading after the time-out";
}

// A stop that comes while the cutscene still loads ends the request: nothing is announced or
// played after it, and the completion comes however early the stop was.
TEST_F(SceneNISTest, AKillDuringTheLoadCompletesWithoutPlaying) {
    game.fades = false;
    const struct {
        bool paused;  // false: the load waits for the pause when the kill comes
        int framesBeforeKill;
    } cases[] = {{false, 0}, {false, 3}, {true, 0}, {true, 1}, {true, 2}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paused ? "paused" : "running") + ", killed after " + std::to_string(c.framesBeforeKill) + " frames");
        game.notices.clear();
        game.paused = c.paused;
        impl->EnterBasic("fly", true, false);
        Frames(c.framesBeforeKill);
        ASSERT_NE(impl->GetNISLoadState(), 0) << "still loading";
        impl->Kill();
        for (int i = 0; i < 10 && game.notices.back() != "complete"; ++i) {
            Frames(1);
            const uint32_t handle = impl->GetNISHandle();
            EXPECT_FALSE(handle && scenes.Player()->IsPlaying(handle)) << "played after the kill";
        }
        ASSERT_EQ(game.notices.back(), "complete");
        const auto stop = std::find(game.notices.begin(), game.notices.end(), "unload start");
        ASSERT_NE(stop, game.notices.end());
        EXPECT_EQ(std::find(stop, game.notices.end(), "load finish"), game.notices.end()) << "announced after the stop";
        EXPECT_EQ(impl->GetNISLoadState(), 0);
        EXPECT_EQ(impl->GetNISHandle(), 0u);
        for (uint32_t slot = 0; slot < scenes.Player()->GetNumActiveScenes(); ++slot)
            EXPECT_EQ(scenes.Player()->GetActiveSceneHandle(slot), 0u) << "a scene left behind in slot " << slot;
        EXPECT_EQ(game.alpha, 255.0f) << "the skater shown again";
        // The machine takes the next request.
        game.paused = true;
        game.notices.clear();
        impl->EnterBasic("fly", false, false);
        Frames(40);
        EXPECT_EQ(game.notices.back(), "complete");
    }
}

// A character the game's asset managers cannot load (here there are none) fails its request:
// the scene still loads, plays without it and completes.
TEST_F(SceneNISTest, ASceneWhoseCharacterCannotBeLoadedPlaysWithoutItAndCompletes) {
    SceneManager manager;
    const scenetest::Image one = scenetest::Build("scene story type=Story length=0.5\n  character somebody db=scene/a.abin anim=a_0\n");
    manager.InitFromImage(one.words.data(), one.size);
    FakeGame other;
    other.fades = false;
    manager.GetImpl()->SetNISServices(&other);
    manager.GetImpl()->EnterBasic("story", false, false);
    bool played = false;
    for (int i = 0; i < 60 && (other.notices.empty() || other.notices.back() != "complete"); ++i) {
        manager.UpdateFrameBegin(kDt);
        const uint32_t handle = manager.GetImpl()->GetNISHandle();
        played |= handle && manager.Player()->IsPlaying(handle);
    }
    EXPECT_TRUE(played);
    ASSERT_FALSE(other.notices.empty());
    EXPECT_EQ(other.notices.back(), "complete");
}

TEST_F(SceneNISTest, ViewModeTwiceLoadsOnceAndCountsAsACharacterScene) {
    impl->SetViewMode(true);
    impl->SetViewMode(true);
    Frames(3);
    const uint32_t view = impl->GetViewSceneHandle();
    ASSERT_NE(view, 0u);
    EXPECT_EQ(scenes.Player()->GetNumActiveScenes(), 1u) << "one view scene";
    EXPECT_TRUE(scenes.IsInCharacterNIS());
    impl->SetViewMode(false);
    EXPECT_EQ(impl->GetViewSceneHandle(), 0u);
    EXPECT_FALSE(scenes.IsInCharacterNIS());
    impl->SetViewMode(false);  // nothing to stop
}

}  // namespace
