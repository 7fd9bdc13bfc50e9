// Module banks: the check of a whole bank before anything is patched, adding and resolving it,
// module instances created by the broker and destroyed by their module or the bank's removal,
// and the engine timer that interprets every instance each module tick.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "MivoState.h"
#include "rod9/Mivo.h"
#include "rod9/MivoLayout.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "ztcore/ConsoleAddress.h"

namespace Rod9 {

using namespace state;
using zt::audio::core::System;

float gMivoMinimumUpdateRate = 41.6f;
float gMivoTimerPeriod = 24.0f;
float gMivoPreviousTimeToNextCall = 0.0f;
int32_t gMivoTimerMultiplier = 1;
int32_t gMivoTimerSkip = 1;

namespace {

constexpr uint32_t kMivoGuid = 0x4D49564F;  // "MIVO"
constexpr uint32_t kFnBase = 0x4D495630;     // "MIV0": the runtime's broker client functions

Dulk::ListStack gInstances;  // timer clients of live instances, newest first
Dulk::ListStack gBanks;      // added banks, newest first
zt::audio::core::TimerHandle gTimer;
int32_t gBankHandleCounter = 0;
bool gAzimuthsFilled = false;

MivoDef::ModuleBank* BankOf(Dulk::ListNode* ln) {
    return reinterpret_cast<MivoDef::ModuleBank*>(reinterpret_cast<uint8_t*>(ln) - offsetof(MivoDef::ModuleBank, ln));
}

MivoDef::ModuleBank* FindBank(int32_t handle) {
    for (Dulk::ListNode* n = gBanks.head.get(); n; n = n->pnext.get())
        if (int32_t(BankOf(n)->modulebankhandle) == handle) return BankOf(n);
    return nullptr;
}

struct SystemLock {
    System* system;
    explicit SystemLock(System* s) : system(s) { system->Lock(); }
    ~SystemLock() { system->Unlock(); }
    SystemLock(const SystemLock&) = delete;
    SystemLock& operator=(const SystemLock&) = delete;
};

MivoDef::Module* NextModule(MivoDef::Module* m) {
    return reinterpret_cast<MivoDef::Module*>(reinterpret_cast<uint8_t*>(m) + MivoDef::kModuleRecordSize +
                                              4u * (uint32_t(m->numPlayers) + m->numClassControllers));
}

// ---------------------------------------------------------------------------------------------
// The check.

struct Checker {
    const uint8_t* img;
    uint64_t size;      // bytes of the image, at most its total size
    uint64_t resident;
    uint64_t kept;      // resident part and sample bank: what stays in memory
    int32_t numSamples = 0;
    uint32_t sampleBank = 0;
    uint32_t dataFixups = 0, dataCount = 0;
    uint32_t ifaceFixups = 0, ifaceCount = 0;
    uint32_t pointerSlots = 0, handleSlotsBound = 0;

    bool Inside(uint64_t at, uint64_t bytes, uint64_t limit) const { return at <= limit && bytes <= limit - at; }

    bool HasDataFixup(uint32_t at) const {
        for (uint32_t i = 0; i < dataCount; ++i)
            if (U32(img, dataFixups + 4 + 4 * i) == at) return true;
        return false;
    }
    // The type of the interface reference binding `at`, or -1.
    int32_t InterfaceTypeAt(uint32_t at) const {
        for (uint32_t i = 0; i < ifaceCount; ++i) {
            const uint32_t r = ifaceFixups + 4 + 12 * i;
            if (U32(img, r) == at) return img[r + 8] == 0 ? 0 : img[r + 8] == 1 ? 1 : 2;
        }
        return -1;
    }

    bool CheckTable(uint32_t at, uint64_t minBytes) const {
        if (!Inside(at, MivoDef::kTableHeaderSize, kept)) return false;
        const uint32_t entry = img[at], n = U16(img, at + 2);
        if ((entry != 1 && entry != 2 && entry != 4) || n == 0) return false;
        if (!Inside(at + 16ull, uint64_t(n) * entry, kept) || uint64_t(n) * entry < minBytes) return false;
        const int64_t lo = S32(img, at + 4), hi = S32(img, at + 8);
        const double res = F32(img, at + 12);
        return lo <= hi && std::isfinite(res) && res >= 0.0 && double(hi - lo) * res <= double(n - 1);
    }

