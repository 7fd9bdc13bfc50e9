// The editor's animator: the load of "cacanim" through the file loader, the runtime it builds,
// the clips it plays over the bind pose and its return to the idle clip, and the editor opening
// unanimated on a missing, empty or broken database.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/be/cac/CACAnimator.h"
#include "code/fe/FrontEndManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "entitytypes/Entity.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/OSThread.h"
#include "packages/vyk/vykrecipes/tests/RecipeTestSupport.h"
#include "scaffold/tests/ReportCapture.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"
#include "tools/abin/AbinTool.h"

namespace {

using namespace Vyk::CAC;
using Name36 = Util::FastString<36>;

constexpr const char* kFile = "cacanim/data/anim/cacanim.abin";
constexpr uint32_t kFrameMs = 33;

// The figure the player animates.
class Figure : public Vyk::Entity {
public:
    void Reload() override {}
    Vector3 GetPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Matrix GetTransform() const override { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
    void SetTransform(const Matrix&) override {}
};

std::vector<uint8_t> DemoDatabase() {
    const std::string text = corvalo::test::ReadHostFile(std::string(CORVALO_DISC_SOURCES) + "/anim/cacanim.xml");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(corvalo::tools::abin::BuildFromDescription(text, bytes, error)) << error;
    return bytes;
}

class CACAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(recipes::test::MountOnce("cacanim"));
        if (!dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()) {
            ASSERT_NE(dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE), nullptr);
        }
    }
    // The drive's file table is read at mount: it is read again after each change.
    static void Write(const std::vector<uint8_t>& bytes) {
        corvalo::test::WriteDiscFile(kFile, std::span<const uint8_t>(bytes));
        platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());
    }
    static void Remove() {
        std::filesystem::remove(corvalo::test::DiscPath() / kFile);
        platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());
    }
    // Init, then the read on the device thread: waits for the flag, whatever the host's speed.
    void Load(CACAnimator& animator) {
        animator.Init();
        EXPECT_TRUE(animator.IsAnimLoading() || animator.IsAnimLoaded());
        ASSERT_TRUE(corvalo::test::WaitUntil([&] { return animator.IsAnimLoaded(); }, [] { Qe::Thread::ThreadSleep(1); }));
        EXPECT_FALSE(animator.IsAnimLoading());
    }
    static int32_t Bone(const CACAnimator& a, const char* name) {
        return a.GetPlaybackData()->mHir->GetBone(Util::FastString<30>(name));
    }
    static const AnimCmdSys::Matrix& Global(CACAnimator& a, int32_t bone) { return a.GetAnim()->GetPoseBuffer().Get()[bone]; }
    // Updates until the current clip has played `seconds`.
    static void Play(CACAnimator& a, float seconds) {
        for (float t = 0.0f; t < seconds; t += float(kFrameMs) / 1000.0f) a.Update(kFrameMs);
    }
    Figure figure;
};

