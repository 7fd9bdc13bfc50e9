// The trick display manager's per-frame work over a scripted 600-frame line on the demo disc's
// tricks and the English pack: each frame the tricks back end's state moves (an ollie, a
// kickflip done fakie with spins and flips, the landing, a bail and its reset) and the manager
// runs its Update; every frame also composes the name once more (RefreshTrickDisplay), the most
// the display can be asked for. Reports nanoseconds per frame and the share of a 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "bench/BenchVault.h"
#include "code/audio/AudioSingletons.h"
#include "code/fe/hud2/TrickDisplayManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "tools/lang/LangTool.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"

namespace {

using Qe::Localizer::LocalizerManager;

constexpr int kFrames = 600;
constexpr int kLine = 120;

bool LoadDemoVault() {
    return corvalo::bench::LoadDemoScoringVault(CORVALO_ATTRIB_SCHEMA, CORVALO_DEMO_SOURCES, "bench::trickdisplay");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The English pack's in-game lists, as the disc builder joins them.
bool LoadPack(corvalo::tools::lang::Pack& pack) {
    const std::string folder = std::string(CORVALO_DEMO_SOURCES) + "/fe/languages/english/";
    std::string error;
    if (!corvalo::tools::lang::Build({ReadFile(folder + "Global.txt"), ReadFile(folder + "FrontEnd.txt"),
                                      ReadFile(folder + "InGame.txt") + "\n" + ReadFile(folder + "InGame.hud.txt")},
                                     pack, error))
        return false;
    LocalizerManager::Initialize(4);
    LocalizerManager::SetCurrentLanguage(0, Qe::Localizer::eLANGUAGE_TYPE_LANGUAGE);
    const long id = LocalizerManager::AddDatabase(0, -1);
    if (id < 0) return false;
    for (auto& category : pack.categories)
        if (!LocalizerManager::AddCategory(category.data(), uint32_t(category.size()), id)) return false;
    return LocalizerManager::SetHistogram(pack.histogram.data(), uint32_t(pack.histogram.size()), id);
}

// The back end's state at frame t of the line, as its handler would leave it.
void Script(Vyk::BE::TricksBackEnd& tricks, Vyk::FE::TrickDisplayManager& display, int t, int32_t ollie, int32_t kickflip) {
    if (t == 10) tricks.SetCurrentTrick(ollie);
    if (t == 20) {
        tricks.SetIsFakie(true);
        tricks.SetCurrentTrick(kickflip);
    }
    if (t > 20 && t < 50) {
        tricks.SetSkater180Count(t / 8);
        tricks.SetSkaterFlipCount(t / 20);
    }
    if (t == 50) display.SetState(Vyk::FE::eTrickUpdate_Landed);
    if (t == 60) tricks.SetCurrentStance(Vyk::BE::eTrickStance_Switch);
    if (t == 80) display.EndSequence();
    if (t == 100) tricks.SetWipedOut(true);
    if (t == 110) display.Reset();
}

void BM_TrickDisplay600Frames(benchmark::State& state) {
    corvalo::tools::lang::Pack pack;
    if (!LoadDemoVault() || !LoadPack(pack)) {
        state.SkipWithError("the demo vault or pack does not load");
        return;
    }
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Create(dizov::kMemCategory_BE);
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mGameState = Vyk::BE::eGameState_None;
    Vyk::BE::TricksBackEnd* tricks = Vyk::BE::BackEndManager::Get<Vyk::BE::TricksBackEnd>();
    const Vyk::Score::TrickDatabase* db = Vyk::Score::TrickScoringSettings::sTrickDatabase;
    const int32_t ollie = db->FindTrickIndexFromKey(Attrib::StringToKey("ollie"));
    const int32_t kickflip = db->FindTrickIndexFromKey(Attrib::StringToKey("kickflip"));
    // Not the front end's: the back end's calls reach no manager, the script calls no runtime.
    Vyk::FE::TrickDisplayManager display;
    double nsPerFrame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            const int t = i % kLine;
            Script(*tricks, display, t, ollie, kickflip);
            if (t == 10 || t == 20) display.SetState(Vyk::FE::eTrickUpdate_Start);
            display.Update();
            display.RefreshTrickDisplay();
        }
        const auto end = std::chrono::steady_clock::now();
        nsPerFrame = double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / kFrames;
        benchmark::DoNotOptimize(display.GetCurrentTrickName()[0]);
    }
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["share_of_16.7ms_frame"] = nsPerFrame / 16.7e6;
    state.SetLabel(display.GetCurrentTrickName());
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Destroy();
    LocalizerManager::Shutdown();
}
BENCHMARK(BM_TrickDisplay600Frames)->Unit(benchmark::kMicrosecond);

}  // namespace
