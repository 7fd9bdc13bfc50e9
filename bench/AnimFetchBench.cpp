// Clip fetches for the gameplay skeleton: the demo disc's gameplay clips, once in the compressed
// codec as on the disc and once re-encoded raw, fetched with interpolation at times spread over
// each clip. Prints frames (poses) fetched per ms for each codec and how many times faster raw is.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Zadivo/FetchSys.h"
#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/AbinXml.h"

namespace {

struct alignas(16) Line {
    uint8_t b[16];
};

// The gameplay description with every clip in the given codec.
std::vector<Line> GameplayBlock(const std::string& codec, uint32_t& size) {
    std::ifstream in(CORVALO_GAMEPLAY_XML, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("codec=\"VBR\""); at != std::string::npos; at = text.find("codec=\"VBR\"", at + 1))
        text.replace(at, 11, "codec=\"" + codec + "\"");
    corvalo::tools::abin::AbinWriter w;
    std::string error;
    if (!corvalo::tools::abin::ReadDescription(text, w, error)) return {};
    const std::vector<uint8_t> bytes = w.Build();
    std::vector<Line> block(bytes.size() / 16 + 1);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    size = uint32_t(bytes.size());
    return block;
}

// Fetches per ms over `rounds` passes of every clip at 32 times each.
double FramesPerMs(Zadivo::codec_type codec, const char* name, uint32_t rounds, bool& ok) {
    uint32_t size = 0;
    std::vector<Line> block = GameplayBlock(name, size);
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    ok = !block.empty() && db.SetDBContent(block.data(), size, Zadivo::E_DONT_DELETE) && db.GetHierarchy();
    if (!ok) return 0.0;
    void* job = nullptr;
    Zadivo::FetchSys fs(&manager, db.GetHierarchy(), job, 1, 16, 0.5f, true, codec);
    std::vector<AnimCmdSys::SQTExt> pose(db.GetHierarchy()->mNbBones);
    std::vector<uint32_t> ids;
    for (const auto& entry : db.GetAnimations()) ids.push_back(entry.second->mGUID);
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t r = 0; r < rounds; ++r)
        for (uint32_t id : ids)
            for (uint32_t k = 0; k < 32; ++k) {
                const float t = 0.02f * float(k);
                fs.GetSQTs(id, t * 0.9f, t, 0, true, pose.data());
                benchmark::DoNotOptimize(pose.data());
                ++frames;
            }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ms > 0.0 ? double(frames) / ms : 0.0;
}

void BM_FetchGameplayClips(benchmark::State& state) {
    double vbr = 0.0, rd = 0.0;
    bool ok = true, okRaw = true;
    for (auto _ : state) {
        vbr = FramesPerMs(Zadivo::VBR, "VBR", 50, ok);
        rd = FramesPerMs(Zadivo::RAW, "RD", 50, okRaw);
    }
    if (!ok || !okRaw) state.SkipWithError("the gameplay description did not load");
    state.counters["vbr_frames_per_ms"] = vbr;
    state.counters["rd_frames_per_ms"] = rd;
    state.counters["rd_over_vbr"] = vbr > 0.0 ? rd / vbr : 0.0;
}
BENCHMARK(BM_FetchGameplayClips)->Unit(benchmark::kMillisecond);

}  // namespace
