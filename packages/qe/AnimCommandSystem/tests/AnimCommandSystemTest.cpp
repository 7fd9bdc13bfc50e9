#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "AnimTestSupport.h"
#include "tests/support/CountingAllocator.h"

namespace {

using namespace animtest;
using namespace AnimCmdSys;
using AnimCore::Anim_Tools;

constexpr uint32_t kBones = 5;
constexpr int32_t kTable[2 * kBones] = {-1, 0, 1, 1, 0, 0, 1, 3, 2, 4};

// Fills a fetched buffer with a pose that names the clip (translation x) and the times.
class FakeFetch : public IFetchFrame {
public:
    void InitFetchSysForACS(uint32_t&, uint32_t&, uint32_t&, uint32_t&, void*&, bool) override {}
    uint32_t FillExtractBuffers(bool, uint32_t, float, float, uint32_t, bool, SQTExt*, void*, SQTExt*) override { return 0; }
    void ExecuteBatchedFetch(void*, uint32_t) override {}
    void GetSQTsForPose(uint32_t poseId, SQTExt* buffer) override {
        ++poses;
        for (uint32_t i = 0; i < kBones; ++i) buffer[i] = Make(1.0f, Quat(0, 0, 0, 1), float(poseId), float(i), -1.0f, 1.0f);
    }
    void GetSQTs(uint32_t clipId, float prevTime, float currTime, uint32_t loops, bool blend, SQTExt* buffer) override {
        ++clips;
        lastBlend = blend, lastLoops = loops;
        for (uint32_t i = 0; i < kBones; ++i) buffer[i] = Make(1.0f, AboutZ(currTime), float(clipId), prevTime, currTime, 1.0f);
    }
    int clips = 0, poses = 0;
    bool lastBlend = false;
    uint32_t lastLoops = 0;
};

ACSParams GameplayParams() {
    ACSParams p;
    p.SetSQTMatrixMaximums(16, 0, 17, 0, 2);
    p.SetSQTMatrixDefaultAverages();
    p.MaxNBlendCommandsPerAnimEntity = 4;
    p.MaxRegisteredSQTBuffers = 1;
    return p;
}

std::vector<SQTExt> PoseOf(float tx, float weight = 1.0f) {
    std::vector<SQTExt> p(kBones);
    for (uint32_t i = 0; i < kBones; ++i) p[i] = Make(1.0f + 0.1f * float(i), AboutZ(0.1f * float(i) + tx), tx, float(i), 0.5f, weight);
    return p;
}

class AnimCommandSystemTest : public ::testing::Test {
protected:
    void SetUp() override { Build(GameplayParams()); }
    void Build(ACSParams params, uint32_t bones = kBones) {
        acs.reset();
        skel.reset();
        alloc.mAllocator = &counting;
        std::vector<int32_t> table(2 * bones);
        for (uint32_t i = 0; i < bones; ++i) table[i] = i < kBones ? kTable[i] : int32_t(i) - 1, table[bones + i] = i < kBones ? kTable[kBones + i] : int32_t(i);
        skel = std::make_unique<Skeleton>(table.data(), bones, 0, &alloc);
        acs = std::make_unique<AnimCommandSystem>(skel.get(), 1, &fetch, nullptr, &alloc, params);
        ASSERT_TRUE(acs->IsValid());
    }
    void Begin() {
        acs->BeginCommandSet();
        acs->BeginCommands();
    }
    uint32_t End() {
        const uint32_t err = acs->EndCommands();
        acs->EndCommandSet();
        acs->Sync();
        return err;
    }
    uint32_t StackSize() const { return acs->GetData().mSqtBuffList.mNum; }
    uint32_t DynamicInUse() const { return acs->GetData().mSqtArray.mNum; }
    std::vector<SQTExt> Top() {
        std::vector<SQTExt> out(kBones);
        acs->ExtractSQT(out.data());
        return out;
    }

