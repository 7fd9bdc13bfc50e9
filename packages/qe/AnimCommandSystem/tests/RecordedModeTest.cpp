#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "AnimTestSupport.h"

namespace {

using namespace animtest;
using namespace AnimCmdSys;
using AnimCore::Anim_Tools;

constexpr uint32_t kBones = 6;
constexpr int32_t kTable[2 * kBones] = {-1, 0, 1, 2, 1, 1, 0, 1, 2, 3, 5, 4};

// A fetcher whose pose names the clip and the times, reached by both modes: GetSQTs in the
// immediate one, FillExtractBuffers and ExecuteBatchedFetch in the recorded ones. It logs the
// order of its fetches.
class LoggingFetch : public IFetchFrame {
public:
    struct Record {
        uint32_t id;
        float prev, curr;
        uint32_t loops;
        bool blend, pose;
        SQTExt* out;
    };
    void InitFetchSysForACS(uint32_t& maxExtracts, uint32_t& recordSize, uint32_t& perJob, uint32_t& parts, void*&,
                            bool) override {
        maxExtracts = 16, recordSize = sizeof(Record), perJob = 512, parts = 1;
    }
    uint32_t FillExtractBuffers(bool isPose, uint32_t id, float prev, float curr, uint32_t loops, bool blend,
                                SQTExt* buffer, void* records, SQTExt*) override {
        *static_cast<Record*>(records) = {id, prev, curr, loops, blend, isPose, buffer};
        return 1;
    }
    void ExecuteBatchedFetch(void* records, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            const Record& r = static_cast<Record*>(records)[i];
            if (r.pose) GetSQTsForPose(r.id, r.out);
            else GetSQTs(r.id, r.prev, r.curr, r.loops, r.blend, r.out);
        }
    }
    void GetSQTsForPose(uint32_t id, SQTExt* out) override {
        log.push_back("pose " + std::to_string(id));
        for (uint32_t i = 0; i < kBones; ++i) out[i] = Make(1.0f, AboutZ(0.2f * float(i)), float(id), float(i), 2.0f, 1.0f);
    }
    void GetSQTs(uint32_t id, float prev, float curr, uint32_t, bool, SQTExt* out) override {
        log.push_back("clip " + std::to_string(id));
        for (uint32_t i = 0; i < kBones; ++i)
            out[i] = Make(1.0f + 0.1f * float(id), AboutZ(curr + 0.3f * float(i)), float(id), prev, curr, 0.25f * float(i % 4));
    }
    std::vector<std::string> log;
};

ACSParams Params(ACSMode mode) {
    ACSParams p;
    p.SetSQTMatrixMaximums(6, 2, 14, 1, 4);
    p.SetSQTMatrixDefaultAverages();
    p.MaxNBlendCommandsPerAnimEntity = 2;
    p.MaxRegisteredSQTBuffers = 1;
    p.mode = mode;
    return p;
}

struct System {
    explicit System(ACSParams params) {
        alloc.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        skel = std::make_unique<Skeleton>(kTable, kBones, 0, &alloc);
        acs = std::make_unique<AnimCommandSystem>(skel.get(), 1, &fetch, nullptr, &alloc, params);
        EXPECT_TRUE(acs->IsValid());
        std::vector<SQTExt> reg(kBones);
        for (uint32_t i = 0; i < kBones; ++i) reg[i] = Make(0.9f, AboutZ(-0.4f), 0.0f, 1.0f, float(i), 0.5f);
        EXPECT_EQ(acs->RegisterFixedSQT(reg.data()), 0u);
    }
    uint32_t Words() const { return acs->GetCommandSystem().mCmdBuff.mNum; }
    uint32_t Nodes() const { return acs->GetCommandSystem().mCmdGraph.mNumNodes; }
    const Command& Word(uint32_t i) const { return acs->GetCommandSystem().mCmdBuff.mCmdList[i]; }
    const CommandNode& Node(uint32_t i) const { return acs->GetCommandSystem().mCmdGraph.mCmdNodeList[i]; }

