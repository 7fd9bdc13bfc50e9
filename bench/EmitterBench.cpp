// The emitter system's frame over a level of 512 volumes (the capacity): spheres and ellipsoids
// on a 1 m grid of 4 m volumes, so the listener is inside a few dozen at once, walked along a line
// through them. Microseconds of wall time per Update, and the share of a 1/30 s game frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolderDisc.h"
#include "audioassetmanager/AudioAssetManager.h"
#include "emittersystem/EmitterSystem.h"
#include "tests/fuzz/AmbienceEmitters.h"
#include "tools/audio/EmsWriter.h"

namespace {

using namespace Vyk::Audio;

using BenchEmitters = corvalo::fuzz::AmbienceEmitters;

void BM_EmitterUpdate512(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvalo-emitter-bench";
    std::filesystem::create_directories(folder / "data");
    std::string text, error;
    for (int i = 0; i < 512; ++i) {
        const int x = i % 32, z = i / 32;
        text += (i % 2 ? "sphere pos=" + std::to_string(x) + ",0," + std::to_string(z) + " radius=4"
                       : "ellipsoid pos=" + std::to_string(x) + ",0," + std::to_string(z) + " size=4,2,3 forward=1,0,1") +
                " inner=0.25 key=" + std::to_string(i + 1) + "\n";
    }
    std::vector<uint8_t> file;
    corvalo::tools::audio::BuildEms(text, &file, &error);
    std::ofstream(folder / "data" / "level.ems", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    corvalo::bench::MountFolderDisc(folder);
    {
        AudioAssetManager assets;
        BenchEmitters emitters(nullptr, 0, 0, 1, assets, *dizov::FileLoaderHolder::Get(), *Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        const float zero[3] = {0, 0, 0};
        const char* files[1] = {"data\\level.ems"};
        emitters.EnterGamePlay(zero, zero, files, 1);
        float t = 0.0f;
        double seconds = 0.0;
        uint64_t updates = 0, inside = 0;
        for (auto _ : state) {
            t += 0.05f;
            if (t > 31.0f) t = 0.0f;
            const float listener[3] = {t, 0.0f, 8.0f + 0.25f * t};
            const auto begin = std::chrono::steady_clock::now();
            emitters.Update(1.0f / 30.0f, listener);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            ++updates;
            inside += emitters.GetNumVolumeStatus();
        }
        state.counters["volumes"] = double(emitters.GetNumVolumes());
        state.counters["inside_per_update"] = updates ? double(inside) / double(updates) : 0.0;
        state.counters["us_per_update"] = updates ? seconds * 1e6 / double(updates) : 0.0;
        state.counters["share_of_frame"] = updates ? seconds / double(updates) * 30.0 : 0.0;
        emitters.ExitGamePlay();
    }
    corvalo::bench::UnmountFolderDisc();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EmitterUpdate512)->Unit(benchmark::kMicrosecond);

}  // namespace
