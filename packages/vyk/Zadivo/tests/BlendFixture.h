#pragma once
// A rig for blend-tree tests: an eight-bone skeleton (parts "Body" and "Limbs", left and right
// limbs mirror partners), a database written with tools/abin (clips encoded from keys, a bind
// pose "bind", whatever nodes the test adds), a pose command system and either the real fetch
// system or a recording one that answers every clip with a pose made from its id and time.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinCodecs.h"
#include "tools/abin/AbinWriter.h"

namespace zadivo_test {

namespace abin = corvalo::tools::abin;
using Name36 = Util::FastString<36>;
using Name30 = Util::FastString<30>;

constexpr uint32_t kRigBones = 8;

inline abin::Hierarchy RigHierarchy() {
    abin::Hierarchy h;
    h.parents = {-1, 0, 1, 2, 2, 2, 1, 1};
    h.mirrors = {0, 1, 2, 3, 5, 4, 7, 6};
    h.parts = {{"Body", 4, 0, true}, {"Limbs", 4, 4, true}};
    h.boneNames = {"root", "pelvis", "spine", "head", "arm_l", "arm_r", "leg_l", "leg_r"};
    return h;
}

// Keys that move every bone with the frame; `phase` tells clips apart.
inline abin::KeyedPart RigKeys(uint32_t part, uint32_t frames, float phase) {
    abin::KeyedPart p;
    p.hierarchyPart = part, p.firstBone = 4 * part, p.nbBones = 4, p.nbFrames = frames;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t b = p.firstBone; b < p.firstBone + 4; ++b) {
            abin::KeyBone k;
            const float a = 0.04f * float(f) + 0.2f * float(b) + phase;
            k.quat[0] = 0.0f, k.quat[1] = std::sin(0.5f * a), k.quat[2] = 0.0f, k.quat[3] = std::cos(0.5f * a);
            k.trans[0] = 0.1f * float(f) + phase, k.trans[1] = 0.3f * float(b), k.trans[2] = 0.0f;
            p.keys.push_back(k);
        }
    return p;
}

// The bind pose: every bone at rest, a little above its parent.
inline abin::Pose BindPose() {
    abin::Pose bind;
    bind.name = "bind";
    for (uint32_t part = 0; part < 2; ++part) {
        abin::KeyedPart k;
        k.hierarchyPart = part, k.firstBone = 4 * part, k.nbBones = 4, k.nbFrames = 1;
        for (uint32_t b = 0; b < 4; ++b) {
            abin::KeyBone key;
            key.trans[1] = 0.25f;
            k.keys.push_back(key);
        }
        bind.parts.push_back(abin::EncodeVBR(k));  // the rig's fetch system decodes everything as VBR
    }
    return bind;
}

// A clip of both parts in the given codec ("RD" raw or "VBR").
inline abin::Clip RigClip(const std::string& name, uint32_t frames, bool loops, uint32_t codec, float phase,
                          float fps = 30.0f) {
    abin::Clip c;
    c.name = name, c.codec = codec, c.frames = float(frames), c.fps = fps, c.loops = loops;
    for (uint32_t part = 0; part < 2; ++part) {
        const abin::KeyedPart k = RigKeys(part, frames, phase);
        c.parts.push_back(codec == abin::kCodecVBR ? abin::EncodeVBR(k) : abin::EncodeRD(k, abin::RDOptions{}));
    }
    return c;
}

// A clip whose parts the recording fetch never reads: only its timing and records matter.
inline abin::Clip TimingClip(const std::string& name, float frames, float fps, bool loops) {
    abin::Clip c;
    c.name = name, c.frames = frames, c.fps = fps, c.loops = loops;
    return c;
}

inline abin::Attribute FloatAttr(const std::string& name, float v, float begin = -1.0f, float end = 0.0f) {
    abin::Attribute a;
    a.name = name, a.begin = begin, a.end = end, a.type = 0, a.value = {v};
    return a;
}

// Answers every clip fetch with a pose whose root translation is (id, current time, loops) and
// records the calls.
struct RecordingFetch : AnimCmdSys::IFetchFrame {
    struct Call {
        uint32_t id;
        float prev, curr;
        uint32_t loops;
    };
    std::vector<Call> calls;
    std::vector<uint32_t> poses;
    void InitFetchSysForACS(uint32_t&, uint32_t&, uint32_t&, uint32_t&, void*&, bool) override {}
    uint32_t FillExtractBuffers(bool, uint32_t, float, float, uint32_t, bool, AnimCmdSys::SQTExt*, void*,
                                AnimCmdSys::SQTExt*) override {
        return 0;
    }
    void ExecuteBatchedFetch(void*, uint32_t) override {}
    void GetSQTsForPose(uint32_t id, AnimCmdSys::SQTExt* out) override {
        poses.push_back(id);
        Fill(out, 100.0f + float(id & 31), 0.0f, 0.0f);
    }
    void GetSQTs(uint32_t id, float prev, float curr, uint32_t loops, bool, AnimCmdSys::SQTExt* out) override {
        calls.push_back({id, prev, curr, loops});
        Fill(out, float(id >> 5), curr, float(loops));
    }
    static void Fill(AnimCmdSys::SQTExt* out, float x, float y, float z) {
        for (uint32_t b = 0; b < kRigBones; ++b) {
            out[b].mScale.Set(1.0f, 1.0f, 1.0f);
            out[b].mQuat.Set(0.0f, 0.0f, 0.0f, 1.0f);
            out[b].mTrans.x = b == 0 ? x : 0.0f, out[b].mTrans.y = b == 0 ? y : 0.0f;
            out[b].mTrans.z = b == 0 ? z : 0.0f, out[b].mTrans.w = 1.0f;
        }
    }
};