    xvectoralloc::XVectorAllocator alloc;
    LoggingFetch fetch;
    std::unique_ptr<Skeleton> skel;
    std::unique_ptr<AnimCommandSystem> acs;
};

// One program, issued in any mode; the outputs are written by its extracts.
struct Outputs {
    std::vector<SQTExt> a = std::vector<SQTExt>(kBones), b = std::vector<SQTExt>(kBones);
    std::vector<Matrix> m = std::vector<Matrix>(kBones);
};
uint32_t Program(AnimCommandSystem& acs, Outputs& o, const std::vector<SQTExt>& set) {
    acs.BeginCommands();
    acs.Fetch(3, 0.1f, 0.2f, 0);
    acs.Fetch(5, 0.4f, 0.45f, 0);
    acs.Blend(0.3f);
    acs.SetSQTById(0);
    acs.ChannelBlend(0.6f, true);
    acs.Mirror(UseTrajectoryWithAdjtoChildren);
    acs.ExtractSQT(o.a.data());
    uint32_t err = acs.EndCommands();
    acs.BeginCommands();
    acs.SetSQT(set.data());
    acs.FetchPose(2);
    acs.SetSQTById(0);
    const float coefs[2] = {0.75f, 0.25f};
    acs.NBlend(coefs, 2);
    acs.AddSQT(true, false);
    acs.ExtractSQT(o.b.data());
    acs.Pose();
    acs.ExtractMatrix(o.m.data());
    return err | acs.EndCommands();
}

std::vector<SQTExt> SetPose() {
    std::vector<SQTExt> p(kBones);
    for (uint32_t i = 0; i < kBones; ++i) p[i] = Make(1.1f, AboutZ(0.7f), 0.5f, -1.0f, float(i), 1.0f);
    return p;
}

