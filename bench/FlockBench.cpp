// Sprite flocks as the presentation updates them: ten swarms of 100 sprites round a square path,
// one sprite manager update (the flocks' steering, then every sprite's animation and the sort)
// per iteration. "of_frame" is the update's share of a 30 Hz frame (33.3 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "bench/BenchVault.h"
#include "code/pres/sprites/SpriteManager.h"
#include "didarez/WorldPaths.h"
#include "dizov/SingletonHolder.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"

namespace {

namespace vault = corvalo::tools::vault;
constexpr int kFlocks = 10;
constexpr double kFrameMicroseconds = 1e6 / 30.0;

bool LoadFlockVault() {
    static const bool loaded = [] {
        vault::Schema schema;
        std::string error;
        if (!vault::ParseSchema(corvalo::bench::ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) return false;
        const std::string text =
            "collection presentation_spritetemplates bench_bird\n  textureName = \"bench\"\n  sizeXY = floats 0.4 0.4\n"
            "  sizeUV = floats 0.25 0.5\n  framesU = 4\n  framesV = 2\n  frame_speed = 8.0\n  mirror = true\nend\n"
            "collection presentation_spriteflocks bench_swarm\n  num_sprites = 100\n  swarm = true\n"
            "  spriteTemplate = ref bench_bird\n  radius = 2.0\n  sprite_speed_max = 0.08\n  speed = 0.004\nend\n"
            "collection presentation_flocking swarm\n  Weight0 = 0.02\n  Weight1 = 0.002\n  Weight2 = 0.05\n"
            "  SpriteSeparationScale = 1.0\nend\n";
        std::vector<vault::SourceCollection> sources;
        vault::VaultFiles files;
        return vault::ParseSources(text, sources, error) && vault::WriteVault(schema, sources, {}, files, error) &&
               corvalo::bench::LoadVaultFromMemory(files, "bench::flocks");
    }();
    return loaded;
}

// A square of side 6 at y 1, straight segments: rows 0, 0, b - a, a.
std::vector<didarez::tSplineSegment> Square() {
    const float corners[5][3] = {{0, 1, 0}, {6, 1, 0}, {6, 1, 6}, {0, 1, 6}, {0, 1, 0}};
    std::vector<didarez::tSplineSegment> segments(4);
    for (int i = 0; i < 4; ++i) {
        didarez::tSplineSegment& s = segments[size_t(i)];
        s = {};
        const float* a = corners[i];
        const float* b = corners[i + 1];
        s.m_BasisMatrix.row[2] = {b[0] - a[0], b[1] - a[1], b[2] - a[2], 0.0f};
        s.m_BasisMatrix.row[3] = {a[0], a[1], a[2], 1.0f};
    }
    return segments;
}

void BM_TenSwarmsOfHundred(benchmark::State& state) {
    if (!LoadFlockVault()) {
        state.SkipWithError("the flock vault did not load");
        return;
    }
    std::srand(11);
    const std::vector<didarez::tSplineSegment> path = Square();
    Vyk::cSpriteManager* sprites = dizov::SingletonHolder<Vyk::cSpriteManager>::Instance();
    for (int i = 0; i < kFlocks; ++i) {
        Vyk::cSpriteFlock::Parameters p;
        p.flockCollection = Attrib::StringToKey("bench_swarm");
        p.segments = path.data();
        p.numSegments = uint32_t(path.size());
        sprites->AddSpriteFlock(Vyk::SC_LEVEL, p);
    }
    if (sprites->GetSprites(Vyk::SC_LEVEL).size() != size_t(kFlocks) * 100) {
        state.SkipWithError("the swarms are not 10 x 100 sprites");
        return;
    }
    const float camera[3] = {3, 1.5f, -10};
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sprites->Update(camera, 1.0f / 30.0f);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sprites->GetSprites(Vyk::SC_LEVEL).front()->GetPosition()[0]);
    }
    state.counters["of_frame"] = total / double(state.iterations()) / kFrameMicroseconds;
    dizov::SingletonHolder<Vyk::cSpriteManager>::Destroy();
}
BENCHMARK(BM_TenSwarmsOfHundred)->Unit(benchmark::kMicrosecond);

}  // namespace
