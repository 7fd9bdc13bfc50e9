// The module interpreter's tick: the demo disc's chime module for 1 to 64 class instances, run
// as the engine timer runs it (one module tick is three 8 ms engine frames), with players that
// cost nothing, so the figure is the interpreter's own. The counter is module time per wall time.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dulk/System.h"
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

}  // namespace
