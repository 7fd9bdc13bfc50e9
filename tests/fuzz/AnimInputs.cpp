#include "tests/fuzz/AnimInputs.h"

#include <cmath>

#include "tools/abin/AbinCodecs.h"

namespace corvalo::fuzz {

namespace abin = corvalo::tools::abin;
using AnimCmdSys::SQTExt;

namespace {

abin::KeyedPart Keys(uint32_t part, uint32_t first, uint32_t bones, uint32_t frames) {
    abin::KeyedPart p;
    p.hierarchyPart = part, p.firstBone = first, p.nbBones = bones, p.nbFrames = frames;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t b = 0; b < bones; ++b) {
            abin::KeyBone k;
            const float a = 0.1f * float(f + b);
            k.quat[1] = std::sin(a), k.quat[3] = std::cos(a);
            k.trans[0] = 0.1f * float(f), k.trans[1] = float(b);
            if (b == 1) k.scale[0] = 1.0f + 0.01f * float(f);
            p.keys.push_back(k);
        }
    return p;
}

}  // namespace

std::vector<uint8_t> AnimFetchSeedDatabase() {
    abin::AbinWriter w;
    w.SetName("Fuzz");
    abin::Hierarchy h;
    h.parents = {-1, 0, 1, 1, 2};
    h.parts = {{"Body", 3, 0, true}, {"Arms", 2, 3, true}};
    w.Add(h);
    abin::Clip rd;
    rd.name = "rd", rd.codec = abin::kCodecRD, rd.frames = 9, rd.loops = true;
    rd.trajTrans[2] = 1.0f;
    rd.parts = {abin::EncodeRD(Keys(0, 0, 3, 9), {}), abin::EncodeRD(Keys(1, 3, 2, 9), {true, true, false})};
    w.Add(rd);
    abin::Clip vbr = rd;
    vbr.name = "vbr", vbr.codec = abin::kCodecVBR;
    vbr.parts = {abin::EncodeVBR(Keys(0, 0, 3, 9)), abin::EncodeVBR(Keys(1, 3, 2, 9))};
    w.Add(vbr);
    abin::KeyedPart weighted = Keys(1, 3, 2, 17);
    weighted.weights = {0.5f, 1.0f};
    abin::Clip cw;
    cw.name = "weights", cw.codec = abin::kCodecVBR, cw.frames = 17, cw.channelWeights = true;
    cw.parts = {abin::EncodeVBR(weighted)};
    w.Add(cw);
    abin::Pose pose;
    pose.name = "stand";
    pose.parts = {abin::EncodeRD(Keys(0, 0, 3, 1), {})};
    w.Add(pose);
    return w.Build();
}

// Poses that name the clip, through both ways of fetching.
class RecordedSystem::Fetch : public AnimCmdSys::IFetchFrame {
public:
    struct Record {
        uint32_t id;
        float curr;
        SQTExt* out;
    };
    void InitFetchSysForACS(uint32_t& maxExtracts, uint32_t& recordSize, uint32_t& perJob, uint32_t& parts, void*&,
                            bool) override {
        maxExtracts = 8, recordSize = sizeof(Record), perJob = 512, parts = 1;
    }
    uint32_t FillExtractBuffers(bool, uint32_t id, float, float curr, uint32_t, bool, SQTExt* buffer, void* records,
                                SQTExt*) override {
        *static_cast<Record*>(records) = {id, curr, buffer};
        return 1;
    }
    void ExecuteBatchedFetch(void* records, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) {
            const Record& r = static_cast<Record*>(records)[i];
            GetSQTs(r.id, 0.0f, r.curr, 0, true, r.out);
        }
    }
    void GetSQTsForPose(uint32_t id, SQTExt* out) override { GetSQTs(id, 0.0f, 0.0f, 0, true, out); }
    void GetSQTs(uint32_t id, float, float curr, uint32_t, bool, SQTExt* out) override {
        for (uint32_t i = 0; i < 4; ++i)
            out[i] = SQTExt{{1, 1, 1}, {0, std::sin(curr), 0, std::cos(curr)}, {float(id), float(i), curr, 0.5f}};
    }
};

RecordedSystem::RecordedSystem() : mFetch(std::make_unique<Fetch>()) {
    static const int32_t kTable[8] = {-1, 0, 1, 1, 0, 1, 3, 2};
    mAlloc.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    mSkel = std::make_unique<AnimCmdSys::Skeleton>(kTable, 4, 0, &mAlloc);
    AnimCmdSys::ACSParams p;
    p.SetSQTMatrixMaximums(6, 2, 14, 1, 4);
    p.SetSQTMatrixDefaultAverages();
    p.MaxNBlendCommandsPerAnimEntity = 2;
    p.MaxRegisteredSQTBuffers = 1;
    p.mode = AnimCmdSys::CMDBUFFER;
    mAcs = std::make_unique<AnimCmdSys::AnimCommandSystem>(mSkel.get(), 1, mFetch.get(), nullptr, &mAlloc, p);
    mSet.assign(4, SQTExt{{1, 1, 1}, {0, 0, 0, 1}, {1, 2, 3, 1}});
    mOutA = mOutB = mSet;
    mOutM.resize(4);
    mAcs->RegisterFixedSQT(mSet.data());
    mImage.resize(mAcs->GetMaxCmdInfoSize());
    uint32_t size = 0;
    mAcs->SetCmdBufferStore(mImage.data(), &size);
    AnimCmdSys::AnimCommandSystem& a = *mAcs;
    a.BeginCommandSet();
    a.BeginCommands();
    a.Fetch(1, 0.1f, 0.3f, 0);
    a.Fetch(2, 0.2f, 0.1f, 0);
    a.Blend(0.4f);
    a.SetSQTById(0);
    a.ChannelBlend(0.5f, false);
    a.Mirror(AnimCmdSys::UseTrajectoryWithAdjtoChildren);
    a.ExtractSQT(mOutA.data());
    a.EndCommands();
    a.BeginCommands();
    a.SetSQT(mSet.data());
    a.FetchPose(3);
    a.SetSQTById(0);
    const float coefs[2] = {0.6f, 0.4f};
    a.NBlend(coefs, 2);
    a.AddSQT(false, true);
    a.ExtractSQT(mOutB.data());
    a.SetMatrix(mOutM.data());
    a.PoseWithMatMult();
    a.LocaltoGlobal();
    a.ExtractMatrix(mOutM.data());
    a.EndCommands();
    a.EndCommandSet();
    for (uint32_t i = 0; i < a.GetNumCallerBuffers(); ++i) mBuffers.push_back(a.GetCallerBuffer(i));
    a.Sync();
    mImage.resize(size);
}

RecordedSystem::~RecordedSystem() = default;

}  // namespace corvalo::fuzz