    bool CheckGroup(uint32_t at) const {
        if (!Inside(at, 4, kept)) return false;
        const int32_t n = S32(img, at);
        if (n < 1 || !Inside(at + 4ull, 12ull * uint32_t(n), kept)) return false;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t sample = S16(img, at + 4 + 12 * uint32_t(i));
            if (sample != -1 && (sample < 0 || sample >= numSamples)) return false;
        }
        return true;
    }

    MivoCheck Header() {
        if (size < sizeof(MivoDef::ModuleBank)) return MivoCheck::kHeader;
        const uint64_t total = U32(img, 20);
        resident = U32(img, 24);
        const uint64_t sfxOffset = U32(img, 32), sfxSize = U32(img, 36);
        if (total > size || resident > total || resident < sizeof(MivoDef::ModuleBank)) return MivoCheck::kHeader;
        if (sfxOffset != 0 && sfxOffset != resident) return MivoCheck::kHeader;
        kept = resident + (sfxOffset ? sfxSize : 0);
        if (kept > total) return MivoCheck::kHeader;
        size = total;
        if (sfxOffset) {
            sampleBank = uint32_t(sfxOffset);
            if (sfxSize < MivoDef::kSampleBankHeaderSize) return MivoCheck::kSampleBank;
            numSamples = S32(img, sampleBank + 8);
            if (numSamples < 0 || !Inside(12, 4ull * uint32_t(numSamples), sfxSize)) return MivoCheck::kSampleBank;
            for (int32_t i = 0; i < numSamples; ++i) {
                const uint64_t o = U32(img, sampleBank + 12 + 4 * uint32_t(i));
                if (o < 12 + 4ull * uint32_t(numSamples) || o >= sfxSize) return MivoCheck::kSampleBank;
                if (zt::audio::core::ValidateSampleFile(img + sampleBank + o, uint32_t(sfxSize - o)) !=
                    zt::audio::core::SampleFileCheck::kOk)
                    return MivoCheck::kSampleBank;
            }
        }
        return MivoCheck::kOk;
    }

    // A fix-up table: its count and entries inside the image.
    bool Table(uint32_t offset, uint32_t entryBytes, uint32_t* at, uint32_t* count) const {
        *at = offset, *count = 0;
        if (offset == 0) return true;
        // Load-time tables lie behind the kept part, where no patch can reach them.
        if (offset < kept || !Inside(offset, 4, size)) return false;
        const int32_t n = S32(img, offset);
        if (n < 0 || !Inside(offset + 4ull, uint64_t(uint32_t(n)) * entryBytes, size)) return false;
        *count = uint32_t(n);
        return true;
    }

    MivoCheck Fixups() {
        uint32_t funcAt, funcCount;
        if (!Table(U32(img, 48), 4, &funcAt, &funcCount) || !Table(U32(img, 52), 4, &dataFixups, &dataCount) ||
            !Table(U32(img, 56), 12, &ifaceFixups, &ifaceCount))
            return MivoCheck::kHeader;
        for (uint32_t i = 0; i < funcCount; ++i) {
            const uint32_t at = U32(img, funcAt + 4 + 4 * i);
            if (!Inside(at, 4, kept) || U32(img, at) >= MivoDef::kNumOperations) return MivoCheck::kFixup;
        }
        for (uint32_t i = 0; i < dataCount; ++i)
            for (uint32_t j = 0; j < i; ++j)
                if (U32(img, dataFixups + 4 + 4 * i) == U32(img, dataFixups + 4 + 4 * j)) return MivoCheck::kFixup;
        for (uint32_t i = 0; i < ifaceCount; ++i) {
            const uint32_t r = ifaceFixups + 4 + 12 * i;
            const uint32_t id = U32(img, r + 4);
            if (id < kept || !Inside(id, 5, size) || !std::memchr(img + id + 4, 0, size - id - 4)) return MivoCheck::kInterface;
            for (uint32_t j = 0; j < i; ++j)
                if (U32(img, r) == U32(img, ifaceFixups + 4 + 12 * j)) return MivoCheck::kInterface;
        }
        return MivoCheck::kOk;
    }

    // A handle slot at image offset `at` of the given kind: bound by a reference of that kind, or
    // holding a negative key so that every use of it reports it unbound.
    bool Handle(uint32_t at, HandleKind kind) {
        const int32_t type = InterfaceTypeAt(at);
        if (type < 0) return S32(img, at + 4) < 0;
        if (type != int32_t(kind)) return false;
        ++handleSlotsBound;
        return true;
    }

