// Module banks: the whole check of a bank image, then, for a bank it takes, the bank added in
// place, instances of its classes created, the interpreter run for a dozen ticks with a global
// moving under it, the instances released and the bank removed. Nothing may outlive the removal.
#include <cstring>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/MivoFuzzHost.h"
#include "tools/audio/MivoAssembler.h"
#include "ztcore/HostFunctionRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Timer.h"

namespace {

constexpr uint32_t kMaxBank = 1u << 18;

void Sink(Dulk::Parameter*, void*) {}

constexpr const char* kInterface = "system T 77\nclass C 11\nclass D 12\nfunction Sink 13\nglobal G 14\nglobal H 15\n";

struct Engine {
    Engine() {
        corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
        corvalo::fuzz::FreshBroker();
        system = zt::audio::core::System::CreateInstance(&heap, 4096);
        if (!system) corvalo::fuzz::Fail("mivo_bank: the engine did not start");
        system->VectorToDulkMutex();
        system->SetSampleRate(32000.0f);
        const corvalo::tools::audio::Assembled csi = corvalo::tools::audio::BuildCsi(kInterface);
        uint8_t* file = heap.Copy(csi.image.data(), csi.image.size());
        if (!file || Dulk::System::Subscribe(file, uint32_t(csi.image.size())) != 0) corvalo::fuzz::Fail("mivo_bank: the interface file was refused");
        if (Dulk::ClassHandle::Set(&classC, {"C", 77, 11}) != 0 || Dulk::ClassHandle::Set(&classD, {"D", 77, 12}) != 0 ||
            Dulk::GlobalVariableHandle::Set(&globalG, {"G", 77, 14}) != 0)
            corvalo::fuzz::Fail("mivo_bank: the interface's handles were refused");
        Dulk::FunctionHandle sink;
        if (Dulk::FunctionHandle::Set(&sink, {"Sink", 77, 13}) != 0) corvalo::fuzz::Fail("mivo_bank: the function handle was refused");
        auto* client = static_cast<Dulk::FunctionClient*>(heap.Alloc(16, "sink", 0, 16, 0));
        std::memset(client, 0, 16);
        zt::core::HostFunctionRegistry::Register(0x46555A31, reinterpret_cast<const void*>(&Sink), "MivoFuzzSink");
        client->pClientFunc.setId(0x46555A31);
        Dulk::Function::Subscribe(&sink, client);
        Rod9::Mivo::SetSamplePlayerFactory(&factory);
        // The engine keeps the room of its first timer until it goes: taken here, so that every
        // input starts from the same heap.
        zt::audio::core::TimerHandle warmUp;
        system->Lock();
        system->mTimerManager.AddTimer(&warmUp, [](void*, float) {}, nullptr, "warm-up", zt::audio::core::TIMERSTAGE_BEFORECOMMANDS,
                                       zt::audio::core::TIMERVISIBILITY_HIDDEN);
        system->mTimerManager.RemoveTimer(&warmUp);
        system->Unlock();
    }
    void Pass() {
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();
    }
    void SetG(int32_t v) {
        Dulk::Parameter p;
        p.setInt(v);
        Dulk::GlobalVariable::Set(&globalG, &p);
    }
    zt::audio::core::System* system = nullptr;
    Dulk::ClassHandle classC, classD;
    Dulk::GlobalVariableHandle globalG;
    corvalo::fuzz::QuietFactory factory{4};  // players end after four ticks
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxBank) return 0;
    corvalo::fuzz::Platform();
    static Engine engine;
    corvalo::fuzz::MivoHeap& heap = corvalo::fuzz::MivoHeap::Get();
    const int before = heap.live;
    uint8_t* image = heap.Copy(data, size);
    if (!image) corvalo::fuzz::Fail("mivo_bank: no room for the bank");
    const std::vector<uint8_t> kept(image, image + size);
    const bool accepted = Rod9::CheckModuleBank(image, uint32_t(size)) == Rod9::MivoCheck::kOk;
    const int32_t handle =
        SNDMIVO_addmodulebank(image, uint32_t(size), "fuzz.str", 0, [](void* img, uint32_t, uint32_t) { return img; });
    if ((handle > 0) != accepted) corvalo::fuzz::Fail("mivo_bank: the add and the check disagree");
    if (handle <= 0) {
        // An empty copy has no data pointer to compare.
        if (size != 0 && std::memcmp(kept.data(), image, size) != 0) corvalo::fuzz::Fail("mivo_bank: a refused bank was changed");
        heap.Free(image, size);
        return 0;
    }
    std::vector<Dulk::Class*> instances;
    Dulk::Parameter params[256] = {};
    for (Dulk::ClassHandle* h : {&engine.classC, &engine.classC, &engine.classD}) {
        Dulk::Class* c = nullptr;
        if (Dulk::Class::CreateInstance(h, params, &c) == 0 && c) instances.push_back(c);
    }
    for (int tick = 0; tick < 12; ++tick) {
        engine.SetG(tick < 6 ? 1 : (tick & 1) * 2);  // play, then pause and stop in turn
        for (int pass = 0; pass < 3; ++pass) engine.Pass();
        if (tick == 8 && !instances.empty()) {
            Dulk::Class::Release(instances.back());
            instances.pop_back();
        }
    }
    for (Dulk::Class* c : instances) Dulk::Class::Release(c);
    if (Rod9::Mivo::BeginRemoveModuleBank(handle) != 0) corvalo::fuzz::Fail("mivo_bank: the removal was refused");
    for (int tries = 0; tries < 4 && Rod9::Mivo::IsModuleBankRemoved(handle) != 1; ++tries) engine.Pass();
    if (Rod9::Mivo::IsModuleBankRemoved(handle) != 1 || Rod9::Mivo::NumInstances() != 0) corvalo::fuzz::Fail("mivo_bank: the bank or an instance outlived the removal");
    heap.Free(image, size);
    if (heap.live != before) corvalo::fuzz::Fail("mivo_bank: memory outlived the removal");
    return 0;
}
