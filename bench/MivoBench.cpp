// The module interpreter's tick: the demo disc's chime module for 1 to 64 class instances, run
// as the engine timer runs it (one module tick is three 8 ms engine frames), with players that
// cost nothing, so the figure is the interpreter's own. The counter is module time per wall time.
//
// The game's players (BM_GamePlayers1Pan): 32 `VykSamplePlayer1Pan` players of a looping sample
// made by the game's factory through the audio core over the demo disc's voice patches, each its
// "MivoPlayer1_Pan" voice into "ReverbSend" and "Master", mixed by the core's own output thread
// as the virtual clock moves. "frame_us" is the wall microseconds of one 8 ms engine frame of
// 256 samples (the mix, the global patch's voices and the hand-over to the output),
// "realtime_ratio" 8 ms over that.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchFolderDisc.h"
#include "audiocore/AudioCore.h"
#include "audiocore/VykSamplePlayerFactory.h"
#include "dulk/System.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/SampleWriter.h"
#include "rod9/Mivo.h"
#include "tests/fuzz/MivoFuzzHost.h"  // the console-memory heap and a player that costs nothing
#include "tools/audio/MivoAssembler.h"
#include "zt/audio/core/System.h"

namespace {

constexpr double kTickSeconds = 0.024;

// The disc's module allows one instance; the bench lifts the limit to its largest count.
std::vector<uint8_t> Assemble(const std::string& path, bool csi) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const size_t at = text.find(" max=1 "); !csi && at != std::string::npos) text.replace(at, 7, " max=64 ");
    namespace audio = corvalo::tools::audio;
    const audio::Assembled a = csi ? audio::BuildCsi(text)
                                   : audio::BuildMivoBank(text, [](const std::string& name, std::vector<uint8_t>* out) {
                                         return audio::LoadBankSample("", name, out);
                                     });
    return a.error.empty() ? a.image : std::vector<uint8_t>{};
}

struct Engine {
    explicit Engine(int instances) {
        corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
        corvalo::fuzz::FreshBroker();
        system = zt::audio::core::System::CreateInstance(&heap, 1 << 16);
        system->VectorToDulkMutex();
        system->SetSampleRate(32000.0f);
        const std::string folder = std::string(CORVALO_DEMO_AUDIO) + "/";
        const std::vector<uint8_t> csi = Assemble(std::string(CORVALO_INTERFACE_SOURCES) + "/CORVALO_FE.csi.txt", true);
        const std::vector<uint8_t> bank = Assemble(folder + "fe.abk.txt", false);
        csiMemory = heap.Copy(csi.data(), csi.size());
        bankMemory = heap.Copy(bank.data(), bank.size());
        ok = !csi.empty() && !bank.empty() && Dulk::System::Subscribe(csiMemory, uint32_t(csi.size())) == 0;
        Rod9::Mivo::SetSamplePlayerFactory(&factory);
        handle = ok ? SNDMIVO_addmodulebank(bankMemory, uint32_t(bank.size()), nullptr, 0, [](void* i, uint32_t, uint32_t) { return i; }) : -1;
        Dulk::ClassHandle cls;
        ok = handle > 0 && Dulk::ClassHandle::Set(&cls, {"Start_up_Play_ctl_Fe", 0x31EF, 0x747E}) == 0;
        for (int i = 0; ok && i < instances; ++i) {
            Dulk::Parameter params[4] = {};
            Dulk::Class* c = nullptr;
            if (Dulk::Class::CreateInstance(&cls, params, &c) == 0 && c) list.push_back(c);
        }
    }
    ~Engine() {
        for (Dulk::Class* c : list) Dulk::Class::Release(c);
        if (handle > 0) Rod9::Mivo::BeginRemoveModuleBank(handle);
        Pass();
        system->Release();
        corvalo::fuzz::MivoHeap::Get().Free(bankMemory, 0);
        corvalo::fuzz::FreshBroker();
        corvalo::fuzz::MivoHeap::Get().Free(csiMemory, 0);
        Rod9::Mivo::SetSamplePlayerFactory(Rod9::MivoStandardSamplePlayerFactory::Get());
    }
    void Pass() {
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();
    }
    zt::audio::core::System* system = nullptr;
    corvalo::fuzz::QuietFactory factory{-1};
    uint8_t* csiMemory = nullptr;
    uint8_t* bankMemory = nullptr;
    int32_t handle = -1;
    bool ok = false;
    std::vector<Dulk::Class*> list;
};