    MivoCheck Module(uint32_t rec, uint32_t* next) {
        if (!Inside(rec, MivoDef::kModuleRecordSize, resident)) return MivoCheck::kModule;
        const uint32_t players = img[rec + 36], controllers = img[rec + 39];
        if (!Inside(rec + 60ull, 4ull * (players + controllers), resident)) return MivoCheck::kModule;
        *next = rec + 60 + 4 * (players + controllers);
        const uint32_t code = U32(img, rec + 40), data = U32(img, rec + 44), blockSize = U32(img, rec + 48);
        const uint32_t destroyAt = U32(img, rec + 52);
        if (blockSize < MivoDef::kInstanceHeaderSize || !Inside(data, blockSize, resident) || code >= resident)
            return MivoCheck::kModule;
        if (!Handle(rec + 4, HandleKind::kClass)) return MivoCheck::kHandle;
        const uint8_t* tmpl = img + data;
        // Broker-facing components first, in their fixed order, their states as the creation
        // walk steps over them.
        const uint32_t d = img[rec + 37] ? 1 : 0, g = U16(img, rec + 32), cd = img[rec + 38] ? 1 : 0, f = U16(img, rec + 34);
        const uint32_t numExpected = d + g + cd + f;
        auto expected = [&](uint32_t k) -> uint8_t { return k < d ? 0 : k < d + g ? 2 : k < d + g + cd ? 1 : 37; };
        uint32_t pos = code, statePos = MivoDef::kInstanceHeaderSize, k = 0, player = 0, controller = 0, destroys = 0;
        for (;; ++k) {
            if (!Inside(pos, 1, resident)) return MivoCheck::kCode;
            const uint8_t op = img[pos];
            if (op == MivoDef::kEndOfCode) break;
            if (op >= MivoDef::kNumOperations || destroys) return MivoCheck::kCode;
            if (!Inside(pos, 8, resident)) return MivoCheck::kCode;
            const uint32_t routings = img[pos + 1];
            if (!Inside(pos, 8ull + 8 * routings, resident)) return MivoCheck::kCode;
            const int32_t step = S32(img, pos + 4 + 8 * routings);
            StateLayout layout;
            if (statePos > blockSize || !GetStateLayout(op, tmpl + statePos, blockSize - statePos, &layout))
                return MivoCheck::kState;
            if (k < numExpected && (op != expected(k) || uint32_t(step) != layout.size)) return MivoCheck::kCode;
            if (step < 0 || uint32_t(step) < layout.size) return MivoCheck::kCode;
            const uint32_t at = data + statePos;
            if (layout.handleKind != HandleKind::kNone && !Handle(at, layout.handleKind)) return MivoCheck::kHandle;
            if (layout.pointerKind != SlotKind::kNone) {
                const uint32_t slot = at + layout.pointerOffset, target = U32(img, slot);
                if (!HasDataFixup(slot)) return MivoCheck::kState;
                ++pointerSlots;
                const bool ok = layout.pointerKind == SlotKind::kSampleGroup ? CheckGroup(target)
                                : layout.pointerKind == SlotKind::kTable  ? CheckTable(target, 0)
                                                                          : CheckTable(target, U32(tmpl, statePos + 8));
                if (!ok) return MivoCheck::kSampleBank;
            }
            if (op == 4) {
                if (routings || statePos != destroyAt) return MivoCheck::kCode;
                ++destroys;
            }
            if (op == 27) {
                if (player >= players || U32(img, rec + 60 + 4 * player) != statePos || U32(tmpl, statePos + 8) != 0)
                    return MivoCheck::kState;
                ++player;
            }
            if (op == 38) {
                if (controller >= controllers || U32(img, rec + 60 + 4 * (players + controller)) != statePos ||
                    U32(tmpl, statePos + 8) != 0)
                    return MivoCheck::kState;
                ++controller;
            }
            pos += 8 + 8 * routings;
            statePos += uint32_t(step);
            if (statePos > blockSize && img[pos] != MivoDef::kEndOfCode) return MivoCheck::kState;
        }
        if (k < numExpected || destroys != 1 || player != players || controller != controllers) return MivoCheck::kCode;
        return Routings(code, data, blockSize);
    }

