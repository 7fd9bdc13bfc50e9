// The scene camera's work in one presentation frame while a cutscene plays: the scene manager's
// frame begin (the cutscene machine, the loader, the player, the runtime, the scene plug-in, the
// mover's first half and the user channels) and its frame end (the mover writing the camera
// restoreable), over the demo disc's scene directory and takes, for the fly-through with its
// freeze and cues and for the follow camera of the decline scene; against the 1/30 s frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VAZ/VazManager.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "code/scene/sys/SceneCamera.h"
#include "code/scene/sys/SceneManager.h"
#include "code/scene/sys/tests/SceneNISGame.h"
#include "tools/scene/SceneTool.h"
#include "tools/vaz/VazTool.h"

namespace {

using namespace Vyk::Scene;

std::string Source(const char* name) {
    std::ifstream in(std::string(CORVALO_SOURCE_DIR) + "/tools/disc/scene/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Frame(benchmark::State& state, const char* scene) {
    std::vector<uint8_t> directory, takes;
    std::string error;
    // The scenes without their characters (there are no asset managers here): the decline
    // scene's take follows the restored skater instead.
    std::string list;
    for (size_t at = 0, end; at < Source("scenes.txt").size(); at = end + 1) {
        const std::string text = Source("scenes.txt");
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("  character", 0) != 0) list += line + "\n";
    }
    if (!corvalo::tools::scene::Build(list, directory, error) || !corvalo::tools::vaz::Build(Source("vaz.xml"), takes, error))
        return state.SkipWithError(error.c_str());
    std::vector<uint32_t> scenes((directory.size() + 3) / 4), image((takes.size() + 3) / 4);
    std::memcpy(scenes.data(), directory.data(), directory.size());
    std::memcpy(image.data(), takes.data(), takes.size());
    if (!VAZ::CreateRuntime()) return state.SkipWithError("no runtime");
    {
        Vyk::CameraRestoreable camera;
        Vyk::SkaterRestoreable skater;
        scenetest::PausedGame game;
        SceneManager manager;
        manager.InitFromImage(scenes.data(), uint32_t(directory.size()));
        manager.GetImpl()->SetNISServices(&game);
        manager.InitSceneCamera(&camera, &skater);
        Vyk::VAZ::LoadImage(reinterpret_cast<const uint8_t*>(image.data()), uint32_t(takes.size()));
        SceneManagerImpl& impl = *manager.GetImpl();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            if (impl.GetNISHandle() == 0 && impl.GetNISLoadState() == 0 && !impl.IsNISUnloadStarted()) impl.EnterBasic(scene, false, false);
            manager.UpdateFrameBegin(1.0f / 30.0f);
            manager.UpdateFrameEnd();
            benchmark::DoNotOptimize(camera.mVAZMatrix);
        }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double us = state.iterations() ? ns / 1000.0 / double(state.iterations()) : 0.0;
        state.counters["us_per_frame"] = us;
        state.counters["share_of_33.333ms"] = us / 33333.0;
        manager.PurgeSceneCamera();
    }
    VAZ::DestroyRuntime();
}

}  // namespace

BENCHMARK_CAPTURE(Frame, london_intro_nis, "london_intro_nis");
BENCHMARK_CAPTURE(Frame, demo_race_decline_nis, "demo_race_decline_nis");