void BM_MivoTick(benchmark::State& state) {
    const int instances = int(state.range(0));
    Engine engine(instances);
    if (!engine.ok || int(engine.list.size()) != instances || Rod9::Mivo::NumInstances() != uint32_t(instances)) {
        state.SkipWithError("the demo disc's chime bank did not start");
        return;
    }
    for (auto _ : state)
        for (int frame = 0; frame < 3; ++frame) engine.Pass();
    state.counters["module_time/wall"] = benchmark::Counter(double(state.iterations()) * kTickSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MivoTick)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void Discard(const int16_t*, uint32_t, void*) {}

// The demo disc's voice patches, written by our patch writer into a disc folder of the bench's.
bool PutPatches(const std::filesystem::path& disc) {
    namespace fs = std::filesystem;
    const fs::path to = disc / "data/audio/VoiceBuilder";
    fs::create_directories(to);
    int written = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(std::string(CORVALO_DEMO_AUDIO) + "/VoiceBuilder")) {
        const std::string name = e.path().filename().string();
        if (!name.ends_with(".ptc.txt")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const corvalo::tools::audio::Assembled a =
            corvalo::tools::audio::BuildPtc(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        if (!a.error.empty()) return false;
        std::ofstream(to / name.substr(0, name.size() - 4), std::ios::binary)
            .write(reinterpret_cast<const char*>(a.image.data()), std::streamsize(a.image.size()));
        ++written;
    }
    return written == 13;
}

void BM_GamePlayers1Pan(benchmark::State& state) {
    namespace fs = std::filesystem;
    using Vyk::Audio::AudioCore;
    const int count = int(state.range(0));
    const fs::path disc = fs::temp_directory_path() / "corvalo_mivo_players_bench";
    fs::remove_all(disc);
    if (!PutPatches(disc)) return state.SkipWithError("the demo patches do not build");
    corvalo::bench::MountFolderDisc(disc);
    platform::ax::SetOutputSink(&Discard, nullptr);
    AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
    zt::audio::core::System* system = AudioCore::GetSystem();
    corvalo::tools::audio::SampleSource tone;
    for (int k = 0; k < 32000; ++k) tone.interleaved.push_back(0.25f * std::sin(float(k) * 0.0863f));
    corvalo::tools::audio::SampleHeaderDesc header;
    header.loop = true;
    const std::vector<uint8_t> sample = corvalo::tools::audio::WriteSample(header, tone, 4096).memory;
    std::vector<Rod9::IMivoSamplePlayer*> players;
    if (AudioCore::IsOutputEnabled()) {
        system->Lock();
        for (int i = 0; i < count; ++i) {
            const int32_t azimuth = i * 2048;
            Rod9::IMivoSamplePlayer* p = Vyk::Audio::GetGameSamplePlayerFactory()->CreateInstance(
                sample.data(), 50, &azimuth, nullptr, 0, Rod9::MivoPlayerInputAccessor(0, nullptr));
            if (p && static_cast<Vyk::Audio::VykSamplePlayer*>(p)->GetPlayerClass() == Vyk::Audio::ePlayerClass_Sw_1Ch_Pan)
                players.push_back(p);
            else if (p)
                p->Release();
        }
        system->Unlock();
    }
    if (int(players.size()) != count) {
        state.SkipWithError("the players were not made");
    } else {
        // The output thread mixes as the virtual clock moves: 24 ms (eight 3 ms output frames,
        // three 8 ms engine frames) an iteration.
        auto advance = [] {
            for (int i = 0; i < 8; ++i) platform::os::AdvanceClock(182250);
        };
        advance();  // the requests started
        double seconds = 0.0;
        uint64_t frames = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            advance();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            frames += 3;
        }
        int32_t out[3] = {};
        players[0]->GetOutputs(3, out);
        if (out[0] != 1) state.SkipWithError("the players stopped");
        const double us = frames ? seconds * 1e6 / double(frames) : 0.0;
        state.counters["frame_us"] = us;
        state.counters["realtime_ratio"] = us > 0.0 ? 8000.0 / us : 0.0;
    }
    system->Lock();
    for (Rod9::IMivoSamplePlayer* p : players) p->Release();
    system->Unlock();
    AudioCore::ShutDownAudioCore();
    platform::ax::SetOutputSink(nullptr, nullptr);
    corvalo::bench::UnmountFolderDisc();
    fs::remove_all(disc);
}
BENCHMARK(BM_GamePlayers1Pan)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