    // Whether bytes [begin, end) of the block touch a protected word of any component's state.
    bool TouchesProtected(uint32_t code, const uint8_t* tmpl, uint32_t blockSize, uint64_t begin, uint64_t end) const {
        uint32_t pos = code, statePos = MivoDef::kInstanceHeaderSize;
        while (img[pos] != MivoDef::kEndOfCode) {
            const uint32_t routings = img[pos + 1];
            StateLayout layout;
            GetStateLayout(img[pos], tmpl + statePos, blockSize - statePos, &layout);
            const uint64_t lo = begin > statePos ? begin - statePos : 0;
            const uint64_t hi = end > statePos ? end - statePos : 0;
            if (hi > 0 && lo < layout.size && layout.IsProtected(uint32_t(lo), uint32_t(hi))) return true;
            statePos += uint32_t(S32(img, pos + 4 + 8 * routings));
            pos += 8 + 8 * routings;
        }
        return false;
    }

    MivoCheck Routings(uint32_t code, uint32_t data, uint32_t blockSize) const {
        const uint8_t* tmpl = img + data;
        uint32_t pos = code;
        int64_t statePos = MivoDef::kInstanceHeaderSize;
        while (img[pos] != MivoDef::kEndOfCode) {
            const uint32_t routings = img[pos + 1];
            for (uint32_t r = 0; r < routings; ++r) {
                const int64_t from = S32(img, pos + 4 + 8 * r), to = statePos + S32(img, pos + 8 + 8 * r);
                if (from != -1 && (statePos + from < MivoDef::kInstanceHeaderSize || statePos + from + 4 > blockSize))
                    return MivoCheck::kCode;
                if (to < MivoDef::kInstanceHeaderSize || to + 4 > blockSize) return MivoCheck::kCode;
                // Counts, offsets, indices, pointers, handles and clients are no routing's to write.
                if (TouchesProtected(code, tmpl, blockSize, uint64_t(to), uint64_t(to) + 4)) return MivoCheck::kCode;
            }
            statePos += S32(img, pos + 4 + 8 * routings);
            pos += 8 + 8 * routings;
        }
        return MivoCheck::kOk;
    }