TEST_F(CACAnimatorTest, TheDemoDatabaseBuildsTheRuntimeAndTheIdleSwaysTheHipsOverTheBindPose) {
    Write(DemoDatabase());
    CACAnimator animator;
    EXPECT_FALSE(animator.IsAnimLoaded());
    EXPECT_FALSE(animator.IsAnimLoading());
    // Before the load nothing plays.
    animator.AssociateToEntity(&figure);
    animator.PlayAnimation(eCaCAnimation_ShirtPositive);
    animator.Update(kFrameMs);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_None);
    Load(animator);
    ASSERT_NE(animator.GetPlaybackData(), nullptr);
    EXPECT_EQ(CACAnimator::GetPlaybackDataManager()->GetPlaybackData(Name36(kCACPlaybackDataName), 0), animator.GetPlaybackData());
    EXPECT_NE(Zadivo::DataBaseManager::Get()->GetDataBase(Name36(kCACAnimationDBName)), nullptr);
    ASSERT_NE(animator.GetAnim(), nullptr) << "the figure associated before the load gets its player once the runtime exists";
    EXPECT_TRUE(animator.Enabled());

    const int32_t hips = Bone(animator, "Hips");
    ASSERT_GE(hips, 0);
    EXPECT_NEAR(animator.GetBindPose()[hips].mTrans.y, 1.0f, 1e-4f) << "rig_TPose: the hips 1 m over the trajectory";

    animator.PlayAnimation(eCaCAnimation_Idle);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_Idle);
    EXPECT_EQ(animator.GetAnim()->GetBaseAnimName(), Name36("CAC_STAND_NEUTRAL_IDLE"));
    // A quarter of the sway: the hips 3 cm to the side, still 1 m up (the clip adds to the bind pose).
    Play(animator, 0.5f);
    EXPECT_NEAR(Global(animator, hips).wAxis.x, 0.03f, 0.004f);
    EXPECT_NEAR(Global(animator, hips).wAxis.y, 1.0f, 1e-3f);
    const int32_t head = Bone(animator, "Head");
    EXPECT_NEAR(Global(animator, head).wAxis.y, 1.68f, 1e-3f);

    // The bind pose alone, whatever plays.
    animator.GetAnim()->mUseBindPoseOnly = 1;
    animator.Update(kFrameMs);
    EXPECT_NEAR(Global(animator, hips).wAxis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Global(animator, hips).wAxis.y, 1.0f, 1e-5f);
    animator.GetAnim()->mUseBindPoseOnly = 0;

    // A name the database lacks gives no tree.
    Zadivo::AnimPool pool;
    EXPECT_EQ(animator.GetAnim()->GetAnimTree(pool, Name36("CAC_NOT_A_CLIP")), nullptr);

    animator.Purge();
    EXPECT_FALSE(animator.IsAnimLoaded());
    EXPECT_EQ(animator.GetAnim(), nullptr);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_None);
    EXPECT_EQ(animator.GetIdleAnimation(), eCaCAnimation_Idle);
    EXPECT_EQ(CACAnimator::GetPlaybackDataManager()->GetPlaybackData(Name36(kCACPlaybackDataName), 0), nullptr);
    EXPECT_EQ(Zadivo::DataBaseManager::Get()->GetDataBase(Name36(kCACAnimationDBName)), nullptr);
}

TEST_F(CACAnimatorTest, ReactionsReturnToTheIdleChosenMeanwhileAndRepeatsAreIgnoredButTheIdleRestarts) {
    Write(DemoDatabase());
    CACAnimator animator;
    Load(animator);
    animator.AssociateToEntity(&figure);
    ASSERT_NE(animator.GetAnim(), nullptr);
    animator.PlayAnimation(eCaCAnimation_Idle);

    // The idle restarts even while it is current.
    Play(animator, 0.3f);
    ASSERT_GT(animator.GetAnim()->GetCurrAnim()->GetTime(), 0.2f);
    animator.PlayAnimation(eCaCAnimation_Idle);
    EXPECT_EQ(animator.GetAnim()->GetCurrAnim()->GetTime(), 0.0f);

    // A shirt reaction; asking for it again while it plays changes nothing.
    animator.PlayAnimation(eCaCAnimation_ShirtPositive);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_ShirtPositive);
    Play(animator, 0.2f);
    const float t = animator.GetAnim()->GetCurrAnim()->GetTime();
    ASSERT_GT(t, 0.1f);
    animator.PlayAnimation(eCaCAnimation_ShirtPositive);
    EXPECT_EQ(animator.GetAnim()->GetCurrAnim()->GetTime(), t);

    // The head idle chosen during the reaction is only recorded, and starts when it ends.
    animator.SetIdleAnimation(eCaCAnimation_HeadIdle, false);
    EXPECT_EQ(animator.GetIdleAnimation(), eCaCAnimation_HeadIdle);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_ShirtPositive);
    Play(animator, 0.6f);  // the 20-frame reaction is 0.63 s long
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_HeadIdle);
    EXPECT_EQ(animator.GetAnim()->GetBaseAnimName(), Name36("CAC_HEAD_NEUTRAL_IDLE"));

    // Forced, a new idle starts at once; on the idle clip a new idle starts unforced too.
    animator.SetIdleAnimation(eCaCAnimation_Idle, true);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_Idle);
    animator.SetIdleAnimation(eCaCAnimation_HeadIdle, false);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_HeadIdle);

    // A second association replaces the first figure's player.
    Figure other;
    animator.AssociateToEntity(&other);
    ASSERT_NE(animator.GetAnim(), nullptr);
    animator.DisassociateFromEntity();
    EXPECT_EQ(animator.GetAnim(), nullptr);
    animator.Update(kFrameMs);  // nothing to animate
}