    corvalo::test::CountingAllocator counting;
    xvectoralloc::XVectorAllocator alloc;
    FakeFetch fetch;
    std::unique_ptr<Skeleton> skel;
    std::unique_ptr<AnimCommandSystem> acs;
};

TEST_F(AnimCommandSystemTest, PoolSizesFollowTheParameters) {
    struct Case {
        uint32_t totalSqt, totalMatrix, registered, bones;
        uint32_t sqtBuffers, matrixBuffers, sqtStack, matrixStack, padded;
    };
    const Case cases[] = {
        {15, 1, 0, 5, 8, 1, 9, 2, 12}, {13, 2, 0, 4, 7, 1, 8, 2, 8},  {17, 2, 1, 64, 9, 1, 10, 2, 68},
        {5, 0, 4, 1, 3, 0, 6, 3, 8},   {2, 3, 3, 8, 2, 2, 4, 4, 12}, {0, 1, 0, 9, 2, 1, 3, 2, 16},
    };
    for (const Case& c : cases) {
        ACSParams p;
        p.MaxTotalSQTCommandsPerAnimEntity = c.totalSqt;
        p.MaxTotalMatrixCommandsPerAnimEntity = c.totalMatrix;
        p.MaxRegisteredSQTBuffers = c.registered;
        Build(p, c.bones);
        const Data& d = acs->GetData();
        EXPECT_EQ(d.mSqtArray.mMax_Num, c.sqtBuffers) << c.totalSqt;
        EXPECT_EQ(d.mGlobalMatrices.mMax_Num, c.matrixBuffers) << c.totalMatrix;
        EXPECT_EQ(d.mSqtBuffList.mMax_Num, c.sqtStack);
        EXPECT_EQ(d.mMatrixBuffList.mMax_Num, c.matrixStack);
        EXPECT_EQ(acs->GetPaddedBoneCount(), c.padded) << c.bones;
        EXPECT_EQ(d.mNumExtBones, c.bones);
    }
}

TEST_F(AnimCommandSystemTest, DefaultsAndParameterSetters) {
    ACSParams p;
    EXPECT_EQ(p.MaxTotalSQTCommandsPerAnimEntity, 15u);
    EXPECT_EQ(p.mode, IMMEDIATE);
    EXPECT_EQ(p.fetchmode, FETCHBLEND);
    p.SetSQTMatrixMaximums(6, 3, 13, 1, 2);
    p.SetSQTMatrixDefaultAverages();
    EXPECT_EQ(p.MaxFetchCommandsPerAnimEntity, 6u);
    EXPECT_EQ(p.MaxSetReplaceNonRegisteredSQTCommandsPerAnimEntity, 3u);
    EXPECT_EQ(p.MaxTotalSQTCommandsPerAnimEntity, 13u);
    EXPECT_FLOAT_EQ(p.AverageTotalSQTCommandsPerAnimEntity, 6.5f);
    EXPECT_FLOAT_EQ(p.AverageSetReplaceNonRegisteredSQTCommandsPerAnimEntity, 1.5f);
    EXPECT_FLOAT_EQ(p.AverageTotalMatrixCommandsPerAnimEntity, 1.0f);
}

TEST_F(AnimCommandSystemTest, BlendWeightLimits) {
    struct Case {
        float w;
        uint32_t err;
    };
    const Case cases[] = {{1.0001f, 0}, {1.0002f, kErrBadArgument}, {-0.0001f, 0}, {-0.0002f, kErrBadArgument},
                          {std::numeric_limits<float>::quiet_NaN(), kErrBadArgument}, {0.5f, 0}};
    const auto a = PoseOf(1.0f), b = PoseOf(3.0f);
    for (const Case& c : cases) {
        for (bool channel : {false, true}) {
            Begin();
            acs->SetSQT(a.data());
            acs->SetSQT(b.data());
            if (channel) acs->ChannelBlend(c.w, true);
            else acs->Blend(c.w);
            EXPECT_EQ(StackSize(), c.err ? 2u : 1u) << c.w;  // a refused blend leaves both operands
            EXPECT_EQ(DynamicInUse(), c.err ? 2u : 1u);
            EXPECT_EQ(End(), c.err) << c.w;
        }
    }
}

TEST_F(AnimCommandSystemTest, BlendAtTheEndsGivesTheOperands) {
    const auto below = PoseOf(1.0f), top = PoseOf(3.0f);
    for (float w : {0.0f, 1.0f}) {
        Begin();
        acs->SetSQT(below.data());
        acs->SetSQT(top.data());
        acs->Blend(w);
        const auto got = Top();
        EXPECT_EQ(End(), 0u);
        for (uint32_t i = 0; i < kBones; ++i) {
            const SQTExt& want = w == 0.0f ? below[i] : top[i];
            if (w == 0.0f) {
                EXPECT_TRUE(SameBits(&got[i].mScale, &want.mScale, 12));
                EXPECT_TRUE(SameBits(&got[i].mTrans, &want.mTrans, 16));
            }
            EXPECT_NEAR(got[i].mTrans.x, want.mTrans.x, 1e-6f);
            EXPECT_NEAR(got[i].mQuat.z, want.mQuat.z, 1e-6f);
            EXPECT_NEAR(got[i].mQuat.w, want.mQuat.w, 1e-6f);
        }
    }
}

TEST_F(AnimCommandSystemTest, NBlendArguments) {
    struct Case {
        std::vector<float> coefs;
        uint32_t count, pushed, err;
    };
    const Case cases[] = {
        {{0.5f, 0.49995f}, 2, 2, 0},
        {{0.5f, 0.4998f}, 2, 2, kErrBadArgument},
        {{0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 5, 5, kErrBadArgument},
        {{0.25f, 0.25f, 0.25f, 0.25f}, 4, 4, 0},
        {{1.5f, -0.5f}, 2, 2, kErrBadArgument},  // sum 1 but outside the range
        {{0.5f, 0.5f}, 2, 1, kErrNoCommands},
        {{1.0f}, 0, 1, kErrBadArgument},
    };
    for (const Case& c : cases) {
        Begin();
        for (uint32_t i = 0; i < c.pushed; ++i) acs->SetSQT(PoseOf(float(i)).data());
        const uint32_t before = StackSize();
        acs->NBlend(c.coefs.data(), c.count);
        EXPECT_EQ(StackSize(), c.err ? before : before - c.count + 1);
        EXPECT_EQ(End(), c.err) << c.coefs.size() << " coefficients";
    }
}

TEST_F(AnimCommandSystemTest, NBlendResultTakesThePlaceOfItsOperands) {
    const auto fixed = PoseOf(10.0f);
    ASSERT_EQ(acs->RegisterFixedSQT(fixed.data()), 0u);
    const auto d1 = PoseOf(2.0f), d2 = PoseOf(4.0f), under = PoseOf(-7.0f);
    const float coefs[3] = {0.5f, 0.25f, 0.25f};
    Begin();
    acs->SetSQT(under.data());
    acs->SetSQTById(0);
    acs->SetSQT(d1.data());
    acs->SetSQT(d2.data());
    acs->NBlend(coefs, 3);
    EXPECT_EQ(StackSize(), 2u);
    EXPECT_EQ(DynamicInUse(), 2u);  // the operand under the blend and the result
    const auto got = Top();
    EXPECT_FLOAT_EQ(got[0].mTrans.x, 0.5f * 10.0f + 0.25f * 2.0f + 0.25f * 4.0f);
    acs->Blend(0.0f);  // the entry under the result is still the first pose
    EXPECT_FLOAT_EQ(Top()[0].mTrans.x, -7.0f);
    EXPECT_EQ(End(), 0u);

    // All operands registered: a new buffer, nothing left under it.
    Begin();
    acs->SetSQTById(0);
    acs->SetSQTById(0);
    const float halves[2] = {0.5f, 0.5f};
    acs->NBlend(halves, 2);
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(DynamicInUse(), 1u);
    EXPECT_FLOAT_EQ(Top()[3].mTrans.x, 10.0f);
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, OutputLocationOfTwoOperandCommands) {
    const auto fixed = PoseOf(8.0f, 0.5f), dyn = PoseOf(2.0f, 1.0f);
    ASSERT_EQ(acs->RegisterFixedSQT(fixed.data()), 0u);
    struct Case {
        bool belowFixed, topFixed;
        uint32_t dynamicAfter;
    };
    const Case cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 1}, {false, false, 1}};
    for (const Case& c : cases) {
        Begin();
        if (c.belowFixed) acs->SetSQTById(0);
        else acs->SetSQT(dyn.data());
        if (c.topFixed) acs->SetSQTById(0);
        else acs->SetSQT(dyn.data());
        acs->Blend(0.5f);
        EXPECT_EQ(StackSize(), 1u);
        EXPECT_EQ(DynamicInUse(), c.dynamicAfter);
        const float want = 0.5f * ((c.belowFixed ? 8.0f : 2.0f) + (c.topFixed ? 8.0f : 2.0f));
        EXPECT_FLOAT_EQ(Top()[0].mTrans.x, want);
        EXPECT_EQ(End(), 0u);
    }
    // The registered pose itself is never written.
    Begin();
    acs->SetSQTById(0);
    EXPECT_TRUE(SameBits(Top().data(), fixed.data(), kBones * sizeof(SQTExt)));
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, AddSQTPicksBaseAndWeight) {
    // Below turns by a quarter about z and sits at x 10; top moves by 1 along x.
    std::vector<SQTExt> below(kBones, Make(1.0f, AboutZ(1.57079633f), 10.0f, 0.0f, 0.0f, 0.25f));
    std::vector<SQTExt> top(kBones, Make(1.0f, Quat(0, 0, 0, 1), 1.0f, 0.0f, 0.0f, 0.5f));
    struct Case {
        bool weightFromBelow, topIsBase;
        float x, y, weight;
    };
    const Case cases[] = {{true, false, 10.0f, 1.0f, 0.25f}, {false, false, 10.0f, 1.0f, 0.5f},
                          {true, true, 11.0f, 0.0f, 0.25f},  {false, true, 11.0f, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        Begin();
        acs->SetSQT(below.data());
        acs->SetSQT(top.data());
        acs->AddSQT(c.weightFromBelow, c.topIsBase);
        const auto got = Top();
        EXPECT_EQ(End(), 0u);
        EXPECT_NEAR(got[2].mTrans.x, c.x, 1e-5f);
        EXPECT_NEAR(got[2].mTrans.y, c.y, 1e-5f);
        EXPECT_EQ(got[2].mTrans.w, c.weight);
    }
}

TEST_F(AnimCommandSystemTest, MirrorOfARegisteredPoseKeepsItUnder) {
    const auto fixed = PoseOf(3.0f);
    ASSERT_EQ(acs->RegisterFixedSQT(fixed.data()), 0u);
    std::vector<SQTExt> want(kBones);
    Anim_Tools::Mirror(kBones, kTable, fixed.data(), want.data(), DoNotUseTrajectory);
    Begin();
    acs->SetSQTById(0);
    acs->Mirror(DoNotUseTrajectory);
    EXPECT_EQ(StackSize(), 2u);
    EXPECT_TRUE(SameBits(Top().data(), want.data(), kBones * sizeof(SQTExt)));
    acs->SetSQT(fixed.data());
    acs->Mirror(DoNotUseTrajectory);  // a dynamic top mirrors in place
    EXPECT_EQ(StackSize(), 3u);
    EXPECT_EQ(DynamicInUse(), 2u);
    EXPECT_TRUE(SameBits(Top().data(), want.data(), kBones * sizeof(SQTExt)));
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, RegisteredPosesBlended) {
    const auto a = PoseOf(2.0f), b = PoseOf(6.0f);
    ACSParams p = GameplayParams();
    p.MaxRegisteredSQTBuffers = 2;
    Build(p);
    EXPECT_EQ(acs->RegisterFixedSQT(a.data()), 0u);
    EXPECT_EQ(acs->RegisterFixedSQT(b.data()), 1u);
    EXPECT_EQ(acs->RegisterFixedSQT(a.data()), kInvalidId);  // beyond the capacity
    EXPECT_EQ(acs->RegisterFixedSQT(nullptr), kInvalidId);
    Begin();
    acs->SetSQTById(0);
    acs->SetSQTById(1);
    acs->Blend(0.25f);
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(acs->GetData().mSqtBuffList.mBufferType[0], DYNAMIC);
    EXPECT_FLOAT_EQ(Top()[1].mTrans.x, 3.0f);
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, SetSQTByIdRefusals) {
    ASSERT_EQ(acs->RegisterFixedSQT(PoseOf(1.0f).data()), 0u);
    Begin();
    acs->SetSQTById(1);  // not below the registered capacity
    EXPECT_EQ(StackSize(), 0u);
    EXPECT_EQ(End(), kErrBadArgument);

    // The stack holds 9 + 1 / 2 + 1 = 10 entries; the eleventh is refused and changes nothing.
    Begin();
    for (int i = 0; i < 10; ++i) acs->SetSQTById(0);
    EXPECT_EQ(acs->EndCommands(), 0u);
    acs->BeginCommands();
    for (int i = 0; i < 10; ++i) acs->SetSQTById(0);
    acs->SetSQTById(0);
    EXPECT_EQ(StackSize(), 10u);
    EXPECT_EQ(End(), kErrNoSQTBuffer);
}

TEST_F(AnimCommandSystemTest, TenthOfSixteenFetchesFails) {
    Begin();
    for (int i = 0; i < 16; ++i) acs->Fetch(uint32_t(i), 0.0f, 0.1f, 0);
    EXPECT_EQ(fetch.clips, 9);
    EXPECT_EQ(StackSize(), 9u);
    EXPECT_TRUE(fetch.lastBlend);  // the default fetch mode interpolates
    EXPECT_EQ(acs->EndCommands(), kErrNoSQTBuffer);
    // The next batch starts clean, but the buffers stay taken until Sync.
    acs->BeginCommands();
    EXPECT_EQ(acs->EndCommands(), 0u);
    acs->BeginCommands();
    acs->Fetch(1, 0.0f, 0.1f, 0);
    EXPECT_EQ(acs->EndCommands(), kErrNoSQTBuffer);
    acs->EndCommandSet();
    acs->Sync();
    Begin();
    acs->Fetch(7, 0.25f, 0.5f, 1, FETCHFRAME);
    EXPECT_FALSE(fetch.lastBlend);
    EXPECT_EQ(fetch.lastLoops, 1u);
    EXPECT_FLOAT_EQ(Top()[0].mTrans.x, 7.0f);
    acs->FetchPose(42);
    EXPECT_EQ(fetch.poses, 1);
    EXPECT_FLOAT_EQ(Top()[4].mTrans.x, 42.0f);
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, FetchTimeGoingBack) {
    struct Case {
        float prev, curr;
        uint32_t err;
    };
    const Case cases[] = {{2.0f, 1.4f, 0}, {2.0f, 1.5f, kErrBadArgument}, {0.5f, 3.0f, 0}, {4.0f, 3.0f, kErrBadArgument}};
    for (const Case& c : cases) {
        Begin();
        acs->Fetch(1, c.prev, c.curr, 0);
        EXPECT_EQ(StackSize(), c.err ? 0u : 1u);
        EXPECT_EQ(End(), c.err) << c.prev << " to " << c.curr;
    }
}

TEST_F(AnimCommandSystemTest, MissingOperandsAndBadPointers) {
    std::vector<SQTExt> caller(kBones, Make(7.0f, Quat(0, 0, 0, 1), 7, 7, 7, 7));
    const std::vector<SQTExt> untouched = caller;
    Begin();
    acs->ExtractSQT(caller.data());
    EXPECT_EQ(End(), kErrNoCommands);
    EXPECT_TRUE(SameBits(caller.data(), untouched.data(), kBones * sizeof(SQTExt)));

    struct Case {
        const char* what;
        void (*run)(AnimCommandSystem&, const SQTExt*);
        uint32_t err;
    };
    const Case cases[] = {
        {"blend of one", [](AnimCommandSystem& a, const SQTExt* p) { a.SetSQT(p), a.Blend(0.5f); }, kErrNoCommands},
        {"add of one", [](AnimCommandSystem& a, const SQTExt* p) { a.SetSQT(p), a.AddSQT(true, false); }, kErrNoCommands},
        {"mirror of none", [](AnimCommandSystem& a, const SQTExt*) { a.Mirror(DoNotUseTrajectory); }, kErrNoCommands},
        {"pose of none", [](AnimCommandSystem& a, const SQTExt*) { a.Pose(); }, kErrNoCommands},
        {"local of none", [](AnimCommandSystem& a, const SQTExt*) { a.SQTtoLocal(); }, kErrNoCommands},
        {"chain of none", [](AnimCommandSystem& a, const SQTExt*) { a.LocaltoGlobal(); }, kErrNoCommands},
        {"product without matrices", [](AnimCommandSystem& a, const SQTExt* p) { a.SetSQT(p), a.PoseWithMatMult(); }, kErrNoCommands},
        {"extract of no matrix", [](AnimCommandSystem& a, const SQTExt*) { Matrix m[kBones]; a.ExtractMatrix(m); }, kErrNoCommands},
        {"null set", [](AnimCommandSystem& a, const SQTExt*) { a.SetSQT(nullptr); }, kErrBadArgument},
        {"null matrix set", [](AnimCommandSystem& a, const SQTExt*) { a.SetMatrix(nullptr); }, kErrBadArgument},
        {"null extract", [](AnimCommandSystem& a, const SQTExt* p) { a.SetSQT(p), a.ExtractSQT(nullptr); }, kErrBadArgument},
        {"second matrix", [](AnimCommandSystem& a, const SQTExt* p) { a.SetSQT(p), a.SetSQT(p), a.Pose(), a.Pose(); }, kErrNoMatrixBuffer},
    };
    for (const Case& c : cases) {
        Begin();
        c.run(*acs, untouched.data());
        EXPECT_EQ(End(), c.err) << c.what;
    }
}

TEST_F(AnimCommandSystemTest, FirstFailureStopsTheBatch) {
    const auto a = PoseOf(1.0f);
    Begin();
    acs->SetSQT(a.data());
    acs->Blend(0.5f);  // one operand: fails
    acs->SetSQT(a.data());
    acs->SetSQT(a.data());
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(DynamicInUse(), 1u);
    EXPECT_EQ(acs->EndCommands(), kErrNoCommands);
    acs->BeginCommands();
    acs->SetSQT(a.data());
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(End(), 0u);
}

TEST_F(AnimCommandSystemTest, CommandsOutsideABatch) {
    const auto a = PoseOf(1.0f);
    acs->SetSQT(a.data());  // no set at all
    acs->BeginCommandSet();
    acs->SetSQT(a.data());  // in a set, outside a batch
    EXPECT_EQ(StackSize(), 0u);
    acs->BeginCommands();
    EXPECT_EQ(acs->EndCommands(), 0u);  // the batch starts clean
    acs->EndCommandSet();
    acs->Sync();
}

TEST_F(AnimCommandSystemTest, MatrixCommandsMatchThePoseOperations) {
    const auto a = PoseOf(0.5f), b = PoseOf(2.0f);
    std::vector<Matrix> want(kBones), local(kBones), got(kBones), blended(kBones);
    std::vector<SQTExt> mix(kBones);
    Anim_Tools::Blend(kBones, a.data(), b.data(), 0.3f, mix.data());
    Anim_Tools::Pose(kBones, kTable, 0, want.data(), mix.data());

    Begin();
    acs->SetSQT(a.data());
    acs->SetSQT(b.data());
    acs->Blend(0.3f);
    acs->Pose();
    EXPECT_EQ(StackSize(), 0u);
    acs->ExtractMatrix(got.data());
    EXPECT_EQ(End(), 0u);
    EXPECT_TRUE(SameBits(got.data(), want.data(), kBones * sizeof(Matrix)));

    Begin();
    acs->SetSQT(mix.data());
    acs->SQTtoLocal();
    acs->LocaltoGlobal();
    acs->ExtractMatrix(got.data());
    EXPECT_EQ(End(), 0u);
    EXPECT_TRUE(SameBits(got.data(), want.data(), kBones * sizeof(Matrix)));

    std::vector<Matrix> m(kBones, Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3));
    Begin();
    acs->SetMatrix(m.data());
    acs->SetSQT(mix.data());
    acs->PoseWithMatMult();
    acs->ExtractMatrix(got.data());
    EXPECT_EQ(End(), 0u);
    for (uint32_t i = 0; i < kBones; ++i) {
        const Matrix p = zt::math::fpu::Mult(m[i], want[i]);
        EXPECT_TRUE(SameBits(&got[i], &p, sizeof(Matrix))) << "bone " << i;
    }
}

