#include "tests/fuzz/ReaderInputs.h"

#include <algorithm>
#include <cstring>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "dataman/DataSys.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace corvalo::fuzz {

namespace {

void* CopyToAttribMemory(std::span<const uint8_t> bytes) {
    auto* core = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Attrib);
    void* p = core->Alloc(std::max<size_t>(bytes.size(), 1), "fuzz::vault", 0, 16);
    if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

}  // namespace

void AttribRuntime() {
    static const bool up = [] {
        dizov::XAllocator::Instance();  // attribute memory comes from its category
        Attrib::InstallTypeHandlers();
        Attrib::Database::GetExportPolicies();
        dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Instance();
        return true;
    }();
    (void)up;
}

Attrib::Vault* LoadVaultParts(const std::vector<std::span<const uint8_t>>& parts) {
    if (parts.empty()) return nullptr;
    Attrib::IGarbageCollector* gc = dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Get();
    void* image = CopyToAttribMemory(parts[0]);
    if (!image) return nullptr;
    Attrib::Vault* v = Attrib::Vault::Create(Attrib::Database::GetExportPolicies(), image, uint32_t(parts[0].size()), 1, gc);
    if (!v) {
        gc->ReleaseData(1, 0, image, 0);
        return nullptr;
    }
    uint32_t count = 0;
    v->GetDependencyList(count);
    for (uint32_t i = 0; i < count && i + 1 < parts.size(); ++i)
        v->ResolveDependency(i, CopyToAttribMemory(parts[i + 1]), uint32_t(parts[i + 1].size()), 1);
    if (!v->Initialize()) {
        v->Release();
        return nullptr;
    }
    return v;
}

const char* RunVaultInput(std::span<const uint8_t> input, const std::function<void()>& visit) {
    const auto parts = SplitParts(input);
    if (parts.empty()) return nullptr;
    const size_t before = Vyk::UserAttribBytesInUse();
    if (Attrib::Vault* v = LoadVaultParts(parts)) {
        visit();
        v->Deinitialize(false);
        if (!v->Release()) return "an unloaded vault is still held";
    }
    return Vyk::UserAttribBytesInUse() != before ? "attribute memory left behind" : nullptr;
}

std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        const uint32_t n = uint32_t(p.size());
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(n >> (24 - 8 * k)));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<std::span<const uint8_t>> SplitParts(std::span<const uint8_t> input) {
    std::vector<std::span<const uint8_t>> out;
    size_t at = 0;
    while (input.size() - at >= 4) {
        const uint32_t n = uint32_t(input[at]) << 24 | uint32_t(input[at + 1]) << 16 | uint32_t(input[at + 2]) << 8 | input[at + 3];
        at += 4;
        if (n > input.size() - at) break;
        out.push_back(input.subspan(at, n));
        at += n;
    }
    return out;
}

const char* const kVaultSchema = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Int32 4
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
class decks layout 16 reserve 4
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text
end
class rider layout 32 reserve 4
  field speed Qe::Reflection::Float offset 0
  field tricks Qe::Reflection::Int32 offset 8 array 3
  field name Qe::Reflection::Text
  field board Attrib::RefSpec
  field scores Qe::Reflection::Int32 array 4
end
)";
const char* const kVaultFieldNames[6] = {"speed", "name", "tricks", "scores", "width", "maker"};
const char* const kVaultTextFields[2] = {"name", "maker"};