    MivoCheck Run() {
        if (MivoCheck c = Header(); c != MivoCheck::kOk) return c;
        if (MivoCheck c = Fixups(); c != MivoCheck::kOk) return c;
        uint32_t rec = U32(img, 28);
        for (uint32_t m = 0; m < U16(img, 10); ++m) {
            uint32_t next = 0;
            if (MivoCheck c = Module(rec, &next); c != MivoCheck::kOk) return c;
            rec = next;
        }
        // Every fix-up must have landed on a slot of its kind: nothing else in the bank moves.
        if (pointerSlots != dataCount) return MivoCheck::kFixup;
        if (handleSlotsBound != ifaceCount) return MivoCheck::kInterface;
        return MivoCheck::kOk;
    }
};

// ---------------------------------------------------------------------------------------------
// Broker clients.

void SetClassDestructor(Dulk::Class*, void* state) { PutS(static_cast<uint8_t*>(state), 16, 1); }
void SetGlobalVariable(Dulk::Parameter* value, void* state) {
    if (value) Put(static_cast<uint8_t*>(state), 24, value->raw);
}
void SetClassData(Dulk::Parameter* params, void* state) {
    auto* s = static_cast<uint8_t*>(state);
    if (!params) return;
    for (uint32_t i = 0; i < s[16]; ++i) Put(s, 20 + 4 * i, params[i].raw);
}
void FunctionCallback(Dulk::Parameter* params, void* state) {
    auto* s = static_cast<uint8_t*>(state);
    if (params)
        for (uint32_t i = 0; i < s[24]; ++i) Put(s, 28 + 4 * i, params[i].raw);
    s[25] = 1;
}
void CreateModuleInstance(Dulk::Class* instance, Dulk::Parameter* params, void* module);

void RegisterClientFunctions() {
    static const bool sRegistered = [] {
        using zt::core::HostFunctionRegistry;
        HostFunctionRegistry::Register(kFnBase + 0, reinterpret_cast<const void*>(&CreateModuleInstance), "SNDMIVOI_CreateModuleInstance");
        HostFunctionRegistry::Register(kFnBase + 1, reinterpret_cast<const void*>(&SetClassDestructor), "SNDMIVOI_SetClassDestructor");
        HostFunctionRegistry::Register(kFnBase + 2, reinterpret_cast<const void*>(&SetGlobalVariable), "SNDMIVOI_SetGlobalVariable");
        HostFunctionRegistry::Register(kFnBase + 3, reinterpret_cast<const void*>(&SetClassData), "SNDMIVOI_SetClassData");
        HostFunctionRegistry::Register(kFnBase + 4, reinterpret_cast<const void*>(&FunctionCallback), "DulkFunctionCallback");
        return true;
    }();
    (void)sRegistered;
}

template <class Client> void SetClient(Client* client, uint32_t fn, void* data) {
    client->pClientFunc.setId(kFnBase + fn);
    client->pClientData = data;
}

// Walks the broker-facing states of an instance in their fixed order.
template <class F> void ForEachBrokerState(const MivoDef::Module* m, uint8_t* area, F f) {
    uint8_t* s = area;
    if (m->classDestructorPresent) f(0, s), s += 20;
    for (uint32_t i = 0; i < m->numGlobals; ++i) f(2, s), s += 28;
    if (m->classDataPresent) {
        f(1, s);
        s += 20 + 4 * uint32_t(s[16]);
    }
    for (uint32_t i = 0; i < m->numFunctions; ++i) {
        f(37, s);
        s += 28 + 4 * uint32_t(s[24]);
    }
}

void CreateModuleInstance(Dulk::Class* instance, Dulk::Parameter*, void* data) {
    System* system = System::spInstance;
    if (!system) return;
    SystemLock lock(system);
    auto* m = static_cast<MivoDef::Module*>(data);
    if (int16_t(m->curinstances) >= int16_t(m->maxinstances)) return;
    const uint32_t size = m->datasize;
    auto* block = static_cast<uint8_t*>(system->Alloc(size, "MIVO Module Instance", 16, nullptr, 1));
    if (!block) return;
    if (!zt::core::IsInConsoleMemory(block, size)) {
        system->Free(block);
        return;
    }
    std::memcpy(block, m->pdata.get(), size);
    auto* inst = reinterpret_cast<MivoDef::ModuleInstance*>(block);
    auto* destroy = reinterpret_cast<MivoDef::DestroyState*>(block + uint32_t(m->destroydataoffset));
    destroy->pModule = m;
    destroy->pModuleInstance = inst;
    destroy->pClass = instance;
    m->moduleInstance.Push(&inst->ln);
    inst->timerclient.pclientfn = m->pcode.get();
    inst->timerclient.pclientdata = block + MivoDef::kInstanceHeaderSize;
    gInstances.Push(&inst->timerclient.ln);
    ForEachBrokerState(m, block + MivoDef::kInstanceHeaderSize, [&](uint8_t op, uint8_t* s) {
        switch (op) {
        case 0: {
            auto* st = reinterpret_cast<MivoDef::ClassDestructorState*>(s);
            SetClient(&st->client, 1, s);
            Dulk::Class::SubscribeDestructorFast(instance, &st->client);
            break;
        }
        case 2: {
            auto* st = reinterpret_cast<MivoDef::GlobalVariableState*>(s);
            SetClient(&st->client, 2, s);
            Dulk::GlobalVariable::SubscribeFast(&st->globalVariableHandle, &st->client);
            break;
        }
        case 1: {
            auto* st = reinterpret_cast<MivoDef::ClassDataState*>(s);
            SetClient(&st->client, 3, s);
            Dulk::Class::SubscribeMemberDataFast(instance, &st->client);
            break;
        }
        default: {
            auto* st = reinterpret_cast<MivoDef::FunctionState*>(s);
            SetClient(&st->client, 4, s);
            Dulk::Function::SubscribeFast(&st->functionHandle, &st->client);
            break;
        }
        }
    });
    m->curinstances = int16_t(int16_t(m->curinstances) + 1);
}

uint32_t RemoveModuleBankHandler(zt::audio::core::Command* record);

struct RemoveBankCommand {
    zt::audio::core::Command command;
    int32_t handle;
};

bool QueueRemoval(System* system, MivoDef::ModuleBank* bank) {
    auto* record = static_cast<RemoveBankCommand*>(system->GetCommandSlot(uint32_t((sizeof(RemoveBankCommand) + 7) & ~size_t(7))));
    if (!record) return false;
    *record = RemoveBankCommand{{&RemoveModuleBankHandler, nullptr}, bank->modulebankhandle};
    bank->midibhandle = 1;
    return true;
}

uint32_t RemoveModuleBankHandler(zt::audio::core::Command* record) {
    const int32_t handle = reinterpret_cast<RemoveBankCommand*>(record)->handle;
    if (MivoDef::ModuleBank* bank = FindBank(handle)) {
        gBanks.Remove(&bank->ln);
        if (!gBanks.head && gTimer.mpManager) gTimer.mpManager->RemoveTimer(&gTimer);
    }
    return uint32_t((sizeof(RemoveBankCommand) + 7) & ~size_t(7));
}

void Restore(System*, void*, uint32_t) {
    IMivoSamplePlayerFactory* current = Mivo::GetSamplePlayerFactory();
    if (current) current->Release();
    if (current != MivoStandardSamplePlayerFactory::Get()) {
        Mivo::SetSamplePlayerFactory(MivoStandardSamplePlayerFactory::Get());
        MivoStandardSamplePlayerFactory::Get()->Release();
    }
}

}  // namespace