void ExpectNear(const std::vector<SQTExt>& x, const std::vector<SQTExt>& y, float tol) {
    for (uint32_t i = 0; i < kBones; ++i) {
        SCOPED_TRACE(i);
        const float* a = &x[i].mScale.x;
        const float* b = &y[i].mScale.x;
        for (int k = 0; k < 11; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
    }
}

TEST(RecordedMode, RecordedAndImmediateRunsAgree) {
    System imm(Params(IMMEDIATE)), rec(Params(CMDBUFFER));
    const std::vector<SQTExt> set = SetPose();
    Outputs oi, orec;
    imm.acs->BeginCommandSet();
    ASSERT_EQ(Program(*imm.acs, oi, set), 0u);
    imm.acs->EndCommandSet();
    imm.acs->Sync();
    rec.acs->BeginCommandSet();
    ASSERT_EQ(Program(*rec.acs, orec, set), 0u);
    EXPECT_EQ(rec.fetch.log.size(), 0u);  // nothing runs while recording
    rec.acs->EndCommandSet();
    rec.acs->Sync();
    EXPECT_EQ(rec.fetch.log, imm.fetch.log);
    // Weights are carried in steps of 1/8191; positions are a few units.
    ExpectNear(oi.a, orec.a, 2e-3f);
    ExpectNear(oi.b, orec.b, 2e-3f);
    for (uint32_t i = 0; i < kBones; ++i)
        for (int k = 0; k < 12; ++k) EXPECT_NEAR((&oi.m[i].xAxis.x)[k], (&orec.m[i].xAxis.x)[k], 5e-3f);
}

TEST(RecordedMode, BlendOfTwoFetchesRunsTheFetchesFirst) {
    System s(Params(CMDBUFFER));
    std::vector<SQTExt> out(kBones, Identity());
    s.acs->BeginCommandSet();
    s.acs->BeginCommands();
    s.acs->Fetch(1, 0.0f, 0.5f, 0);
    s.acs->Fetch(2, 0.0f, 0.5f, 0);
    s.acs->Blend(0.25f);
    ASSERT_EQ(s.Words(), 3u);
    s.acs->ExtractSQT(out.data());
    EXPECT_EQ(s.acs->EndCommands(), 0u);
    EXPECT_EQ(s.Word(0).Type(), uint32_t(kCmdFetch));
    EXPECT_EQ(s.Word(1).Type(), uint32_t(kCmdFetch));
    EXPECT_EQ(s.Word(2).Type(), uint32_t(kCmdBlend));
    EXPECT_EQ(s.Word(2).Input1(), s.Word(0).FetchOutput());  // pushed first
    EXPECT_EQ(s.Word(2).Input2(), s.Word(1).FetchOutput());
    EXPECT_EQ(s.Word(2).InputCoef(), uint32_t(std::floor(8191.0f * 0.25f)));
    EXPECT_EQ(s.Word(3).Type(), uint32_t(kCmdExtract));
    EXPECT_EQ(s.Node(0).pid, 2);
    EXPECT_EQ(s.Node(1).pid, 2);
    EXPECT_EQ(s.Node(2).dependents, 2);
    EXPECT_EQ(out[0].mTrans.x, 0.0f);  // not evaluated yet
    s.acs->EndCommandSet();
    EXPECT_EQ(s.acs->GetNumRoots(), 2u);  // the blend and the extract
    ASSERT_EQ(s.fetch.log.size(), 2u);
    std::vector<SQTExt> a(kBones), b(kBones), want(kBones);
    // The times as the words carry them.
    s.fetch.GetSQTs(1, s.Word(0).GetPrevTime(), s.Word(0).GetCurrTime(), 0, true, a.data());
    s.fetch.GetSQTs(2, s.Word(1).GetPrevTime(), s.Word(1).GetCurrTime(), 0, true, b.data());
    Anim_Tools::Blend(kBones, a.data(), b.data(), float(s.Word(2).InputCoef()) / 8191.0f, want.data());
    EXPECT_TRUE(SameBits(out.data(), want.data(), sizeof(SQTExt) * kBones));
    s.acs->Sync();
    EXPECT_EQ(s.Words(), 0u);
}

TEST(RecordedMode, AFailedBatchLeavesTheRecordingAsItWas) {
    System s(Params(CMDBUFFER));
    s.acs->BeginCommandSet();
    s.acs->BeginCommands();
    s.acs->Fetch(1, 0.0f, 0.1f, 0);
    s.acs->Fetch(2, 0.0f, 0.1f, 0);
    s.acs->Blend(0.5f);
    ASSERT_EQ(s.acs->EndCommands(), 0u);
    const uint32_t words = s.Words(), nodes = s.Nodes();
    const Data& d = s.acs->GetData();
    const uint32_t sqt = d.mSqtArray.mNum, slots = d.mNBlendList.mNum;
    const UsageMonitor usage = s.acs->GetUsage();
    std::vector<Command> before(s.acs->GetCommandSystem().mCmdBuff.mCmdList, s.acs->GetCommandSystem().mCmdBuff.mCmdList + words);

    s.acs->BeginCommands();
    s.acs->Fetch(3, 0.0f, 0.1f, 0);
    s.acs->SetSQTById(0);
    const float c[2] = {0.5f, 0.5f};
    s.acs->NBlend(c, 2);
    s.acs->Fetch(4, 0.0f, 0.1f, 0);
    s.acs->Blend(2.0f);  // refused: the batch fails after four commands
    EXPECT_EQ(s.acs->EndCommands(), kErrBadArgument);
    EXPECT_EQ(s.Words(), words);
    EXPECT_EQ(s.Nodes(), nodes);
    EXPECT_EQ(d.mSqtArray.mNum, sqt);
    EXPECT_EQ(d.mNBlendList.mNum, slots);
    EXPECT_EQ(s.acs->GetUsage().NumFetches, usage.NumFetches);
    EXPECT_EQ(s.acs->GetUsage().NumOtherSQTNodes, usage.NumOtherSQTNodes);
    for (uint32_t i = 0; i < words; ++i) EXPECT_EQ(s.Word(i).w0, before[i].w0);
    EXPECT_EQ(s.Node(2).pid, -1);
    s.acs->EndCommandSet();
    EXPECT_EQ(s.fetch.log.size(), 2u);  // only the batch that was kept ran
    s.acs->Sync();
}

TEST(RecordedMode, FetchWordTimes) {
    struct Case {
        float prev, curr;
        uint32_t err, delta;
        bool loops;
    } cases[] = {
        {1.0f, 0.25f, 0, 255, true},      // wrapped: the current time itself
        {0.5f, 0.75f, 0, 255, false},     // floor(1023.5 x 0.25...) from the stored previous time
        {0.5f, 0.5003f, 0, 0, false},     // within the same-time band
        {-0.1f, 0.2f, kErrBadArgument, 0, false},
        {181.0f, 181.5f, kErrBadArgument, 0, false},  // past the 18-bit previous time
        {0.0f, 2.5f, kErrBadArgument, 0, false},      // a difference of 2 s or more
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.prev);
        System s(Params(CMDBUFFERNOEVAL));
        s.acs->BeginCommandSet();
        s.acs->BeginCommands();
        s.acs->Fetch(7, k.prev, k.curr, k.loops);
        EXPECT_EQ(s.acs->EndCommands(), k.err);
        if (k.err == 0) {
            ASSERT_EQ(s.Words(), 1u);
            const Command& w = s.Word(0);
            EXPECT_EQ(w.DeltaTime(), k.delta);
            EXPECT_EQ(w.Loops(), k.loops);
            EXPECT_EQ(w.Guid(), 7u);
            EXPECT_TRUE(w.BensBit());
            if (k.loops) EXPECT_EQ(w.GetCurrTime(), 255.0f / 1023.5f);
            else EXPECT_NEAR(w.GetCurrTime(), k.curr, 1.0f / 1023.5f + 1.0f / 1456.35f);
        } else {
            EXPECT_EQ(s.Words(), 0u);
        }
        s.acs->EndCommandSet();
        s.acs->Sync();
    }
}

