// Whole-skeleton evaluations of a character: the demo disc's gameplay skeleton with its base clip
// ("idle") under a channel playing a second compressed clip ("push") at full weight, both added
// onto the bind pose, through the real pose command and fetch systems. One evaluation is a time
// step and EvalCurrAnim inside its command set. Prints evaluations per ms and the share of a
// 1/60 s step that one evaluation takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/ChannelAnimatable.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/AbinXml.h"

namespace {

namespace abin = corvalo::tools::abin;
using Name36 = Util::FastString<36>;

struct alignas(16) Line {
    uint8_t b[16];
};

// The gameplay description as the disc has it, its rig's bind pose included.
std::vector<Line> GameplayBlock(uint32_t& size) {
    std::ifstream in(CORVALO_GAMEPLAY_XML, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    abin::AbinWriter w;
    std::string error;
    if (!abin::ReadDescription(text, w, error)) return {};
    const std::vector<uint8_t> bytes = w.Build();
    std::vector<Line> block(bytes.size() / 16 + 1);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    size = uint32_t(bytes.size());
    return block;
}

double EvaluationsPerMs(uint32_t evaluations, bool& ok) {
    uint32_t size = 0;
    std::vector<Line> block = GameplayBlock(size);
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    ok = !block.empty() && db.SetDBContent(block.data(), size, Zadivo::E_DONT_DELETE) && db.GetHierarchy();
    if (!ok) return 0.0;
    const Zadivo::HierarchyData* h = db.GetHierarchy();
    const uint32_t n = h->mNbBones;
    xvectoralloc::XVectorAllocator alloc;
    alloc.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    std::vector<int32_t> table(2 * n);
    for (uint32_t i = 0; i < n; ++i) table[i] = h->Parents()[i], table[n + i] = h->Mirrors()[i];
    AnimCmdSys::Skeleton skel(table.data(), n, 0, &alloc);
    void* job = nullptr;
    Zadivo::FetchSys fetch(&manager, h, job, 1, 16, 0.5f, true, Zadivo::VBR);
    AnimCmdSys::ACSParams params;
    params.SetSQTMatrixMaximums(16, 0, 17, 0, 2);
    params.SetSQTMatrixAverages(15.0f, 0.0f, 25.0f, 0.0f, 2.0f);
    params.MaxNBlendCommandsPerAnimEntity = 4;
    params.MaxRegisteredSQTBuffers = 1;
    AnimCmdSys::AnimCommandSystem acs(&skel, 1, &fetch, nullptr, &alloc, params);
    Zadivo::PlaybackDataManager pdm;
    Zadivo::PlaybackData playback(&pdm, Name36("Skater"), 0);
    playback.mACS = &acs, playback.mFetchSys = &fetch, playback.mHir = h;
    playback.mDBList.push_back(&db);

    Zadivo::ChannelAnimatable anim(nullptr, Zadivo::PERMANENT);
    Zadivo::tChannelParams channel;
    channel.cycle = 1;
    ok = fetch.IsValid() && acs.IsValid() && anim.Init(&playback, db.GetPose(Name36("rig_Tpose")), 6144, 4, 3, 7) &&
         anim.InitChannelAnimatable(2048, 4) && anim.PlayAnim(Name36("idle"), 1.0f, 0.0f) &&
         anim.NewChannel(Name36("upper"), Name36("push"), channel) == Zadivo::CHANNEL_OK;
    if (!ok) return 0.0;
    for (int i = 0; i < 30; ++i) anim.AddTime(1.0f / 60.0f);  // past the channel's fade-in
    uint32_t errors = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < evaluations; ++i) {
        anim.AddTime(1.0f / 60.0f);
        acs.BeginCommandSet();
        errors |= anim.EvalCurrAnim();
        acs.EndCommandSet();
        acs.Sync();
        benchmark::DoNotOptimize(anim.GetPoseBuffer().Get());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ok = errors == 0;
    return ms > 0.0 ? double(evaluations) / ms : 0.0;
}

void BM_EvalChannelOverBase(benchmark::State& state) {
    double perMs = 0.0;
    bool ok = true;
    for (auto _ : state) perMs = EvaluationsPerMs(20000, ok);
    if (!ok) state.SkipWithError("the gameplay description did not load or an evaluation failed");
    state.counters["evaluations_per_ms"] = perMs;
    // One step of the simulation lasts 1000/60 ms; this is the share one evaluation takes.
    state.counters["share_of_step"] = perMs > 0.0 ? (1.0 / perMs) / (1000.0 / 60.0) : 0.0;
}
BENCHMARK(BM_EvalChannelOverBase)->Unit(benchmark::kMillisecond);

}  // namespace