TEST_F(CACAnimatorTest, AClipTheDatabaseLacksKeepsTheCurrentClipPlaying) {
    // The rig and its idle alone.
    const std::string text = R"(<abin name="cacanim">
  <skaterrig codec="RD" pose="rig_TPose"/>
  <clip name="CAC_STAND_NEUTRAL_IDLE" fps="30" frames="30" loops="1" codec="RD">
    <keyed hierarchy="0"><key frame="0" bone="Hips" t="0 0 0"/><key frame="29" bone="Hips" t="0.02 0 0"/></keyed>
  </clip>
</abin>)";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(corvalo::tools::abin::BuildFromDescription(text, bytes, error)) << error;
    Write(bytes);
    CACAnimator animator;
    Load(animator);
    animator.AssociateToEntity(&figure);
    animator.PlayAnimation(eCaCAnimation_Idle);
    Play(animator, 0.3f);
    animator.PlayAnimation(eCaCAnimation_GesturesRock);
    EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_Idle);
    ASSERT_NE(animator.GetAnim()->GetCurrAnim(), nullptr) << "the idle again, from its start";
    EXPECT_EQ(animator.GetAnim()->GetCurrAnim()->GetTime(), 0.0f);
}

// A database that cannot be had: reported, counted as loaded, and the figure gets no player.
TEST_F(CACAnimatorTest, AMissingEmptyOrBrokenDatabaseOpensTheEditorUnanimated) {
    const std::vector<uint8_t> whole = DemoDatabase();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool write;
        const char* report;
    } cases[] = {{"missing", {}, false, "could not be read or is empty"},
                 {"empty", {}, true, "could not be read or is empty"},
                 {"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)), true, "the database refuses the file"},
                 {"no skeleton", std::vector<uint8_t>(whole.begin(), whole.begin() + 48), true, "the database"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Remove();
        if (c.write) Write(c.bytes);
        corvalo::test::Reports reports;
        CACAnimator animator;
        Load(animator);
        EXPECT_NE(reports.Text().find(c.report), std::string::npos) << reports.Text();
        EXPECT_EQ(animator.GetPlaybackData(), nullptr);
        EXPECT_EQ(CACAnimator::GetPlaybackDataManager()->GetPlaybackData(Name36(kCACPlaybackDataName), 0), nullptr);
        animator.AssociateToEntity(&figure);
        EXPECT_EQ(animator.GetAnim(), nullptr);
        animator.PlayAnimation(eCaCAnimation_Idle);
        animator.Update(kFrameMs);
        EXPECT_EQ(animator.GetCurrentAnimation(), eCaCAnimation_None);
    }
}

// The read ends on the device thread beside the main thread. The main thread spins on the host
// until it has called back, the order a fast device thread gives: the outcome is taken only after
// the main thread's next wait, so the pass that first sees it does not depend on the host. (A
// missing file ends without the drive, so the spin needs no console time.)
TEST_F(CACAnimatorTest, AReadThatEndedIsTakenAfterTheMainThreadsNextWaitNotAtOnce) {
    Remove();
    corvalo::test::Reports reports;
    CACAnimator animator;
    animator.Init();
    while (animator.IsReadInFlight()) {
    }
    EXPECT_FALSE(animator.IsAnimLoaded());
    EXPECT_TRUE(animator.IsAnimLoading());
    OSYieldThread();
    EXPECT_TRUE(animator.IsAnimLoaded());
    EXPECT_NE(reports.Text().find("could not be read or is empty"), std::string::npos) << reports.Text();
}

}  // namespace