TEST(RecordedMode, UsageLimitsAndCoefficients) {
    ACSParams p = Params(CMDBUFFERNOEVAL);
    p.MaxFetchCommandsPerAnimEntity = 2;
    System s(p);
    s.acs->BeginCommandSet();
    s.acs->BeginCommands();
    s.acs->Fetch(1, 0.0f, 0.1f, 0);
    s.acs->Fetch(2, 0.0f, 0.1f, 0);
    EXPECT_EQ(s.acs->EndCommands(), 0u);
    s.acs->BeginCommands();
    s.acs->Fetch(3, 0.0f, 0.1f, 0);
    EXPECT_EQ(s.acs->EndCommands(), kErrCommandBuffer);
    // A weight just below 0 passes the range check and codes as 0, not as a full blend.
    const std::vector<SQTExt> pose = SetPose();
    s.acs->BeginCommands();
    s.acs->SetSQT(pose.data());
    s.acs->SetSQT(pose.data());
    s.acs->Blend(-0.00005f);
    EXPECT_EQ(s.acs->EndCommands(), 0u);
    ASSERT_EQ(s.Words(), 5u);
    EXPECT_EQ(s.Word(4).InputCoef(), 0u);
    s.acs->EndCommandSet();
    s.acs->Sync();
    // The counters start again with the next set.
    s.acs->BeginCommandSet();
    s.acs->BeginCommands();
    s.acs->Fetch(1, 0.0f, 0.1f, 0);
    s.acs->Fetch(2, 0.0f, 0.1f, 0);
    s.acs->Blend(1.00005f);
    EXPECT_EQ(s.acs->EndCommands(), 0u);
    EXPECT_EQ(s.Word(2).InputCoef(), 8191u);
    s.acs->EndCommandSet();
    s.acs->Sync();
}

