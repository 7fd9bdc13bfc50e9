#include "code/anim/AnimManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/abin/AbinWriter.h"
#include "ztfilesystem/FileSystem.h"

namespace {

namespace abin = corvalo::tools::abin;
using AnimCmdSys::SQTExt;

const Util::FastString<36> kSkater("Skater");
const Util::FastString<36> kGameplay("Gameplay");

// Each case is a disc of its own holding (or lacking) data/anim/GameplayVBR.abin.
class AnimManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        ASSERT_NE(dizov::FileLoaderHolder::Create(dizov::kMemCategory_System), nullptr);
    }
    static void TearDownTestSuite() {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
    void TearDown() override { Zadivo::DataBaseManager::Destroy(); }

    void UseDisc(const std::string& name, const std::vector<uint8_t>* file) {
        if (file) corvalo::test::WriteDiscFile(name + "/data/anim/GameplayVBR.abin", *file);
        std::filesystem::create_directories(corvalo::test::DiscPath() / name);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / name).string());
    }
    bool Start() {
        mgr.mPlaybackDataManager = &pdm;
        return mgr.InitAnimSystem(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), nullptr);
    }
    static std::vector<uint8_t> DemoFile() {
        const std::string bytes =
            corvalo::test::ReadHostFile(std::filesystem::path(CORVALO_DEMO_DISC) / "data/anim/GameplayVBR.abin");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static std::vector<uint8_t> SmallSkeleton(uint32_t bones) {
        abin::AbinWriter w;
        w.SetName("Gameplay");
        abin::Hierarchy h;
        for (uint32_t b = 0; b < bones; ++b) h.parents.push_back(int32_t(b) - 1);
        h.parts = {{"Body", bones, 0, true}};
        w.Add(h);
        return w.Build();
    }

    Zadivo::PlaybackDataManager pdm;
    Anim::AnimManager mgr;
};

TEST_F(AnimManagerTest, StartsFromTheDemoDiscAndShutsDownTwice) {
    const std::vector<uint8_t> file = DemoFile();
    ASSERT_FALSE(file.empty());
    UseDisc("demo", &file);
    ASSERT_TRUE(Start());
    Zadivo::PlaybackData* pd = pdm.GetPlaybackData(kSkater, 0);
    ASSERT_NE(pd, nullptr);
    Zadivo::DataBase* db = Zadivo::DataBaseManager::Get()->GetDataBase(kGameplay);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(pd->mDBList.size(), 1u);
    EXPECT_EQ(pd->mDBList[0], db);
    EXPECT_EQ(pd->mHir, db->GetHierarchy());
    ASSERT_NE(pd->mFetchSys, nullptr);
    EXPECT_EQ(pd->mFetchSys->CodecType(), Zadivo::VBR);
    EXPECT_EQ(pd->mFetchSys->TruncationOffset(), 0.5f);
    ASSERT_NE(pd->mACS, nullptr);
    EXPECT_EQ(mgr.mBindPoseId, 0u);
    EXPECT_NE(db->GetPhysicsParam(Util::FastString<36>("phys_Tpose")), nullptr);

    // The command system fetches the disc's clips through the fetch system.
    const uint32_t n = pd->mHir->mNbBones;
    std::vector<SQTExt> pose(n), bind(n);
    AnimCmdSys::AnimCommandSystem& acs = *pd->mACS;
    const uint32_t push = uint32_t(db->GetClipByName(Util::FastString<36>("push"))->mGUID);
    acs.BeginCommandSet();
    acs.BeginCommands();
    acs.Fetch(push, 0.0f, 0.2f, 0);
    acs.ExtractSQT(pose.data());
    acs.SetSQTById(mgr.mBindPoseId);
    acs.ExtractSQT(bind.data());
    EXPECT_EQ(acs.EndCommands(), 0u);
    acs.EndCommandSet();
    acs.Sync();
    EXPECT_NEAR(pose[0].mTrans.z, 2.4f * 6.0f / 12.0f, 0.02f);  // the trajectory moved forward over 0.2 s
    EXPECT_NEAR(pose[2].mTrans.y, -0.12f, 0.01f);                // the hips lowered off the bind pose
    // The bind pose: every bone set, bone 6 moved out.
    for (uint32_t b = 0; b < n; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(bind[b].mQuat.x, 1.0f);
        EXPECT_EQ(bind[b].mScale.y, 1.0f);
        const float x = b == 0 ? 1.0f : b == 6 ? 5.0f : float(b % 2);
        EXPECT_EQ(bind[b].mTrans.x, x);
        EXPECT_EQ(bind[b].mTrans.y, b == 0 || b == 6 ? 0.0f : float((b + 1) % 2));
    }

    EXPECT_TRUE(mgr.DeInitAnimSystem());
    EXPECT_EQ(pdm.GetPlaybackData(kSkater, 0), nullptr);
    EXPECT_EQ(Zadivo::DataBaseManager::Get()->GetDataBase(kGameplay), nullptr);
    EXPECT_TRUE(mgr.DeInitAnimSystem());
}

TEST_F(AnimManagerTest, AMissingFileOrSkeletonStartsNothing) {
    abin::AbinWriter noSkeleton;
    noSkeleton.SetName("Gameplay");
    abin::Clip c;
    c.name = "lonely";
    noSkeleton.Add(c);
    const std::vector<uint8_t> bytes = noSkeleton.Build();
    const std::vector<uint8_t> demo = DemoFile();
    const std::vector<uint8_t> truncated(demo.begin(), demo.begin() + 100);
    struct Case {
        const char* disc;
        const std::vector<uint8_t>* file;
    } cases[] = {{"missing", nullptr}, {"noskeleton", &bytes}, {"truncated", &truncated}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.disc);
        UseDisc(k.disc, k.file);
        EXPECT_FALSE(Start());
        EXPECT_EQ(pdm.GetPlaybackData(kSkater, 0), nullptr);
        EXPECT_EQ(Zadivo::DataBaseManager::Get()->GetDataBase(kGameplay), nullptr);
        EXPECT_TRUE(mgr.DeInitAnimSystem());
    }
}

TEST_F(AnimManagerTest, BindPoseOfSmallAndLargeSkeletons) {
    for (uint32_t bones : {3u, 7u, 12u}) {
        SCOPED_TRACE(bones);
        const std::vector<uint8_t> file = SmallSkeleton(bones);
        UseDisc("bones" + std::to_string(bones), &file);
        ASSERT_TRUE(Start());
        Zadivo::PlaybackData* pd = pdm.GetPlaybackData(kSkater, 0);
        ASSERT_NE(pd, nullptr);
        std::vector<SQTExt> bind(bones);
        pd->mACS->BeginCommandSet();
        pd->mACS->BeginCommands();
        pd->mACS->SetSQTById(mgr.mBindPoseId);
        pd->mACS->ExtractSQT(bind.data());
        EXPECT_EQ(pd->mACS->EndCommands(), 0u);
        pd->mACS->EndCommandSet();
        pd->mACS->Sync();
        const uint32_t last = bones - 1;
        EXPECT_EQ(bind[last].mQuat.x, 1.0f);
        EXPECT_EQ(bind[last].mTrans.x, last == 6 ? 5.0f : float(last % 2));
        EXPECT_EQ(bind[last].mTrans.w, 1.0f);
        EXPECT_TRUE(mgr.DeInitAnimSystem());
    }
}

}  // namespace