const char* MivoCheckName(MivoCheck check) {
    switch (check) {
    case MivoCheck::kOk: return "ok";
    case MivoCheck::kHeader: return "header, sizes or tables outside the image";
    case MivoCheck::kFixup: return "a fix-up outside the bank or not on a pointer slot";
    case MivoCheck::kInterface: return "an interface reference outside the image or not on a handle";
    case MivoCheck::kModule: return "a module record, its code or template outside the bank";
    case MivoCheck::kCode: return "an operation, record, step or routing outside its bounds";
    case MivoCheck::kState: return "a state whose settings break its layout";
    case MivoCheck::kHandle: return "a handle neither bound by a reference nor unbound";
    case MivoCheck::kSampleBank: return "a sample bank, table or sample group outside its bounds";
    }
    return "?";
}

MivoCheck CheckModuleBank(const void* image, uint32_t imageSize) {
    if (!image) return MivoCheck::kHeader;
    Checker c{static_cast<const uint8_t*>(image), imageSize, 0, 0};
    return c.Run();
}

void CalculateMivoTimerFrequency(float time) {
    gMivoPreviousTimeToNextCall = time;
    const float limit = 1.0f / gMivoMinimumUpdateRate;
    int32_t n = 1;
    // A period that is not a positive number gives one module tick per engine tick.
    if (time > 0.0f && std::isfinite(limit)) {
        float sum = time;
        while (sum + time < limit && n < 65536) sum += time, ++n;
    }
    gMivoTimerMultiplier = gMivoTimerSkip = n;
    gMivoTimerPeriod = 1000.0f * float(n) * (time > 0.0f ? time : 0.0f);
}

void SNDMIVOI_timerupdate(void*, float time) {
    if (time != gMivoPreviousTimeToNextCall) CalculateMivoTimerFrequency(time);
    if (--gMivoTimerSkip != 0) return;
    gMivoTimerSkip = gMivoTimerMultiplier;
    System* system = System::spInstance;
    if (system) system->Lock();
    for (Dulk::ListNode* n = gInstances.head.get(); n;) {
        Dulk::ListNode* next = n->pnext.get();
        auto* tc = reinterpret_cast<MivoDef::TimerClient*>(n);
        InterpretModule(tc->pclientfn.get(), tc->pclientdata.get());
        n = next;
    }
    if (system) system->Unlock();
}

void DestroyModuleInstance(MivoDef::DestroyState* d) {
    System* system = System::spInstance;
    MivoDef::Module* m = d->pModule.get();
    MivoDef::ModuleInstance* inst = d->pModuleInstance.get();
    Dulk::Class* instance = d->pClass.get();
    if (!m || !inst) return;
    m->moduleInstance.Remove(&inst->ln);
    gInstances.Remove(&inst->timerclient.ln);
    auto* block = reinterpret_cast<uint8_t*>(inst);
    ForEachBrokerState(m, block + MivoDef::kInstanceHeaderSize, [&](uint8_t op, uint8_t* s) {
        switch (op) {
        case 0:
            if (instance) Dulk::Class::UnsubscribeDestructorFast(instance, &reinterpret_cast<MivoDef::ClassDestructorState*>(s)->client);
            break;
        case 2: {
            auto* st = reinterpret_cast<MivoDef::GlobalVariableState*>(s);
            Dulk::GlobalVariable::UnsubscribeFast(&st->globalVariableHandle, &st->client);
            break;
        }
        case 1:
            if (instance) Dulk::Class::UnsubscribeMemberDataFast(instance, &reinterpret_cast<MivoDef::ClassDataState*>(s)->client);
            break;
        default: {
            auto* st = reinterpret_cast<MivoDef::FunctionState*>(s);
            Dulk::Function::UnsubscribeFast(&st->functionHandle, &st->client);
            break;
        }
        }
    });
    for (uint32_t i = 0; i < m->numPlayers; ++i) {
        auto* p = reinterpret_cast<MivoDef::PlayerState*>(block + uint32_t(m->offsets[i]));
        if (IMivoSamplePlayer* player = PlayerOfSlot(p->pSamplePlayer)) player->Release();
        RemovePlayer(p->pSamplePlayer);
        p->pSamplePlayer = 0;
    }
    for (uint32_t i = 0; i < m->numClassControllers; ++i) {
        auto* c = reinterpret_cast<MivoDef::ControlClassState*>(block + uint32_t(m->offsets[m->numPlayers + i]));
        if (Dulk::Class* created = c->pClass.get()) Dulk::Class::Release(created);
        c->pClass = nullptr;
    }
    m->curinstances = int16_t(int16_t(m->curinstances) - 1);
    if (system) system->Free(block);
}