const char* const kLuaAttribSchema = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Double 8
type Qe::Reflection::Int64 8
type Qe::Reflection::Int32 4
type Qe::Reflection::Int16 2
type Qe::Reflection::Int8 1
type Qe::Reflection::UInt64 8
type Qe::Reflection::UInt32 4
type Qe::Reflection::UInt16 2
type Qe::Reflection::UInt8 1
type Qe::Reflection::Char 1
type Qe::Reflection::Bool 1
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
type Vyk::Challenge::tTriggerVolumeInstanceID 16
type Vyk::Challenge::tLocationID 4
type Vyk::Challenge::eRaceType 4
type Vyk::Challenge::tRaceGateDefinition 24
class luatypes layout 32 reserve 4
  field laid Qe::Reflection::Int32 offset 0
  field wide Qe::Reflection::Double offset 4
  field wide64 Qe::Reflection::Int64 offset 12
  field f Qe::Reflection::Float
  field d Qe::Reflection::Double align 8
  field i64 Qe::Reflection::Int64 align 8
  field i32 Qe::Reflection::Int32
  field i16 Qe::Reflection::Int16
  field i8 Qe::Reflection::Int8
  field u64 Qe::Reflection::UInt64 align 8
  field u32 Qe::Reflection::UInt32
  field u16 Qe::Reflection::UInt16
  field u8 Qe::Reflection::UInt8
  field c Qe::Reflection::Char
  field b Qe::Reflection::Bool
  field t Qe::Reflection::Text
  field r Attrib::RefSpec align 8
  field vol Vyk::Challenge::tTriggerVolumeInstanceID align 8
  field loc Vyk::Challenge::tLocationID
  field race Vyk::Challenge::eRaceType
  field gate Vyk::Challenge::tRaceGateDefinition align 8
  field ints Qe::Reflection::Int32 array 4
  field doubles Qe::Reflection::Double array 3 align 8
  field texts Qe::Reflection::Text array 2
  field refs Attrib::RefSpec array 2 align 8
end
class luatarget
  field name Qe::Reflection::Text
  field speed Qe::Reflection::Float
  field marks Qe::Reflection::Int32 array 3
end
)";
const char* const kLuaAttribFields[28] = {"laid", "wide", "wide64", "f",    "d",     "i64",   "i32",     "i16",   "i8",
                                          "u64",  "u32",  "u16",    "u8",   "c",     "b",     "t",       "r",     "vol",
                                          "loc",  "race", "gate",   "ints", "doubles", "texts", "refs", "marks", "name", "speed"};

namespace {

class Provider final : public DataSystem::IProvideable {
public:
    Provider(DataSystem::DataMan& store, uint32_t id, uint32_t size)
        : mId(id), mSize(size), mProvider(store.RequestProvider(id, this, size)) {}
    void SubmitNow() override {
        if (!mProvider) return;
        std::vector<uint8_t> record(mSize);
        for (uint32_t i = 0; i < mSize; ++i) record[i] = uint8_t(mStep * 5 + mId * 17 + i);
        mProvider->BeginSubmissions();
        mProvider->SubmitData(record.data(), int32_t(record.size()), 0);
        mProvider->EndSubmissions();
        ++mStep;
    }

private:
    uint32_t mId, mSize, mStep = 0;
    DataSystem::DataProvider* mProvider;
};

// Reads every byte it is handed, so that the sanitizers see a record outside the store.
class Reader final : public DataSystem::IRestoreable {
public:
    void Restore(const RestoreData& data, float) override {
        for (uint32_t k = 0; k < data.mNumRestoreData && k < 2; ++k) {
            const auto& entry = data.mRestoreDataContainer[k];
            uint32_t sum = 0;
            for (uint32_t i = 0; i < entry.datasize; ++i) sum += entry.pdata[i];
            mSum = mSum + sum;
        }
    }
    volatile uint32_t mSum = 0;
};

}  // namespace

struct ReplayStore::Parts {
    Parts(DataSystem::DataMan& store) : sim(store, 1, 24), skater(store, 3, 140) {
        store.RegisterIRestoreable(1, &simReader);
        store.RegisterIRestoreable(3, &skaterReader);
    }
    Provider sim, skater;
    Reader simReader, skaterReader;
};

ReplayStore::ReplayStore() {
    DataSystem::DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
    // Fewer frames than the game keeps: the stream's tables stay small enough to mutate quickly.
    DataSystem::DataManInitialization init;
    init.numframes = 64;
    init.desiredsize = 0x10000;
    mStore = std::make_unique<DataSystem::DataMan>(init);
    mStore->Ready();
    mParts = std::make_unique<Parts>(*mStore);
}

ReplayStore::~ReplayStore() = default;

void ReplayStore::Steps(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) mStore->GatherAllData();
}

void ReplayStore::Restore(uint32_t frame, float fraction) { mStore->RestoreData(frame, fraction, 1.0f, false); }

}  // namespace corvalo::fuzz