struct Image {
    std::vector<uint8_t> bytes;
    std::vector<AnimCommandSystem::CallerBuffer> buffers;  // as the recorded set named them
    uint32_t Get32(size_t at) const {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    }
    void Set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
};

// The program recorded as one set, with its memory image written at EndCommandSet.
Image RecordImage(System& s, Outputs& o, const std::vector<SQTExt>& set) {
    Image image{std::vector<uint8_t>(s.acs->GetMaxCmdInfoSize()), {}};
    uint32_t size = 0;
    s.acs->SetCmdBufferStore(image.bytes.data(), &size);
    s.acs->BeginCommandSet();
    EXPECT_EQ(Program(*s.acs, o, set), 0u);
    s.acs->EndCommandSet();
    for (uint32_t i = 0; i < s.acs->GetNumCallerBuffers(); ++i) image.buffers.push_back(s.acs->GetCallerBuffer(i));
    s.acs->Sync();
    EXPECT_EQ(s.acs->GetNumCallerBuffers(), 0u) << "Sync empties the table";
    image.bytes.resize(size);
    return image;
}

bool Load(System& s, const Image& image, const std::vector<AnimCommandSystem::CallerBuffer>& buffers) {
    return s.acs->LoadCmdBufferInfo(image.bytes.data(), uint32_t(image.bytes.size()), buffers.data(), uint32_t(buffers.size()));
}

// The buffers of `o` in the order Program's data words name them: extract a, set, extract b,
// matrix extract m.
std::vector<AnimCommandSystem::CallerBuffer> BuffersOf(Outputs& o, const std::vector<SQTExt>& set) {
    using B = AnimCommandSystem;
    return {{o.a.data(), B::kCallerWritable}, {set.data(), 0}, {o.b.data(), B::kCallerWritable},
            {o.m.data(), B::kCallerMatrix | B::kCallerWritable}};
}

TEST(RecordedMode, ExtractLoadEvaluateReproduces) {
    System s(Params(CMDBUFFER));
    const std::vector<SQTExt> set = SetPose();
    Outputs first;
    const Image image = RecordImage(s, first, set);
    const uint32_t size = uint32_t(image.bytes.size());
    ASSERT_GT(size, 12u);
    EXPECT_EQ(image.Get32(0), 15u);  // the command count, big-endian
    const uint32_t roots = image.Get32(4 + 8 * 15);
    EXPECT_EQ(size, 12 + 8 * 15 + 2 * roots + 40 * image.Get32(8 + 8 * 15 + 2 * roots));

    // The recorded set named its own buffers, in the order the table lists them.
    ASSERT_EQ(image.buffers.size(), 4u);
    const auto named = BuffersOf(first, set);
    for (size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(image.buffers[i].pointer, named[i].pointer) << i;
        EXPECT_EQ(image.buffers[i].kind, named[i].kind) << i;
    }
    const Outputs again = first;
    for (auto* v : {&first.a, &first.b}) std::fill(v->begin(), v->end(), Identity(9.0f));
    for (Matrix& m : first.m) std::memset(static_cast<void*>(&m), 0, sizeof(Matrix));
    ASSERT_TRUE(Load(s, image, image.buffers));
    EXPECT_EQ(s.Words(), 15u);
    s.fetch.log.clear();
    s.acs->BeginCommandSet();
    s.acs->EndCommandSet();
    EXPECT_EQ(s.fetch.log.size(), 3u);
    EXPECT_TRUE(SameBits(first.a.data(), again.a.data(), sizeof(SQTExt) * kBones));
    EXPECT_TRUE(SameBits(first.b.data(), again.b.data(), sizeof(SQTExt) * kBones));
    EXPECT_TRUE(SameBits(first.m.data(), again.m.data(), sizeof(Matrix) * kBones));
    s.acs->Sync();

    // A second system runs the image into buffers of its own.
    System other(Params(CMDBUFFER));
    Outputs theirs;
    const std::vector<SQTExt> theirSet = set;
    ASSERT_TRUE(Load(other, image, BuffersOf(theirs, theirSet)));
    other.acs->BeginCommandSet();
    other.acs->EndCommandSet();
    other.acs->Sync();
    EXPECT_TRUE(SameBits(theirs.a.data(), again.a.data(), sizeof(SQTExt) * kBones));
    EXPECT_TRUE(SameBits(theirs.b.data(), again.b.data(), sizeof(SQTExt) * kBones));
    EXPECT_TRUE(SameBits(theirs.m.data(), again.m.data(), sizeof(Matrix) * kBones));
}