int32_t Mivo::BeginRemoveModuleBank(int32_t handle) {
    System* system = System::spInstance;
    if (!system) return kMivoNoSuchBank;
    SystemLock lock(system);
    MivoDef::ModuleBank* bank = FindBank(handle);
    if (!bank) return kMivoNoSuchBank;
    if (uint32_t(bank->midibhandle) != 0) return 0;  // already begun: its instances are gone
    auto* base = reinterpret_cast<uint8_t*>(bank);
    auto* m = reinterpret_cast<MivoDef::Module*>(base + uint32_t(bank->moduleoffset));
    for (uint32_t i = 0; i < bank->nummodules; ++i, m = NextModule(m)) {
        Dulk::Class::UnsubscribeConstructorFast(&m->classHandle, &m->constructorClient);
        for (Dulk::ListNode* n = m->moduleInstance.head.get(); n;) {
            Dulk::ListNode* next = n->pnext.get();
            auto* block = reinterpret_cast<uint8_t*>(n);
            auto* d = reinterpret_cast<MivoDef::DestroyState*>(block + uint32_t(m->destroydataoffset));
            d->triggered = 1;
            DestroyModuleInstance(d);
            n = next;
        }
    }
    if (void* path = bank->streamfilepath.get()) system->Free(path);
    bank->streamfilepath = nullptr;
    // Without room for the command now, IsModuleBankRemoved queues it later.
    if (!QueueRemoval(system, bank)) bank->midibhandle = 2;
    return 0;
}

int32_t Mivo::IsModuleBankRemoved(int32_t handle) {
    System* system = System::spInstance;
    if (!system) return FindBank(handle) ? 0 : 1;
    SystemLock lock(system);
    MivoDef::ModuleBank* bank = FindBank(handle);
    if (!bank) return 1;
    if (uint32_t(bank->midibhandle) == 2) QueueRemoval(system, bank);
    return 0;
}

uint32_t Mivo::NumBanks() {
    uint32_t n = 0;
    for (Dulk::ListNode* b = gBanks.head.get(); b; b = b->pnext.get()) ++n;
    return n;
}

uint32_t Mivo::NumInstances() {
    uint32_t n = 0;
    for (Dulk::ListNode* b = gInstances.head.get(); b; b = b->pnext.get()) ++n;
    return n;
}

bool Mivo::IsTimerAdded() { return gTimer.mpManager != nullptr; }
void Mivo::SetNextBankHandleForTest(int32_t last) { gBankHandleCounter = last; }

void GetSampleInfoFromBank(const MivoDef::Snd10SampleBankHeader* bank, int32_t index, const void** out) {
    *out = reinterpret_cast<const uint8_t*>(bank) + int32_t(bank->offsets[index]);
}

}  // namespace Rod9

using namespace Rod9;

