// The skater restoreable's pose replay over the demo disc's databases: frames the simulation's
// skater provider writes (its record writer and its bone lists) are restored into global bone
// matrices. The bind pose replays to the rig's bind pose; the body blends between the two frames;
// the hand programs replay over the hand databases' reference poses; a bad record keeps the last
// pose; the twist rule; databases or bones missing leave the skater without a pose.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code/pres/PresentationImpl.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/SkaterRig.h"

namespace {

using Vyk::SkaterRestoreable;
using Affine = SkaterRestoreable::Affine;
using Quat = SkaterRestoreable::Quat;
using DataSystem::IRestoreable;
using Zadivo::BlendPoseBuffer;

constexpr float kPi = 3.14159265f;

uint32_t P(int32_t frame) { return BlendPoseBuffer::PoseToken(frame); }
uint32_t W(float w) { return BlendPoseBuffer::CoefToken(w); }
uint32_t B(int32_t n) { return BlendPoseBuffer::CommandToken(n); }

Quat AboutX(float a) { return {std::sin(a / 2), 0, 0, std::cos(a / 2)}; }
Quat AboutZ(float a) { return {0, 0, std::sin(a / 2), std::cos(a / 2)}; }

// The turn of a matrix about z, read from where it takes the x axis.
float TurnZ(const Affine& m) { return std::atan2(m.xAxis.y, m.xAxis.x); }

// One frame's skater block: the record, both hands' words, then the pose of the rig's local bones.
struct Frame {
    std::vector<Affine> local;  // per rig bone
    std::vector<uint32_t> left, right;
    bool teleported = false;
    std::vector<uint64_t> words;  // 8-byte aligned, as the frame store hands blocks out
    uint32_t size = 0;

    IRestoreable::FrameRestoreData Data() { return {reinterpret_cast<uint8_t*>(words.data()), size}; }
};

class SkaterPose : public assets::test::GameAssetTest {
protected:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        static const bool mounted = corvalo::test::MountTestDisc("pose");
        ASSERT_TRUE(mounted);
    }
    void SetUp() override {
        GameAssetTest::SetUp();
        platform::dvd::SetDiscRoot(std::filesystem::path(CORVALO_DEMO_DISC).string());
        rig = corvalo::tools::abin::MakeSkaterRig();
        provider = std::make_unique<Vyk::SkaterProvideable>(nullptr, nullptr);
        ASSERT_TRUE(skater.Init());
        ASSERT_TRUE(skater.CanPose());
    }
    void TearDown() override {
        skater.DeInit();
        provider.reset();
        GameAssetTest::TearDown();
    }