// A matrix result extracted and then consumed: the extract reads it without taking it from its
// consumer, so both extracts see what the immediate mode gives; the recorded set's image, loaded
// into another system with buffers of its own, fills those alike.
TEST(RecordedMode, AnExtractedResultCanStillBeConsumed) {
    const std::vector<SQTExt> set = SetPose();
    std::vector<Matrix> local[2] = {std::vector<Matrix>(kBones), std::vector<Matrix>(kBones)};
    std::vector<Matrix> global[2] = {std::vector<Matrix>(kBones), std::vector<Matrix>(kBones)};
    const ACSMode modes[2] = {IMMEDIATE, CMDBUFFER};
    Image image;
    uint32_t size = 0;
    for (int m = 0; m < 2; ++m) {
        System s(Params(modes[m]));
        if (modes[m] == CMDBUFFER) {
            image.bytes.resize(s.acs->GetMaxCmdInfoSize());
            s.acs->SetCmdBufferStore(image.bytes.data(), &size);
        }
        s.acs->BeginCommandSet();
        s.acs->BeginCommands();
        s.acs->SetSQT(set.data());
        s.acs->SQTtoLocal();
        s.acs->ExtractMatrix(local[m].data());
        s.acs->LocaltoGlobal();
        s.acs->ExtractMatrix(global[m].data());
        ASSERT_EQ(s.acs->EndCommands(), 0u) << m;
        s.acs->EndCommandSet();
        for (uint32_t i = 0; i < s.acs->GetNumCallerBuffers(); ++i) image.buffers.push_back(s.acs->GetCallerBuffer(i));
        s.acs->Sync();
    }
    EXPECT_TRUE(SameBits(local[0].data(), local[1].data(), sizeof(Matrix) * kBones));
    EXPECT_TRUE(SameBits(global[0].data(), global[1].data(), sizeof(Matrix) * kBones));
    EXPECT_FALSE(SameBits(local[1].data(), global[1].data(), sizeof(Matrix) * kBones)) << "the chain changes the pose";

    ASSERT_GT(size, 0u);
    image.bytes.resize(size);
    ASSERT_EQ(image.buffers.size(), 3u) << "the set, then the two extracts";
    const std::vector<SQTExt> theirSet = set;
    std::vector<Matrix> theirLocal(kBones), theirGlobal(kBones);
    std::vector<AnimCommandSystem::CallerBuffer> theirs = image.buffers;
    const std::pair<const void*, const void*> moves[] = {
        {set.data(), theirSet.data()}, {local[1].data(), theirLocal.data()}, {global[1].data(), theirGlobal.data()}};
    for (AnimCommandSystem::CallerBuffer& b : theirs) {
        const void* mine = b.pointer;
        b.pointer = nullptr;
        for (const auto& [from, to] : moves)
            if (mine == from) b.pointer = to;
    }
    System other(Params(CMDBUFFER));
    ASSERT_TRUE(Load(other, image, theirs));
    other.acs->BeginCommandSet();
    other.acs->EndCommandSet();
    other.acs->Sync();
    EXPECT_TRUE(SameBits(theirLocal.data(), local[0].data(), sizeof(Matrix) * kBones));
    EXPECT_TRUE(SameBits(theirGlobal.data(), global[0].data(), sizeof(Matrix) * kBones));
}

