// A playing cutscene's subtitles: the scene's subtitler is made with the scene, posts its key
// frames while the subtitles are shown, and is cleared on each way out: the scene stopping, the
// skip input, the purge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "TwMalloc/ICoreAllocator.h"
#include "code/fe/SubtitleManager.h"
#include "code/fe/subtitler/SubTitler.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/scene/sys/tests/SceneImage.h"
#include "dizov/MemCategoryMap.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "tools/subtitle/SubtitleTool.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::Scene;
using Qe::Localizer::LocalizerManager;

struct QuietGame : ISceneNISServices {
    bool skipInput = false;
    std::vector<NISNotice> notices;
    bool IsSimPaused() const override { return true; }
    bool HasFades() const override { return false; }
    bool IsBeginTransitionActive() const override { return false; }
    void SetSkaterAlpha(float) override {}
    void SetWaitForIntroNIS(bool) override {}
    void HandOverSkaterTeleportWait() override {}
    bool IsSkipInputActive() const override { return skipInput; }
    void SkipNIS() override {}
    void Send(NISNotice n) override { notices.push_back(n); }
};

struct Host : ISceneSubtitleHost {
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = nullptr;
    bool shown = true;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetSubtitleBroadcaster() const override { return pres; }
    bool AreSubtitlesShown() const override { return shown; }
};

struct Posted {
    std::vector<int32_t> ids;
    void On(const cMsgSetSubtitle& m) { ids.push_back(m.fHalID); }
};

constexpr float kDt = 1.0f / 30.0f;

const char kScenes[] =
    "scene fly type=Flythrough length=2\n"
    "scene TestFlythrough1 type=Flythrough length=0.25\n";

class SceneSubtitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        static const bool started = manager.InitEventSystem();
        ASSERT_TRUE(started);
        EventSys::ClearQueues(-1);
        mHandle = mPres.AddHandler<cMsgSetSubtitle, Posted, Posted>(&mPosted, &Posted::On, 0);
        Vyk::FE::SubtitleManager* subtitles = dizov::SingletonHolder<Vyk::FE::SubtitleManager>::Create(dizov::kMemCategory_FE);
        ASSERT_NE(subtitles, nullptr);
        std::string error;
        ASSERT_TRUE(corvalo::tools::subtitle::Build("cutscene fly\n  0.1 LINE_A\n  0.5 NULL\n  1.0 LINE_B\n", mFile, error)) << error;
        ASSERT_TRUE(subtitles->InitFromImage(mFile.data(), uint32_t(mFile.size())));
        image = scenetest::Build(kScenes);
        scenes.InitFromImage(image.words.data(), image.size);
        impl = scenes.GetImpl();
        ASSERT_NE(impl, nullptr);
        impl->SetNISServices(&game);
        host.pres = &mPres;
        scenes.Player()->SetSubtitleHost(&host);
    }
    void TearDown() override {
        Postrel::Handler::Destroy(mHandle);
        EventSys::ClearQueues(-1);
        dizov::SingletonHolder<Vyk::FE::SubtitleManager>::Destroy();
    }
    // Frames of the scene manager; the ids posted on the way.
    std::vector<int32_t> Frames(int n) {
        mPosted.ids.clear();
        for (int i = 0; i < n; ++i) {
            scenes.UpdateFrameBegin(kDt);
            mPres.Dispatch();
        }
        return mPosted.ids;
    }
    // Asks for "fly" and runs it until it plays; its subtitler is there.
    uint32_t Playing() {
        impl->EnterBasic("fly", false, false);
        Frames(5);
        const uint32_t handle = impl->GetNISHandle();
        const Scene* scene = scenes.Player()->GetScene(handle);
        EXPECT_TRUE(scene && scene->GetSubtitler() && scene->GetSubtitler()->HasSubtitles());
        return handle;
    }
    static int32_t H(const char* label) { return int32_t(LocalizerManager::StringHash(label)); }
    const Vyk::FE::SubTitler* Subtitler(uint32_t handle) const {
        const Scene* scene = scenes.Player()->GetScene(handle);
        return scene ? scene->GetSubtitler() : nullptr;
    }

    Vyk::PresThreadBroadcaster mPres;
    Posted mPosted;
    HHANDLER mHandle{};
    std::vector<uint8_t> mFile;
    scenetest::Image image;
    SceneManager scenes;
    SceneManagerImpl* impl = nullptr;
    QuietGame game;
    Host host;
};

using Ids = std::vector<int32_t>;

TEST_F(SceneSubtitleTest, KeyFramesFollowTheScenesTimeOnlyWhileShown) {
    const uint32_t handle = Playing();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Frames(8), Ids{H("LINE_A")}) << "0.1 s in";
    EXPECT_EQ(Frames(12), Ids{0}) << "NULL clears at 0.5 s";
    host.shown = false;
    EXPECT_EQ(Frames(30), Ids{}) << "subtitles off: nothing is posted";
}

TEST_F(SceneSubtitleTest, EachWayOutClearsTheSubtitle) {
    enum class Way { kStop, kSkipInput, kPurge };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"the scene stops at its end", Way::kStop},
                          {"the skip input, refused", Way::kSkipInput},
                          {"the scene is destroyed", Way::kPurge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t handle = Playing();
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(Frames(8), Ids{H("LINE_A")});
        switch (c.way) {
            case Way::kStop:
                EXPECT_EQ(Frames(70), (Ids{0, H("LINE_B"), 0, 0})) << "at 2 s the scene stops and the line it shows goes, cleared again at the purge";
                EXPECT_EQ(impl->GetNISHandle(), 0u);
                break;
            case Way::kSkipInput:
                game.skipInput = true;
                EXPECT_EQ(Frames(1), Ids{0});
                game.skipInput = false;
                EXPECT_TRUE(scenes.Player()->IsPlaying(handle)) << "the skip itself was refused";
                ASSERT_NE(Subtitler(handle), nullptr) << "cleared, kept until the purge";
                EXPECT_EQ(Frames(30), Ids{}) << "no later line after the skip input";
                impl->Kill();
                Frames(3);
                EXPECT_EQ(impl->GetNISHandle(), 0u);
                break;
            case Way::kPurge:
                mPosted.ids.clear();
                ASSERT_TRUE(scenes.Player()->Destroy(handle).IsSuccess());
                mPres.Dispatch();
                EXPECT_EQ(mPosted.ids, Ids{0});
                EXPECT_EQ(Subtitler(handle), nullptr);
                Frames(3);  // the machine sees the scene gone and completes
                EXPECT_EQ(impl->GetNISHandle(), 0u);
                break;
        }
        EXPECT_EQ(game.notices.back(), NISNotice::kMgrComplete);
        game.notices.clear();
    }
}

TEST_F(SceneSubtitleTest, ASceneWithoutSubtitlesPostsOnlyItsClears) {
    impl->EnterBasic("TestFlythrough1", false, false);
    Frames(5);
    const uint32_t handle = impl->GetNISHandle();
    ASSERT_NE(Subtitler(handle), nullptr);
    EXPECT_FALSE(Subtitler(handle)->HasSubtitles());
    EXPECT_EQ(Frames(20), (Ids{0, 0})) << "only the clears as it stops and is purged";
}

}  // namespace
