// One front-end frame of the UI: the binding's update (the runtime's frame step and the loading
// step) and the drawing of the root movie "main" of the demo disc (the runtime's walk of its
// render list and the units' transform of their vertices), the device drawing left out. The
// movie is built from tools/disc/fe/main.ovs by the movie writer and read through the game's
// file loader from a disc folder of the bench's own. Counter: the frame's share of the 16 ms of
// a front-end update.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchFolderDisc.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoRuntime.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "thread/ThreadTypes.h"
#include "tools/ovo/OvoAssembler.h"
#include "vykovoint/OvoGeometry.h"
#include "vykovoint/OvoIntegration.h"
#include "ztfilesystem/FileSystem.h"

namespace {

namespace fs = std::filesystem;

uint64_t gVertices = 0;

void CountSolid(uint32_t count, const float (*)[4], const dizov::tRGBA&) { gVertices += count; }
void CountTextured(const Vyk::FE::tOvoTextureInfo&, const float (*)[4], const float (*)[2], const dizov::tRGBA&, bool) {
    gVertices += 6;
}

bool PutMain(const fs::path& disc) {
    std::ifstream in(CORVALO_FE_MAIN_SOURCE, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    if (!corvalo::tools::ovo::OvoAssembler::Build(source, files, error,
                                                  corvalo::tools::ovo::HostIncludeReader(CORVALO_FE_MAIN_SOURCE)))
        return false;
    const fs::path dir = disc / "data/fe/wii_source/vyk";
    fs::create_directories(dir);
    for (auto [ext, bytes] : {std::pair{".ovo", &files.ovo}, {".const", &files.constants}, {".geo", &files.geo}})
        std::ofstream(dir / (std::string("main") + ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    return true;
}

void BM_FrontEndFrame(benchmark::State& state) {
    const fs::path disc = fs::temp_directory_path() / "corvalo_fe_frame_bench";
    fs::remove_all(disc);
    if (!PutMain(disc)) return state.SkipWithError("the movie does not build");
    corvalo::bench::MountFolderDisc(disc);
    {
        Vyk::FE::OvoIntegration ovo;
        ovo.Initialize(false);
        for (int i = 0; i < 1000 && !ovo.IsRootMovieReady(); ++i) {
            ovo.Update(16, false, false, true);
            Qe::Thread::ThreadSleep(1);
        }
        if (!ovo.IsRootMovieLoaded()) {
            state.SkipWithError("the movie does not load");
        } else {
            Vyk::FE::gOvoUnitDrawTarget = {CountSolid, CountTextured};
            double seconds = 0;
            uint64_t frames = 0;
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                ovo.Update(16, false, false, true);
                OvoRender(0, 0x1);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                ++frames;
            }
            const double ms = frames ? seconds * 1000.0 / double(frames) : 0.0;
            state.counters["ms_per_frame"] = ms;
            state.counters["share_of_16ms"] = ms / 16.0;
            state.counters["vertices_per_frame"] = frames ? double(gVertices) / double(frames) : 0.0;
        }
        ovo.DeInit();
    }
    corvalo::bench::UnmountFolderDisc();
    fs::remove_all(disc);
}
BENCHMARK(BM_FrontEndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