int32_t SNDMIVO_addmodulebank(void* image, uint32_t imageSize, const char* streamPath, uint32_t streamOffset,
                              MivoRelocateFn relocate) {
    System* system = System::spInstance;
    if (!image || !relocate || !system || !zt::core::IsInConsoleMemory(image, imageSize)) return kMivoBadBank;
    if (CheckModuleBank(image, imageSize) != MivoCheck::kOk) return kMivoBadBank;
    RegisterClientFunctions();
    auto* img = static_cast<uint8_t*>(image);
    auto* h = static_cast<MivoDef::ModuleBank*>(image);
    SystemLock lock(system);
    gBankHandleCounter = gBankHandleCounter == INT32_MAX ? 1 : gBankHandleCounter + 1;  // positive, wrapping
    const int32_t handle = gBankHandleCounter;
    const uint32_t resident = h->residentsize, sfx = h->sfxbankoffset ? uint32_t(h->sfxbanksizepadded) : 0u;
    auto* bank = static_cast<uint8_t*>(relocate(image, resident + sfx, h->totalsize));
    if (!bank || !zt::core::IsInConsoleMemory(bank, resident + sfx)) return kMivoBadBank;
    h->modulebankhandle = handle;
    if (h->sfxbankoffset) h->pSnd10SampleBankHeader = img + uint32_t(h->sfxbankoffset);
    if (bank != img) {
        std::memmove(bank, img, resident);
        if (sfx) std::memmove(bank + resident, img + resident, sfx);
    }
    auto* b = reinterpret_cast<MivoDef::ModuleBank*>(bank);
    if (b->sfxbankoffset) b->pSnd10SampleBankHeader = bank + uint32_t(b->sfxbankoffset);
    if (!gAzimuthsFilled) FillLegacyAzimuths(), gAzimuthsFilled = true;
    system->AddObject(kMivoGuid, nullptr, &Restore);
    const bool wasEmpty = !gBanks.head;
    gBanks.Push(&b->ln);
    b->midibhandle = 0;
    // Function fix-ups would point native code at operations; the interpreter needs none.
    const uint32_t base = zt::core::ToConsoleAddress(bank);
    if (const uint32_t t = U32(img, 52)) {
        for (uint32_t i = 0, n = U32(img, t); i < n; ++i) {
            const uint32_t at = U32(img, t + 4 + 4 * i);
            Put(bank, at, base + U32(img, at));
        }
    }
    if (const uint32_t t = U32(img, 56)) {
        for (uint32_t i = 0, n = U32(img, t); i < n; ++i) {
            const uint32_t r = t + 4 + 12 * i;
            const uint32_t at = U32(img, r), id = U32(img, r + 4);
            const Dulk::InterfaceId ref{reinterpret_cast<const char*>(img + id + 4), int16_t(S16(img, id)), int16_t(S16(img, id + 2))};
            auto* slot = reinterpret_cast<Dulk::HandleBase*>(bank + at);
            Dulk::Result result;
            if (img[r + 8] == 0) result = Dulk::GlobalVariableHandle::SetFast(static_cast<Dulk::GlobalVariableHandle*>(slot), ref);
            else if (img[r + 8] == 1) result = Dulk::ClassHandle::SetFast(static_cast<Dulk::ClassHandle*>(slot), ref);
            else result = Dulk::FunctionHandle::SetFast(static_cast<Dulk::FunctionHandle*>(slot), ref);
            if (result != Dulk::RESULT_OK) slot->mpPrivate = nullptr, slot->mKey = Dulk::RESULT_ERR_HANDLEEXPIRED;
        }
    }
    auto* m = reinterpret_cast<MivoDef::Module*>(bank + uint32_t(b->moduleoffset));
    for (uint32_t i = 0; i < b->nummodules; ++i, m = NextModule(m)) {
        m->pcode = bank + m->pcode.address();
        m->pdata = bank + m->pdata.address();
        m->curinstances = 0;
        m->moduleInstance.head = nullptr;
        SetClient(&m->constructorClient, 0, m);
        Dulk::Class::SubscribeConstructorFast(&m->classHandle, &m->constructorClient);
        for (uint32_t p = 0; p < m->numPlayers; ++p) Put(m->pdata.get(), uint32_t(m->offsets[p]), base);
    }
    b->streamfilepath = nullptr;
    b->streamfileoffset = 0;
    // Stream paths come from the game; only a bounded name that stays below the disc's folders
    // is kept.
    if (streamPath && streamPath[0] && std::strlen(streamPath) < 256 && zt::audio::core::SndPlayer1::IsSafeStreamName(streamPath)) {
        const uint32_t length = uint32_t(std::strlen(streamPath)) + 1;
        auto* copy = static_cast<char*>(system->Alloc(length, "MIVO Stream File Path", 16, nullptr, 1));
        if (copy && zt::core::IsInConsoleMemory(copy, length)) {
            std::memcpy(copy, streamPath, length);
            b->streamfilepath = copy;
            b->streamfileoffset = streamOffset;
        } else if (copy) {
            system->Free(copy);
        }
    }
    if (wasEmpty && !gTimer.mpManager)
        system->mTimerManager.AddTimer(&gTimer, &SNDMIVOI_timerupdate, nullptr, "Mivo Modules",
                                       zt::audio::core::TIMERSTAGE_BEFORECOMMANDS, zt::audio::core::TIMERVISIBILITY_SHOWN);
    return handle;
}
