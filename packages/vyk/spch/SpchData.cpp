// The speech library's set-up, its bank table and its event databases: the records' areas, the
// whole-block checks made before anything is bound, and the sound-interface binding (spchdulk).

#include <cstdarg>
#include <cstring>

#include "dulk/System.h"
#include "spch/SpchInternal.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/HostFunctionRegistry.h"

namespace spch {

namespace {

SPCH_MemAllocFn gMemAlloc = nullptr;
SPCH_MemFreeFn gMemFree = nullptr;
uint32_t gSPCH_Initialized = 0;
VoxBankInfo* gVoxBanks = nullptr;
int32_t gNumBanks = 0;
int32_t gBankCount = 0;
int32_t gUniqueBankHandle = 0;
SPCHType_ExtVecs gExtVecs = {};

}  // namespace

uint32_t gGameNum = 0;
int32_t gDataRate = 0;
int32_t gClearCycle = 1;
EventDatInfo gEventDats[kSPCH_NumChannels] = {};
SPCH_Callbacks gCallbacks = {};
int32_t gFilterSetting[kSPCH_NumChannels] = {};

void* iSPCH_MemAlloc(uint32_t size) { return gMemAlloc ? gMemAlloc(size) : nullptr; }
void iSPCH_MemFree(void* memory) {
    if (gMemFree && memory) gMemFree(memory);
}

ParmBlock* NewParmBlock(EventSpec evt, int32_t count) {
    if (count < 0) count = 0;
    auto* b = static_cast<ParmBlock*>(iSPCH_MemAlloc(uint32_t(8 + 4 * count)));
    if (!b) return nullptr;
    b->count = count;
    b->words[0] = evt;
    return b;
}
ParmBlock* CopyParmBlock(const ParmBlock* block) {
    if (!block) return nullptr;
    ParmBlock* copy = NewParmBlock(block->words[0], block->count);
    if (copy) std::memcpy(copy->words, block->words, 4u * uint32_t(block->count + 1));
    return copy;
}
void FreeParmBlock(ParmBlock* block) { iSPCH_MemFree(block); }

// --- areas ---------------------------------------------------------------------------------------

EventAreas AreasOf(const VoxEvent* e) {
    EventAreas a;
    a.rules = a.sentences + Pad4(2u * e->numSentences);
    a.ruleBits = a.rules + Pad4(3u * e->numRules);
    a.ruleBytes = (uint32_t(e->numRules) + 7u) / 8u;
    a.contexts = a.ruleBits + Pad4(2u * e->numSentences * a.ruleBytes);
    a.exact = a.contexts + Pad4(3u * (e->numRowContexts >> 4));
    a.follow = a.exact + ((e->flags & kEventFlag_ExactMatch) ? Pad4(4u + 2u * e->numSentences) : 0u);
    a.end = a.follow;  // the follow group's own length is read from it
    return a;
}

SentenceAreas AreasOf(const VoxSentence* s) {
    SentenceAreas a;
    a.contexts = a.phrases + Pad4(s->NumPhrases());
    a.slots = a.contexts + 4u * s->numContexts;
    a.end = a.slots + 4u * s->numMatchParms;
    return a;
}

uint8_t* GlobalMatchParms(VoxData* db) { return Bytes(db) + sizeof(VoxData) + Pad4(2u * db->numEvents); }

VoxEvent* EventAt(VoxData* db, uint32_t j) {
    const uint16_t offset = U16At(Bytes(db) + sizeof(VoxData) + 2 * j);
    return reinterpret_cast<VoxEvent*>(Bytes(db) + 4u * offset);
}
VoxSentence* SentenceAt(VoxEvent* e, uint32_t s) {
    return reinterpret_cast<VoxSentence*>(Bytes(e) + 4u * U16At(Bytes(e) + 12 + 2 * s));
}
VoxPhrase* PhraseAt(VoxSentence* s, uint32_t p) { return reinterpret_cast<VoxPhrase*>(Bytes(s) + 4u * Bytes(s)[8 + p]); }

uint32_t FollowGroup(VoxEvent* e, const uint8_t** ids) {
    if (!(e->flags & kEventFlag_FollowGroup)) return 0;
    const uint8_t* at = Bytes(e) + AreasOf(e).follow;
    *ids = at + 2;
    return at[0];
}

namespace {

// Whether every area of the database lies inside its `size` bytes, in 64-bit sums.
bool CheckDatabase(const VoxData* db, uint32_t size) {
    // Records are read in place, each on a 4-byte boundary of the database.
    if (!db || size < sizeof(VoxData) || reinterpret_cast<uintptr_t>(db) % 4 != 0) return false;
    const uint64_t total = size;
    const uint32_t numEvents = db->numEvents;
    if (sizeof(VoxData) + uint64_t(Pad4(2u * numEvents)) + db->numGlobalMatchParms > total) return false;
    const uint64_t head = sizeof(VoxData) + uint64_t(Pad4(2u * numEvents)) + db->numGlobalMatchParms;
    const int32_t dulk = db->dulkOffset;
    if (dulk != 0 && (dulk < 0 || dulk % 4 != 0 || uint64_t(dulk) + 32ull * numEvents > total)) return false;
    // The interface table is written when it is bound: it must share no byte with what the
    // events are read from.
    const uint64_t dulkFrom = uint64_t(dulk), dulkTo = dulk ? dulkFrom + 32ull * numEvents : 0;
    auto clear = [&](uint64_t from, uint64_t to) { return to <= dulkFrom || from >= dulkTo; };
    if (!clear(0, head)) return false;
    auto* base = Bytes(db);
    for (uint32_t j = 0; j < numEvents; ++j) {
        const uint64_t at = 4ull * U16At(base + sizeof(VoxData) + 2 * j);
        if (at + sizeof(VoxEvent) > total || !clear(at, at + sizeof(VoxEvent))) return false;
        auto* e = reinterpret_cast<VoxEvent*>(base + at);
        const EventAreas a = AreasOf(e);
        if (at + a.end > total || !clear(at, at + a.end)) return false;
        if (e->flags & kEventFlag_FollowGroup) {
            if (at + a.follow + 2 > total) return false;
            const uint64_t followEnd = at + a.follow + 2 + 2ull * base[at + a.follow];
            if (followEnd > total || !clear(at + a.follow, followEnd)) return false;
        }
        for (uint32_t s = 0; s < e->numSentences; ++s) {
            const uint64_t sat = at + 4ull * U16At(base + at + 12 + 2 * s);
            if (sat + sizeof(VoxSentence) > total || !clear(sat, sat + sizeof(VoxSentence))) return false;
            auto* sentence = reinterpret_cast<VoxSentence*>(base + sat);
            if (sat + AreasOf(sentence).end > total || !clear(sat, sat + AreasOf(sentence).end)) return false;
            for (uint32_t p = 0; p < sentence->NumPhrases(); ++p) {
                const uint64_t pat = sat + 4ull * base[sat + 8 + p];
                if (pat + sizeof(VoxPhrase) > total || !clear(pat, pat + sizeof(VoxPhrase))) return false;
                const int8_t filters = reinterpret_cast<VoxPhrase*>(base + pat)->numFilters;
                const uint64_t phraseEnd = pat + sizeof(VoxPhrase) + 8ull * uint32_t(filters > 0 ? filters : 0);
                if (filters < 0 || phraseEnd > total || !clear(pat, phraseEnd)) return false;
            }
        }
    }
    return true;
}

}  // namespace

// --- banks ---------------------------------------------------------------------------------------

namespace {
uint32_t ValidMaskOffset(const VOXBANKHDR* h) { return Pad4(16u + uint32_t(h->numSamples) * (h->NumParms() + 2u)); }
uint32_t CycleOffset(const VOXBANKHDR* h) { return ValidMaskOffset(h) + 4u * h->NumParms(); }
uint32_t RingOffset(const VOXBANKHDR* h) {
    return CycleOffset(h) + (h->IsCycle() ? 1u + (uint32_t(h->numSamples) + 7u) / 8u : 0u);
}
uint32_t ArrayBitsOffset(const VOXBANKHDR* h) { return RingOffset(h) + (h->sampleRepeat ? 1u + h->sampleRepeat : 0u); }
}  // namespace

uint32_t BankHeaderSize(const VOXBANKHDR* h) {
    const uint32_t arrayBits = h->IsArray() ? (uint32_t(h->numSamples) * h->numSubBanks + 7u) / 8u : 0u;
    return ArrayBitsOffset(h) + arrayBits;
}
uint8_t* BANKHDR_GetValidParmMask(VOXBANKHDR* h) { return Bytes(h) + ValidMaskOffset(h); }
uint8_t* BANKHDR_GetCycleBitsAddr(VOXBANKHDR* h) { return h->IsCycle() ? Bytes(h) + CycleOffset(h) : nullptr; }
uint8_t* BANKHDR_GetSampleRepeatAddr(VOXBANKHDR* h) { return h->sampleRepeat ? Bytes(h) + RingOffset(h) : nullptr; }
uint8_t* BANKHDR_GetArrayBankBitsAddr(VOXBANKHDR* h) { return Bytes(h) + ArrayBitsOffset(h); }
uint8_t* iSPCH_GetSampleParmAddr(VOXBANKHDR* h, uint32_t s) {
    return s < h->numSamples ? Bytes(h) + 16 + s * (h->NumParms() + 2u) + 2 : nullptr;
}
bool iSPCH_GetSampleSizeData(VOXBANKHDR* h, uint32_t s, uint32_t* offset, uint32_t* size) {
    if (s >= h->numSamples) return false;
    const uint32_t stride = h->NumParms() + 2u;
    const uint64_t block = h->BlockBytes();
    const uint64_t start = U16At(Bytes(h) + 16 + s * stride) * block;
    const uint64_t end = (s + 1 < h->numSamples ? U16At(Bytes(h) + 16 + (s + 1) * stride) : uint32_t(h->bankBlocks)) * block;
    *offset = uint32_t(start);
    *size = end > start ? uint32_t(end - start) : 0u;
    return true;
}
bool TestBit(const uint8_t* bits, uint32_t i) { return (bits[i >> 3] >> (i & 7)) & 1; }
void SetBit(uint8_t* bits, uint32_t i, bool on) {
    if (on) bits[i >> 3] |= uint8_t(1u << (i & 7));
    else bits[i >> 3] &= uint8_t(~(1u << (i & 7)));
}

namespace {

uint32_t StartSample(uint32_t k, uint32_t n, uint32_t c) {
    const uint32_t q = n / c, r = n % c;
    return k <= r ? k * (q + 1) : r + k * q;
}

void iSPCH_SetCycleBits(VOXBANKHDR* h) {
    uint8_t* cycle = BANKHDR_GetCycleBitsAddr(h);
    if (!cycle || cycle[0] == 0) return;
    const uint32_t c = cycle[0], n = h->numSamples, k = gGameNum % c;
    const uint32_t end = StartSample(k + 1, n, c) < n ? StartSample(k + 1, n, c) : n;
    for (uint32_t s = StartSample(k, n, c); s < end; ++s) SetBit(cycle + 1, s, true);
}

int Compare(const VOXBANKHDR* h, uint32_t type, uint32_t subID) {
    if (h->type != type) return h->type < type ? -1 : 1;
    if (h->subID != subID) return h->subID < subID ? -1 : 1;
    return 0;
}

}  // namespace

void SPCH_InitBankMemImpl(int32_t n, void* memory) {
    gVoxBanks = static_cast<VoxBankInfo*>(memory);
    gNumBanks = memory && n > 0 ? n : 0;
    gBankCount = 0;
    for (int32_t i = 0; i < gNumBanks; ++i) gVoxBanks[i] = {0, nullptr};
}

int32_t AddBank(void* header, uint32_t size) {
    if (!gVoxBanks || !header || size < sizeof(VOXBANKHDR)) return -1;
    auto* h = static_cast<VOXBANKHDR*>(header);
    if (BankHeaderSize(h) > size) return -1;
    if (gBankCount >= gNumBanks) return -1;
    int32_t lo = 0, hi = gBankCount;  // first entry not below (type, subID)
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (Compare(gVoxBanks[mid].voxHdr, h->type, h->subID) < 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo < gBankCount && Compare(gVoxBanks[lo].voxHdr, h->type, h->subID) == 0) return -1;
    // The ring's write index comes from data: keep it inside the ring.
    if (uint8_t* ring = BANKHDR_GetSampleRepeatAddr(h); ring && ring[0] >= h->sampleRepeat) ring[0] = 0;
    iSPCH_SetCycleBits(h);
    for (int32_t i = gBankCount; i > lo; --i) gVoxBanks[i] = gVoxBanks[i - 1];
    const int32_t handle = gUniqueBankHandle++;
    gVoxBanks[lo] = {handle, h};
    ++gBankCount;
    return handle;
}

void FreeBank(int32_t handle) {
    const int32_t i = iSPCH_FindBankIndexFromHandle(handle);
    if (i < 0) return;
    for (int32_t k = i; k + 1 < gBankCount; ++k) gVoxBanks[k] = gVoxBanks[k + 1];
    gVoxBanks[gBankCount - 1] = {0, nullptr};
    --gBankCount;
}

int32_t iSPCH_FindSubBank(uint32_t bankID, uint32_t subID, int32_t* handle) {
    int32_t lo = 0, hi = gBankCount - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int c = Compare(gVoxBanks[mid].voxHdr, bankID, subID);
        if (c == 0) {
            if (handle) *handle = gVoxBanks[mid].bankHandle;
            return mid;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int32_t iSPCH_FindBank(uint32_t bankID, int32_t* handle) {
    int32_t lo = 0, hi = gBankCount - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const uint32_t type = gVoxBanks[mid].voxHdr->type;
        if (type == bankID) {
            if (handle) *handle = gVoxBanks[mid].bankHandle;
            return mid;
        }
        if (type < bankID) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int32_t iSPCH_FindBankIndexFromHandle(int32_t handle) {
    for (int32_t i = 0; i < gBankCount; ++i)
        if (gVoxBanks[i].bankHandle == handle) return i;
    return -1;
}

bool iSPCH_TestSubBankBounds(int32_t index, uint32_t k) {
    VOXBANKHDR* h = BankAt(index);
    return h && h->IsArray() && k < h->numSubBanks;
}

VOXBANKHDR* BankAt(int32_t index) { return index >= 0 && index < gBankCount ? gVoxBanks[index].voxHdr : nullptr; }

// --- databases -------------------------------------------------------------------------------

EventDatInfo* iSPCH_FindEventDatInfo(EventSpec evt) {
    for (EventDatInfo& info : gEventDats)
        if (info.eventDat && info.eventDat->datID == SPCH_SpecDatID(evt) && info.eventDat->projectID == SPCH_SpecProjectID(evt))
            return &info;
    return nullptr;
}

VoxEvent* iSPCH_FindEvent(EventSpec evt) {
    EventDatInfo* info = iSPCH_FindEventDatInfo(evt);
    if (!info) return nullptr;
    for (uint32_t j = 0; j < info->eventDat->numEvents; ++j) {
        VoxEvent* e = EventAt(info->eventDat, j);
        if (e->ID == SPCH_SpecEventID(evt)) return e;
    }
    return nullptr;
}

int32_t iSPCH_FindEventChannel(EventSpec evt) {
    const EventDatInfo* info = iSPCH_FindEventDatInfo(evt);
    return info ? int32_t(info->channel) : -1;
}

void ClearMatchParms(int32_t channel) {
    for (EventDatInfo& info : gEventDats)
        if (info.eventDat && int32_t(info.channel) == channel)
            std::memset(GlobalMatchParms(info.eventDat), 0xFF, info.eventDat->numGlobalMatchParms);
}

namespace {

int32_t iSPCH_BindData(VoxData* db, uint32_t size, int32_t channel) {
    if (!CheckDatabase(db, size) || db->majorRev != 3 || db->minorRev != 21) return 0;
    for (const EventDatInfo& info : gEventDats)
        if (info.eventDat && info.eventDat->datID == db->datID && info.eventDat->projectID == db->projectID) return 0;
    for (EventDatInfo& info : gEventDats) {
        if (info.eventDat) continue;
        info = {db, size, uint32_t(channel)};
        ClearMatchParms(channel);
        return 1;
    }
    ClearMatchParms(channel);
    return 0;
}

// The broker's call: the client data is the event record's console address (broker words are
// 32 bits); the evt is made from the bound database that holds it.
void iSPCH_DulkCb(Dulk::Parameter* params, void* clientData) {
    const uint8_t* record = static_cast<const uint8_t*>(clientData);
    for (const EventDatInfo& info : gEventDats) {
        if (!info.eventDat || record < Bytes(info.eventDat) || record + sizeof(VoxEvent) > Bytes(info.eventDat) + info.size) continue;
        const auto* e = reinterpret_cast<const VoxEvent*>(record);
        const EventSpec evt = SPCH_MakeEventSpec(info.eventDat->projectID, info.eventDat->datID, e->ID);
        if (!iSPCH_FindEvent(evt)) return;
        const int32_t count = e->numParms > 0 ? e->numParms : 0;
        ParmBlock* block = NewParmBlock(evt, count);
        if (!block) return;
        // The broker gives no count: a call passes at most its function's parameters, so words
        // past a null array are zero.
        for (int32_t i = 0; i < count; ++i) block->words[1 + i] = params ? uint32_t(params[i].raw) : 0u;
        if (!iSPCH_AddEvent(block, nullptr)) FreeParmBlock(block);
        return;
    }
}

// The callback's id in the host function registry (registered on first use).
uint32_t DulkCbId() {
    static const uint32_t id = [] {
        constexpr uint32_t kId = 0x53504342;  // 'SPCB'
        return zt::core::HostFunctionRegistry::Register(kId, reinterpret_cast<const void*>(&iSPCH_DulkCb), "iSPCH_DulkCb") ? kId : 0u;
    }();
    return id;
}

}  // namespace

void iSPCH_InitDulk(VoxData* db, uint32_t size) {
    if (!db || size < sizeof(VoxData) || db->dulkOffset == 0 || db->dulkResolved) return;
    if (!CheckDatabase(db, size)) return;
    const uint32_t numEvents = db->numEvents;
    const uint32_t table = uint32_t(int32_t(db->dulkOffset));
    const uint32_t strings = table + 32u * numEvents;
    for (uint32_t j = 0; j < numEvents; ++j) {
        auto* entry = reinterpret_cast<DulkEntry*>(Bytes(db) + table + 32u * j);
        const uint64_t name = uint64_t(strings) + entry->nameOffset;
        if (name >= size || !std::memchr(Bytes(db) + name, 0, size - name)) continue;
        const Dulk::InterfaceId id{reinterpret_cast<const char*>(Bytes(db) + name), entry->systemCrc, entry->interfaceCrc};
        auto* handle = reinterpret_cast<Dulk::FunctionHandle*>(entry->handle);
        auto* client = reinterpret_cast<Dulk::FunctionClient*>(entry->client);
        std::memset(entry->handle, 0, sizeof entry->handle + sizeof entry->client);
        handle->mKey = Dulk::RESULT_ERR_HANDLEEXPIRED;
        if (Dulk::FunctionHandle::Set(handle, id) != Dulk::RESULT_OK) continue;
        if (!zt::core::IsInConsoleMemory(db)) continue;  // the broker's links are console addresses
        if (!DulkCbId()) continue;
        client->pClientFunc.setId(DulkCbId());
        client->pClientData.set(EventAt(db, j));
        Dulk::Function::Subscribe(handle, client);
    }
    db->dulkResolved = 1;
}

}  // namespace spch

using namespace spch;

void SPCH_SetMemCallbacks(SPCH_MemAllocFn alloc, SPCH_MemFreeFn free) {
    gMemAlloc = alloc;
    gMemFree = free;
}

int32_t SPCH_Init(SPCH_RequestFn request, uint32_t gameNum, int32_t dataRate) {
    if (!gMemAlloc || !gMemFree) return 0;
    gCallbacks = {};
    gCallbacks.request = request;
    gGameNum = gameNum;
    gDataRate = dataRate;
    gSPCH_AddEvent = &SPCH_AddEventV;
    gSPCH_AddSmartEvent = &SPCH_AddSmartEventV;
    iSPCH_InitRandom(gameNum);
    for (int32_t c = 0; c < kSPCH_NumChannels; ++c) iSPCH_ClearChoice(c);
    SPCH_SetPreLoadTicks(0);
    for (int32_t& f : gFilterSetting) f = 0;
    for (EventDatInfo& info : gEventDats) info = {};
    iSPCH_InitInGame();
    gVoxBanks = nullptr;
    gNumBanks = gBankCount = gUniqueBankHandle = 0;
    iSPCH_InitEventQueue();
    gSPCH_Initialized = kSPCH_InitializedMarker;
    return 1;
}

void SPCH_Deinit() {
    if (gSPCH_Initialized != kSPCH_InitializedMarker) return;
    for (int32_t c = 0; c < kSPCH_NumChannels; ++c) iSPCH_ClearChoice(c);
    gSPCH_Initialized = 0;
    gCallbacks = {};
    gVoxBanks = nullptr;
    gNumBanks = gBankCount = gUniqueBankHandle = 0;
    for (EventDatInfo& info : gEventDats) info = {};
}

bool SPCH_IsInitialized() { return gSPCH_Initialized == kSPCH_InitializedMarker; }
SPCHType_ExtVecs* SPCH_GetExtVecs() { return &gExtVecs; }
SPCH_Callbacks* SPCH_GetCallbacks() { return &gCallbacks; }
uint32_t SPCHEXT_gettick() { return gExtVecs.spchGetTick ? gExtVecs.spchGetTick() : 0u; }

int32_t SPCH_GetSampleDataRate(int32_t rate, int32_t bitsPerSample, CompressionType compression) {
    int32_t bytes = rate * bitsPerSample / 8;
    if (compression == COMPRESSIONTYPE_NEAR) bytes /= 10;
    else if (compression == COMPRESSIONTYPE_MID) bytes = bytes * 2 / 7;
    return bytes;
}

void SPCH_InitBankMem(int32_t numBanks, void* memory) { SPCH_InitBankMemImpl(numBanks, memory); }
int32_t SPCH_AddBank(void* header, uint32_t size) { return AddBank(header, size); }
void SPCH_FreeBank(int32_t handle) { FreeBank(handle); }
int32_t SPCH_GetBankCount() { return gBankCount; }

int32_t SPCH_AddEventDB(void* database, uint32_t size, int32_t channel) {
    if (channel < 0 || channel >= kSPCH_NumChannels) return 0;
    auto* db = static_cast<VoxData*>(database);
    const int32_t bound = iSPCH_BindData(db, size, channel);
    iSPCH_InitDulk(db, size);
    return bound;
}

int32_t SPCH_RemoveEventDB(void* database, int32_t channel) {
    for (EventDatInfo& info : gEventDats) {
        if (info.eventDat != database || int32_t(info.channel) != channel || !database) continue;
        info = {};
        return 1;
    }
    return 0;
}

void SPCH_ClearMatchParmSettings(int32_t channel) { ClearMatchParms(channel); }

void SPCH_GetEventDatInfo(const void* database, uint8_t* projectID, uint8_t* datID) {
    const auto* db = static_cast<const VoxData*>(database);
    if (projectID) *projectID = db ? db->projectID : 0;
    if (datID) *datID = db ? db->datID : 0;
}