TEST_F(AnimCommandSystemTest, IssuingCommandsAllocatesNothing) {
    const int allocs = counting.mAllocs;
    EXPECT_GT(allocs, 0);
    const auto a = PoseOf(1.0f), b = PoseOf(2.0f);
    std::vector<Matrix> out(kBones);
    for (int round = 0; round < 3; ++round) {
        Begin();
        acs->SetSQT(a.data());
        acs->Fetch(3, 0.0f, 0.2f, 0);
        acs->ChannelBlend(0.5f, false);
        acs->Mirror(UseTrajectoryWithAdjtoChildren);
        acs->Pose();
        acs->ExtractMatrix(out.data());
        EXPECT_EQ(End(), 0u);
    }
    EXPECT_EQ(counting.mAllocs, allocs);
    acs.reset();
    skel.reset();
    EXPECT_EQ(counting.mFrees, counting.mAllocs);
}

TEST_F(AnimCommandSystemTest, FailedConstruction) {
    counting.mbRefuse = true;
    Skeleton noSkel(kTable, kBones, 0, &alloc);
    EXPECT_FALSE(noSkel.IsValid());
    counting.mbRefuse = false;
    AnimCommandSystem broken(&noSkel, 1, &fetch, nullptr, &alloc, GameplayParams());
    EXPECT_FALSE(broken.IsValid());
    broken.BeginCommandSet();
    broken.BeginCommands();
    broken.SetSQT(PoseOf(1.0f).data());
    EXPECT_NE(broken.EndCommands(), 0u);
    EXPECT_EQ(broken.RegisterFixedSQT(PoseOf(1.0f).data()), kInvalidId);
}

}  // namespace