TEST(RecordedMode, BadImagesAreRefused) {
    System s(Params(CMDBUFFERNOEVAL));
    const std::vector<SQTExt> set = SetPose();
    Outputs o;
    const Image good = RecordImage(s, o, set);
    const uint32_t n = good.Get32(0);
    const size_t rootsAt = 4 + 8 * size_t(n);
    auto word = [](uint32_t i) { return 4 + 8 * size_t(i); };
    // Words 0, 1: fetches; 2: blend; 3: set by id; 4: channel blend; 5: mirror; 6: extract;
    // 7: set; 8: pose fetch; 9: set by id; 10: NBlend; 11: add; 12: extract; 13: pose; 14: extract.
    ASSERT_EQ(n, 15u);
    struct Case {
        const char* what;
        std::function<void(Image&)> breakIt;
    } cases[] = {
        {"cut short", [&](Image& im) { im.bytes.resize(im.bytes.size() - 1); }},
        {"too many words", [&](Image& im) { im.Set32(0, 100000); }},
        {"too many roots", [&](Image& im) { im.Set32(rootsAt, 60000); }},
        {"output beyond the pool", [&](Image& im) { im.Set32(word(2), im.Get32(word(2)) | (0xFFFu << 15)); }},
        {"registered id beyond the capacity", [&](Image& im) { im.Set32(word(3), im.Get32(word(3)) | (5u << 15)); }},
        {"NBlend slot beyond the image", [&](Image& im) { im.Set32(word(10) + 4, im.Get32(word(10) + 4) | (9u << 20)); }},
        {"caller buffer beyond the table", [&](Image& im) { im.Set32(word(6) + 4, 99); }},
        // Caller buffers in order: extract 6, set 7, extract 12, matrix extract 14.
        {"extract into a set's source", [&](Image& im) { im.Set32(word(6) + 4, 1); }},
        {"matrices into an SQT pose", [&](Image& im) { im.Set32(word(14) + 4, 2); }},
        {"a table one short", [&](Image& im) { im.buffers.pop_back(); }},
        {"a null buffer", [&](Image& im) { im.buffers[1].pointer = nullptr; }},
        {"a set reading matrices", [&](Image& im) { im.buffers[1].kind = AnimCommandSystem::kCallerMatrix; }},
        {"an extract into a read-only pose", [&](Image& im) { im.buffers[2].kind = 0; }},
        {"no table", [&](Image& im) { im.buffers.clear(); }},
        {"input never written", [&](Image& im) { im.Set32(word(2) + 4, (im.Get32(word(2) + 4) & ~(0xFFFu << 8)) | (6u << 8)); }},
        {"a result read twice", [&](Image& im) { im.Set32(word(4) + 4, im.Get32(word(2) + 4)); im.Set32(word(4), im.Get32(word(2))); }},
        {"root beyond the words", [&](Image& im) { im.bytes[rootsAt + 4] = 0xFF; }},
    };
    for (const Case& c : cases) {
        Image bad = good;
        c.breakIt(bad);
        EXPECT_FALSE(Load(s, bad, bad.buffers)) << c.what;
        EXPECT_EQ(s.Words(), 0u) << c.what;
    }
    // Words with the top bit set are skipped, not refused.
    Image skipped = good;
    skipped.Set32(word(14), skipped.Get32(word(14)) | 0x80000000u);
    EXPECT_TRUE(Load(s, skipped, skipped.buffers));
    EXPECT_EQ(s.Nodes(), n - 1);
    EXPECT_TRUE(Load(s, good, good.buffers));
    EXPECT_EQ(s.Nodes(), n);
}

}  // namespace