class Rig {
public:
    enum class Fetch { Recording, Real };

    explicit Rig(const std::function<void(abin::AbinWriter&)>& fill, Fetch fetch = Fetch::Recording)
        : db(&manager), playback(&pdm, Name36("Skater"), 0) {
        abin::AbinWriter w;
        w.SetName("Gameplay");
        w.Add(RigHierarchy());
        w.Add(BindPose());
        fill(w);
        const std::vector<uint8_t> bytes = w.Build();
        block.resize(bytes.size() / 16 + 1);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        ok = db.SetDBContent(block.data(), uint32_t(bytes.size()), Zadivo::E_DONT_DELETE) && db.GetHierarchy();
        if (!ok) return;
        const Zadivo::HierarchyData* h = db.GetHierarchy();
        alloc.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        std::vector<int32_t> table(2 * kRigBones);
        for (uint32_t i = 0; i < kRigBones; ++i) table[i] = h->Parents()[i], table[kRigBones + i] = h->Mirrors()[i];
        skel = std::make_unique<AnimCmdSys::Skeleton>(table.data(), kRigBones, 0, &alloc);
        AnimCmdSys::ACSParams params;
        params.SetSQTMatrixMaximums(16, 0, 17, 0, 2);
        params.SetSQTMatrixDefaultAverages();
        params.MaxNBlendCommandsPerAnimEntity = 4;
        params.MaxRegisteredSQTBuffers = 1;
        AnimCmdSys::IFetchFrame* fetcher = &recording;
        if (fetch == Fetch::Real) {
            fetchSys = std::make_unique<Zadivo::FetchSys>(&manager, h, jobCode, 1, 16, 0.5f, true, Zadivo::VBR);
            fetcher = fetchSys.get();
            ok = fetchSys->IsValid();
        }
        acs = std::make_unique<AnimCmdSys::AnimCommandSystem>(skel.get(), 1, fetcher, nullptr, &alloc, params);
        ok = ok && acs->IsValid();
        playback.mACS = acs.get();
        playback.mFetchSys = fetchSys.get();
        playback.mHir = h;
        playback.mDBList.push_back(&db);
    }

    Zadivo::DataHeaderSt* Bind() { return db.GetPose(Name36("bind")); }
    Zadivo::DataHeaderSt* Chunk(const char* name) { return db.GetClipByName(Name36(name)); }
    uint32_t Id(const char* name) { return uint32_t(Chunk(name)->mGUID); }
    Zadivo::tAnimationEvalParams Params(float thresh = 0.0f) {
        return Zadivo::tAnimationEvalParams(acs.get(), fetchSys.get(), true, thresh);
    }
    // The clip's index (what the recording fetch puts in the root's x).
    float Index(const char* name) { return float(Id(name) >> 5); }

    // Evaluates `node` alone into an SQT pose.
    std::vector<AnimCmdSys::SQTExt> EvalSQT(Zadivo::Animation& node, bool& pushed, float thresh = 0.0f) {
        std::vector<AnimCmdSys::SQTExt> out(kRigBones);
        acs->BeginCommandSet();
        acs->BeginCommands();
        pushed = node.Eval(Params(thresh), true);
        if (pushed) acs->ExtractSQT(out.data());
        acs->EndCommands();
        acs->EndCommandSet();
        acs->Sync();
        return out;
    }

    struct alignas(16) Line {
        uint8_t b[16];
    };
    Zadivo::DataBaseManager manager;
    std::vector<Line> block;
    Zadivo::DataBase db;
    Zadivo::PlaybackDataManager pdm;
    Zadivo::PlaybackData playback;
    xvectoralloc::XVectorAllocator alloc;
    std::unique_ptr<AnimCmdSys::Skeleton> skel;
    void* jobCode = nullptr;
    std::unique_ptr<Zadivo::FetchSys> fetchSys;
    RecordingFetch recording;
    std::unique_ptr<AnimCmdSys::AnimCommandSystem> acs;
    bool ok = false;
};

}  // namespace zadivo_test
