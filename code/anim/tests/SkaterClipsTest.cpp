// The demo disc's riding clips hold the body as a skater would: played the way the skater plays
// them (the clip fetched, added onto the rig's bind pose, the skeleton posed from it), the hands
// hang well under the shoulders whenever the skater rolls, pushes, turns or lands, and the arms
// move in the clips that throw them about.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/anim/AnimManager.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using AnimCmdSys::SQTExt;
using Matrix = AnimCmdSys::Matrix;
using Name36 = Util::FastString<36>;

class SkaterClips : public ::testing::Test {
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
    void SetUp() override {
        platform::dvd::SetDiscRoot(CORVALO_DEMO_DISC);
        mgr.mPlaybackDataManager = &pdm;
        ASSERT_TRUE(mgr.InitAnimSystem(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), nullptr));
        pd = pdm.GetPlaybackData(Name36("Skater"), 0);
        ASSERT_NE(pd, nullptr);
        db = Zadivo::DataBaseManager::Get()->GetDataBase(Name36("Gameplay"));
        ASSERT_NE(db, nullptr);
        bind = db->GetPose(Name36("rig_Tpose"));
        ASSERT_NE(bind, nullptr);
        const Zadivo::HierarchyData& h = *pd->mHir;
        for (uint32_t b = 0; b < uint32_t(h.mNbBones); ++b) parents.push_back(h.Parents()[b]);
    }
    void TearDown() override {
        mgr.DeInitAnimSystem();
        Zadivo::DataBaseManager::Destroy();
    }

    int32_t Bone(const char* name) const { return pd->mHir->GetBone(Util::FastString<30>(name)); }

    // The model-space matrices of every bone at `time` seconds into the clip.
    bool PoseAt(const char* clip, float time, std::vector<Matrix>& global) const {
        const Zadivo::DataHeaderSt* c = db->GetClipByName(Name36(clip));
        if (!c) return false;
        const uint32_t n = uint32_t(parents.size());
        std::vector<SQTExt> local(n);
        AnimCmdSys::AnimCommandSystem& acs = *pd->mACS;
        acs.BeginCommandSet();
        acs.BeginCommands();
        acs.Fetch(uint32_t(c->mGUID), time, time, 0);
        acs.FetchPose(uint32_t(bind->mGUID));
        acs.AddSQT(true, true);  // the clip moves; the bind pose lies under it
        acs.ExtractSQT(local.data());
        const uint32_t errors = acs.EndCommands();
        acs.EndCommandSet();
        acs.Sync();
        if (errors != 0) return false;
        global.assign(n, zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
        AnimCore::Anim_Tools::Pose(n, parents.data(), 0, global.data(), local.data());
        return true;
    }
    float Length(const char* clip) const {
        const Zadivo::DataHeaderSt* c = db->GetClipByName(Name36(clip));
        if (!c) return 0.0f;
        const Zadivo::AnimationData* a = Zadivo::detail::PayloadOf<Zadivo::AnimationData>(c);
        return float(a->mNbFrames) / float(a->mFPS);
    }

    Zadivo::PlaybackDataManager pdm;
    Anim::AnimManager mgr;
    Zadivo::PlaybackData* pd = nullptr;
    Zadivo::DataBase* db = nullptr;
    const Zadivo::DataHeaderSt* bind = nullptr;
    std::vector<int32_t> parents;
};

TEST_F(SkaterClips, TheHandsHangUnderTheShouldersWhileRollingPushingTurningAndLanding) {
    const char* clips[] = {"idle", "push", "turn_left", "turn_right", "land", "crouch", "R_PUSHLSP_HSTR_N_0_CYC1"};
    const struct {
        const char *hand, *shoulder;
    } sides[] = {{"LeftHand", "LeftArm"}, {"RightHand", "RightArm"}};
    for (const char* clip : clips) {
        const float length = Length(clip);
        ASSERT_GT(length, 0.0f) << clip;
        for (int k = 0; k <= 8; ++k) {
            const float t = length * float(k) / 8.0f;
            std::vector<Matrix> g;
            ASSERT_TRUE(PoseAt(clip, t, g)) << clip;
            for (const auto& s : sides) {
                const int32_t hand = Bone(s.hand), shoulder = Bone(s.shoulder);
                ASSERT_GE(hand, 0);
                ASSERT_GE(shoulder, 0);
                const float drop = g[size_t(shoulder)].wAxis.y - g[size_t(hand)].wAxis.y;
                EXPECT_GE(drop, 0.3f) << clip << " at " << t << " s, " << s.hand;
                // Not folded up behind the back either: the hand stays beside or before the body.
                EXPECT_GE(g[size_t(hand)].wAxis.z, -0.15f) << clip << " at " << t << " s, " << s.hand;
            }
        }
    }
}

TEST_F(SkaterClips, TheArmsMoveInTheClipsThatThrowThemAbout) {
    // The hand's highest point over the clip against its lowest: a pop throws the arms up, a bail
    // flails them, a get-up pushes off the ground, pushing swings them.
    const struct {
        const char* clip;
        float rise;  // at least, metres
    } rows[] = {{"ollie", 0.4f}, {"wipeout", 0.6f}, {"W_RECOVERY_ONFRONT_N_0_N", 0.3f}, {"grind_ollie", 0.2f}};
    const int32_t hand = Bone("LeftHand");
    ASSERT_GE(hand, 0);
    for (const auto& r : rows) {
        float lo = 1e9f, hi = -1e9f;
        const float length = Length(r.clip);
        ASSERT_GT(length, 0.0f) << r.clip;
        for (int k = 0; k <= 16; ++k) {
            std::vector<Matrix> g;
            ASSERT_TRUE(PoseAt(r.clip, length * float(k) / 16.0f, g)) << r.clip;
            lo = std::min(lo, g[size_t(hand)].wAxis.y), hi = std::max(hi, g[size_t(hand)].wAxis.y);
        }
        EXPECT_GE(hi - lo, r.rise) << r.clip;
    }
    // Pushing swings the hands forward and back against each other.
    std::vector<Matrix> a, b;
    ASSERT_TRUE(PoseAt("push", 0.0f, a));
    ASSERT_TRUE(PoseAt("push", 0.2f, b));
    const int32_t right = Bone("RightHand");
    EXPECT_GT(a[size_t(hand)].wAxis.z - b[size_t(hand)].wAxis.z, 0.2f);
    EXPECT_GT(b[size_t(right)].wAxis.z - a[size_t(right)].wAxis.z, 0.2f);
}

}  // namespace