    int32_t Bone(const char* name) const {
        for (size_t b = 0; b < rig.hierarchy.boneNames.size(); ++b)
            if (rig.hierarchy.boneNames[b] == name) return int32_t(b);
        ADD_FAILURE() << name;
        return 0;
    }
    // The rig's bind pose, bone by bone relative to its parent (the rig holds no rotations).
    Frame BindFrame() const {
        Frame f;
        const auto& h = rig.hierarchy;
        for (size_t b = 0; b < h.boneNames.size(); ++b) {
            Affine m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
            const auto& at = rig.bindPose[b];
            const int32_t parent = h.parents[b];
            const float* up = parent >= 0 ? &rig.bindPose[size_t(parent)][9] : nullptr;
            m.wAxis = {at[9] - (up ? up[0] : 0), at[10] - (up ? up[1] : 0), at[11] - (up ? up[2] : 0)};
            f.local.push_back(m);
        }
        return f;
    }
    void Turn(Frame& f, const char* bone, const Quat& q) const {
        Affine& m = f.local[size_t(Bone(bone))];
        const auto t = m.wAxis;
        m = zt::math::fpu::Matrix44AffineFromQuaternion(q);
        m.wAxis = t;
    }
    // Writes the block as the skater provider does.
    void Write(Frame& f) const {
        Vyk::SkaterProvideable::Record r;
        r.localHips = f.local[size_t(Bone("Hips"))];
        r.localSkateboard = f.local[size_t(Bone("Skateboard_Root"))];
        r.wasTeleported = f.teleported;
        r.rootPos = {0.0f, 0.0f, -10.0f};
        auto& hands = r.pose;
        hands.mNbStreams = 2;
        hands.mPartName[0][0] = "LeftHand", hands.mPartName[0][1] = "RightHand";
        hands.mPartName[1][0] = "RightHand", hands.mPartName[1][1] = "LeftHand";
        hands.mTop[0] = int32_t(f.left.size()) - 1, hands.mTop[1] = int32_t(f.right.size()) - 1;
        const uint32_t left = uint32_t(4 * f.left.size()), right = uint32_t(4 * f.right.size());
        r.leftHandOffset = Vyk::SkaterProvideable::kSkaterDataSize;
        r.rightHandOffset = r.leftHandOffset + left;
        r.poseOffset = r.rightHandOffset + right;
        uint8_t pose[Vyk::SkaterProvideable::kMaxBones * 14];
        const uint32_t poseBytes = Vyk::SkaterProvideable::WritePose(
            f.local.data(), uint32_t(f.local.size()), provider->GetRotatedBones(), provider->GetTranslatedBones(), pose);
        f.size = r.poseOffset + poseBytes;
        f.words.assign((f.size + 7) / 8, 0);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(f.words.data());
        uint8_t record[Vyk::SkaterProvideable::kSkaterDataSize];
        Vyk::SkaterProvideable::WriteSkaterData(r, record);
        std::memcpy(bytes, record, sizeof record);
        Vyk::RecordWriter w(bytes);
        for (size_t i = 0; i < f.left.size(); ++i) w.U32(r.leftHandOffset + uint32_t(4 * i), f.left[i]);
        for (size_t i = 0; i < f.right.size(); ++i) w.U32(r.rightHandOffset + uint32_t(4 * i), f.right[i]);
        std::memcpy(bytes + r.poseOffset, pose, poseBytes);
    }
    void Restore(Frame& now, Frame& before, float t, bool rewinding = false) {
        IRestoreable::RestoreData d;
        d.mRestoreDataContainer[0] = rewinding ? before.Data() : now.Data();
        d.mRestoreDataContainer[1] = rewinding ? now.Data() : before.Data();
        d.mNumRestoreData = 2;
        d.mRestoreDataRate = 1.0f;
        d.mIsRewinding = rewinding;
        skater.Restore(d, t);
    }
    // A frame with the bind pose and these hand programs, restored on its own.
    void RestoreHands(std::vector<uint32_t> left, std::vector<uint32_t> right = {}) {
        Frame f = BindFrame();
        f.left = std::move(left), f.right = std::move(right);
        Write(f);
        Restore(f, f, 1.0f);
    }
    const Affine& Global(const char* bone) const { return skater.GetSkaterBoneBuffer(0)[size_t(Bone(bone))]; }
    // The left hand's turn under its fore arm (the rig's arms hold no rotation).
    float LeftHandTurn() const { return TurnZ(Global("LeftHand")); }

    corvalo::tools::abin::SkaterRig rig;
    std::unique_ptr<Vyk::SkaterProvideable> provider;
    SkaterRestoreable skater;
};

TEST_F(SkaterPose, TheBindPoseRecordedReplaysToTheRigsBindPose) {
    EXPECT_EQ(skater.GetRotatedCount(), provider->GetRotatedBones().size());
    EXPECT_EQ(skater.GetTranslatedCount(), provider->GetTranslatedBones().size());
    // Asked for as "hips" and "skateboard_root": the skeleton's names differ in case.
    EXPECT_EQ(skater.GetHipsBone(), Bone("Hips"));
    EXPECT_EQ(skater.GetSkateboardBone(), Bone("Skateboard_Root"));
    Frame f = BindFrame();
    Write(f);
    Restore(f, f, 0.5f);
    ASSERT_EQ(skater.GetPosedSteps(), 1u);
    const auto bones = skater.GetSkaterBoneBuffer(0);
    ASSERT_EQ(bones.size(), rig.bindPose.size());
    for (size_t b = 1; b < bones.size(); ++b) {
        SCOPED_TRACE(rig.hierarchy.boneNames[b]);
        const auto& at = rig.bindPose[b];
        EXPECT_NEAR(bones[b].wAxis.x, at[9], 1e-4f);
        EXPECT_NEAR(bones[b].wAxis.y, at[10], 1e-4f);
        EXPECT_NEAR(bones[b].wAxis.z, at[11], 1e-4f);
        EXPECT_NEAR(bones[b].xAxis.x, 1.0f, 1e-4f);
        EXPECT_NEAR(bones[b].yAxis.y, 1.0f, 1e-4f);
    }
    // The first matrix is the hips relative to the root.
    EXPECT_NEAR(bones[0].wAxis.y, rig.bindPose[size_t(Bone("Hips"))][10], 1e-5f);
    EXPECT_NEAR(skater.GetHipsPos(0).z, -10.0f, 1e-5f);
}

TEST_F(SkaterPose, TheBodyBlendsBetweenTheFramesUnlessTeleportedAndRewindingRunsBackwards) {
    const struct {
        const char* what;
        bool teleported, rewinding;
        float t, spine;  // the spine's turn about z
    } cases[] = {
        {"t 0: the older frame", false, false, 0.0f, 0.0f},
        {"t 1: the newer frame", false, false, 1.0f, 0.6f},
        {"half way", false, false, 0.5f, 0.3f},
        {"teleported: the newer frame alone", true, false, 0.25f, 0.6f},
        {"rewinding at 0.25 as forward at 0.75", false, true, 0.25f, 0.45f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame before = BindFrame(), now = BindFrame();
        Turn(now, "Spine", AboutZ(0.6f));
        now.local[size_t(Bone("Truck_Front"))].wAxis.y -= 0.04f;  // trucks carry translations
        now.teleported = c.teleported;
        Write(before), Write(now);
        Restore(now, before, c.t, c.rewinding);
        EXPECT_NEAR(TurnZ(Global("Spine")), c.spine, 0.01f);
        // A child of the spine turns with it.
        EXPECT_NEAR(TurnZ(Global("Head")), c.spine, 0.01f);
        const float share = c.spine / 0.6f;
        EXPECT_NEAR(Global("Truck_Front").wAxis.y, rig.bindPose[size_t(Bone("Truck_Front"))][10] - 0.04f * share, 1e-3f);
    }
}

// The hand databases' pose r curls the hand 0.1 r rad about z.
TEST_F(SkaterPose, HandProgramsReplayOverTheReferencePoses) {
    const float tpose = rig.bindPose[size_t(Bone("LeftHand"))][9];
    std::vector<uint32_t> thirteen, twelve;
    for (int32_t i = 1; i <= 13; ++i) thirteen.push_back(P(i));
    for (int32_t i = 0; i < 12; ++i) thirteen.push_back(W(1.0f)), thirteen.push_back(B(2));
    thirteen.push_back(P(15));  // after the stop: never read
    for (int32_t i = 1; i <= 12; ++i) twelve.push_back(P(i));
    for (int32_t i = 0; i < 11; ++i) twelve.push_back(W(1.0f)), twelve.push_back(B(2));
    twelve.push_back(P(15));  // twelve pushes do not stop the program: this is the last pose
    const struct {
        const char* what;
        std::vector<uint32_t> left, right;
        float turn;
    } cases[] = {
        {"one pose, no blend: that pose on the T-pose", {P(5)}, {}, 0.5f},
        {"an empty stream: the T-pose alone", {}, {}, 0.0f},
        {"two poses a quarter of the way", {P(4), P(8), W(0.25f), B(2)}, {}, 0.5f},
        {"three poses by three weights", {P(2), P(6), P(10), W(0.5f), W(0.25f), W(0.25f), B(3)}, {}, 0.5f},
        {"a weight with one pose stacked changes nothing", {P(7), W(0.5f), B(2)}, {}, 0.7f},
        {"13 pushes stop at the blend that leaves one pose", thirteen, {}, 1.3f},
        {"12 pushes read on to the end", twelve, {}, 1.5f},
        {"the left program reads its own words, not the right's first", {P(5)}, {P(9)}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreHands(c.left, c.right);
        EXPECT_NEAR(LeftHandTurn(), c.turn, 0.01f);
        // The hand stays where the rig holds it.
        EXPECT_NEAR(Global("LeftHand").wAxis.x, tpose, 1e-4f);
    }
    EXPECT_EQ(skater.GetBadRecords(), 0u);
    RestoreHands({}, {P(9)});
    EXPECT_NEAR(TurnZ(Global("RightHand")), -0.9f, 0.01f) << "the right hand curls the other way";
}

TEST_F(SkaterPose, ABadRecordKeepsTheLastPoseReportedOnce) {
    const struct {
        const char* what;
        std::vector<uint32_t> left;
        bool posePast;  // the pose offset past the block
        int32_t top;    // the left stream's recorded last index, when not -2
    } cases[] = {
        {"a pose id past the 16 registered", {P(16)}, false, -2},
        {"a blend of three weights over two poses", {P(1), P(2), W(0.3f), W(0.3f), W(0.4f), B(3)}, false, -2},
        {"a stream longer than its stretch", {P(1)}, false, 4},
        {"a pose past the block", {P(1)}, true, -2},
    };
    uint32_t bad = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreHands({P(3)});
        ASSERT_NEAR(LeftHandTurn(), 0.3f, 0.01f);
        const uint32_t posed = skater.GetPosedSteps();
        Frame f = BindFrame();
        Turn(f, "Spine", AboutZ(0.6f));
        f.left = c.left;
        Write(f);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(f.words.data());
        // The serialisable hand data: 144 bytes of names, three words, then each stream's last index.
        if (c.top != -2) Vyk::RecordWriter(bytes).I32(152 + 144 + 12, c.top);
        if (c.posePast) bytes[324] = uint8_t((f.size >> 8) + 1);  // the pose offset: the flags' top half
        Restore(f, f, 1.0f);
        EXPECT_EQ(skater.GetBadRecords(), ++bad);
        EXPECT_EQ(skater.GetPosedSteps(), posed);
        EXPECT_NEAR(LeftHandTurn(), 0.3f, 0.01f) << "the last pose";
        EXPECT_NEAR(TurnZ(Global("Spine")), 0.0f, 1e-4f) << "the body too";
        EXPECT_TRUE(skater.ReportedBadRecord());
    }
}

// The demo skeleton's eight twist bones, restored from a frame whose limbs are twisted about their
// x axes (and the arms also swung down): each twist bone turns under its limb by its weight of the
// limb's twist, the weights of the disc's "twistbones" tuning.
TEST_F(SkaterPose, EachTwistBoneTurnsByItsWeightOfItsLimbsTwist) {
    const struct {
        const char *limb, *twist;
        float weight;
    } pairs[] = {
        {"LeftArm", "LeftArmTwist", 0.5f},          {"LeftForeArm", "LeftForeArmTwist", 0.25f},
        {"LeftForeArm", "LeftForeArmTwist1", 0.75f}, {"LeftUpLeg", "LeftUpLegTwist", 0.5f},
        {"RightArm", "RightArmTwist", 0.5f},        {"RightForeArm", "RightForeArmTwist", 0.25f},
        {"RightForeArm", "RightForeArmTwist1", 0.75f}, {"RightUpLeg", "RightUpLegTwist", 0.5f},
    };
    // The weights of tools/disc/db/skater.txt's "twistbones" (this database holds no tuning).
    skater.SetTwistWeights({0.5f, 0.25f, 0.75f, 0.5f});
    for (float twist : {0.8f, -0.5f}) {
        SCOPED_TRACE(twist);
        Frame f = BindFrame();
        for (const char* limb : {"LeftArm", "LeftForeArm", "LeftUpLeg", "RightArm", "RightForeArm", "RightUpLeg"}) {
            // The arms hang first (a swing about z, no twist), then twist about their own x.
            const bool upperArm = std::strcmp(limb, "LeftArm") == 0 || std::strcmp(limb, "RightArm") == 0;
            const float down = upperArm ? (limb[0] == 'L' ? -1.2f : 1.2f) : 0.0f;
            Turn(f, limb, zt::math::fpu::Mult(AboutZ(down), AboutX(twist)));
        }
        Write(f);
        Restore(f, f, 1.0f);
        for (const auto& p : pairs) {
            SCOPED_TRACE(p.twist);
            // The twist bone under its limb: its y axis in the limb's frame turned about x.
            float det = 0.0f;
            const Affine rel = Global(p.twist) * zt::math::fpu::Inverse(Global(p.limb), det);
            EXPECT_NEAR(std::atan2(rel.yAxis.z, rel.yAxis.y), p.weight * twist, 2e-3f);
            EXPECT_NEAR(rel.xAxis.x, 1.0f, 1e-3f) << "turned about its x axis only";
            // And it sits where the rig puts it along the limb.
            const auto& at = rig.bindPose[size_t(Bone(p.twist))];
            const auto& from = rig.bindPose[size_t(Bone(p.limb))];
            const float along = std::hypot(at[9] - from[9], at[10] - from[10]);
            EXPECT_NEAR(std::hypot(rel.wAxis.x, rel.wAxis.y, rel.wAxis.z), along, 1e-3f);
        }
    }
}

TEST(SkaterTwist, TheTwistBoneTakesItsShareOfTheParentsTwistOnly) {
    const Quat bindTwist = AboutZ(0.2f), identity{0, 0, 0, 1};
    const struct {
        const char* what;
        Quat bindParent, parent;
        float weight, twist;  // the twist bone's turn about its x axis after its bind rotation (weighted)
    } cases[] = {
        {"a 90 degree swing about z, no twist: the bind rotation", identity, AboutZ(kPi / 2), 0.7f, 0.0f},
        {"not swung at all: the whole twist, no division by zero", identity, AboutX(0.8f), 0.5f, 0.4f},
        {"the bind pose itself", AboutZ(0.3f), AboutZ(0.3f), 1.0f, 0.0f},
        {"swung 90 degrees after a twist of 0.6", identity, zt::math::fpu::Mult(AboutZ(kPi / 2), AboutX(0.6f)), 1.0f, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Quat q = SkaterRestoreable::TwistBone(c.bindParent, c.parent, bindTwist, c.weight);
        const Quat want = zt::math::fpu::Mult(bindTwist, AboutX(c.twist));
        for (float v : {q.x, q.y, q.z, q.w}) EXPECT_TRUE(std::isfinite(v));
        const float dot = std::abs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w);
        EXPECT_NEAR(dot, 1.0f, 1e-5f) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST(SkaterHands, AProgramOnItsOwnPoses) {
    // One bone: pose k is a translation of k along x, the T-pose one of 10 along y.
    std::vector<SkaterRestoreable::SQT> poses(4), stack(SkaterRestoreable::kHandStack);
    for (size_t k = 0; k < poses.size(); ++k) {
        poses[k].mScale = {1, 1, 1};
        poses[k].mQuat = {0, 0, 0, 1};
        poses[k].mTrans = {float(k), 0, 0, 1};
    }
    SkaterRestoreable::SQT tpose = poses[0], out{};
    tpose.mTrans = {0, 10, 0, 1};
    const SkaterRestoreable::HandPoses hand{1, uint32_t(poses.size()), poses.data(), &tpose};
    using R = SkaterRestoreable::HandResult;
    std::vector<uint32_t> full(SkaterRestoreable::kHandStack + 1, P(1));
    const struct {
        const char* what;
        std::vector<uint32_t> words;
        R result;
        float x, y;
    } cases[] = {
        {"empty", {}, R::kTPose, 0, 10},
        {"one pose added to the T-pose", {P(3)}, R::kPosed, 3, 10},
        {"a blend by the top pose's weight", {P(1), P(3), W(0.75f), B(2)}, R::kPosed, 2.5f, 10},
        {"a full stack", full, R::kBad, 0, 0},
        {"an id past the poses", {P(4)}, R::kBad, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out = {};
        EXPECT_EQ(SkaterRestoreable::RunHandProgram(c.words, hand, stack.data(), &out), c.result);
        EXPECT_NEAR(out.mTrans.x, c.x, 1e-5f);
        EXPECT_NEAR(out.mTrans.y, c.y, 1e-5f);
    }
}

TEST(SkaterSkinning, ThreePartsSkinOneInTheFirstStageAndTwoInTheSecond) {
    using Impl = Vyk::Presentation::Implementation;
    const struct {
        uint32_t parts, queued;
        std::vector<bool> first;
    } cases[] = {
        {3, 0, {true, false, false}},
        {4, 0, {true, true, false, false}},
        {1, 0, {false}},
        {3, Impl::kDeferredCapacity, {true, true, true}},  // the queue is full: all at once
    };
    for (const auto& c : cases)
        for (uint32_t p = 0; p < c.parts; ++p)
            EXPECT_EQ(Impl::SkinsInFirstStage(p, c.parts, c.queued), c.first[p]) << c.parts << " parts, part " << p;
}

// Databases missing or without the bones the replay needs: reported, no pose, so no skater.
TEST_F(SkaterPose, MissingDatabasesOrBonesLeaveTheSkaterWithoutAPose) {
    skater.DeInit();
    corvalo::tools::abin::AbinWriter w;
    w.SetName("SkaterPresentation");
    corvalo::tools::abin::Hierarchy h;
    h.parents = {-1, 0, 0};
    h.boneNames = {"Trajectory", "Spine", "Skateboard_Root"};  // no hips
    h.parts = {{"Body", 3, 0, true}};
    w.Add(h);
    corvalo::test::WriteDiscFile("pose/nohips/data/anim/SkaterPresentationDB.abin", w.Build());
    for (const char* disc : {"pose/empty", "pose/nohips"}) {
        SCOPED_TRACE(disc);
        std::filesystem::create_directories(corvalo::test::DiscPath() / disc);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / disc).string());
        SkaterRestoreable other;
        EXPECT_FALSE(other.Init());
        EXPECT_FALSE(other.CanPose());
        Frame f = BindFrame();
        Write(f);
        IRestoreable::RestoreData d;
        d.mRestoreDataContainer[0] = f.Data();
        d.mNumRestoreData = 1;
        other.Restore(d, 1.0f);
        EXPECT_TRUE(other.HasRestored()) << "the root still restores";
        EXPECT_EQ(other.GetPosedSteps(), 0u);
        EXPECT_TRUE(other.GetSkaterBoneBuffer(0).empty());
    }
}

}  // namespace
