#include "luaState/LuaStateManager.h"

#include <algorithm>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/CoilpackCompression.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaSandbox.h"
#include "luabinding/LuaBindUtil.h"
#include "vykgenerated/eventsys/LuaBindings.h"
#include "platform/os/OSReport.h"
#include "ztcodec/IBufCodec.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Vyk {

namespace {

constexpr char kPoolTag[] = "cLuaStateManager::MemPoolBlock";
constexpr char kSnapshotTag[] = "cLuaStateManager::HeapSnapshot";
constexpr char kWorkTag[] = "cLuaStateManager:Snapshot Compression Buffer";

Qe::Allocator::ICoreAllocator* ChallengeAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Challenge) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

int LuaPanic(lua_State* L) {
    OSReport("Lua panic: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    LuaBindUtil::DumpStack(L, 1);
    return 0;
}

struct InitContext {
    cLuaStateManager* manager;
    ILuaStateUtility* utility;
    void** closureSlot;
};

int InitBody(lua_State* L) {
    auto* ctx = static_cast<InitContext*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // Stopped first so that nothing built here is collected and the pool layout is the same on
    // every run.
    lua_gc(L, LUA_GCSTOP, 0);
    OpenSandboxedLibraries(L);
    if (ctx->utility) {
        ctx->utility->PerformLuaCBinding(L, ctx->closureSlot);
        ctx->utility->PerformLuaGlobalBinding(L);
        ctx->utility->PerformChallengeBinding(L);
    }
    BindMetaTableAccessors(L);
    ::BindAllMessageExportersToLua(L);
    lua_gc(L, LUA_GCSTOP, 0);
    lua_settop(L, 0);
    return 0;
}

}  // namespace

uint8_t* cLuaStateManager::HeapAlloc(uint64_t n, const char* tag) {
    if (n == 0 || n > UINT32_MAX) return nullptr;
    return static_cast<uint8_t*>(HeapAllocator->Alloc(static_cast<size_t>(n), tag, 0, 8));
}

void cLuaStateManager::HeapFree(void* p) {
    if (p) HeapAllocator->Free(p);
}

cLuaStateManager::cLuaStateManager(uint32_t poolSize, ILuaStateUtility* utility)
    : LuaActivityAttributes(utility), HeapAllocator(ChallengeAllocator()) {
    NotifyVector.reserve(16);
    MemPoolBlock = HeapAlloc(poolSize, kPoolTag);
    if (MemPoolBlock) {
        MemPoolSize = poolSize;
        std::memset(MemPoolBlock, 0, poolSize);
    }
}

cLuaStateManager::~cLuaStateManager() {
    CloseState();
    HeapFree(MemPoolBlock);
    MemPoolBlock = nullptr;
    MemPoolSize = 0;
    for (uint8_t* p : EmergencyBlocks) HeapFree(p);
    EmergencyBlocks.clear();
    FreeResetSnapshot();
    LargeFreeBlocks.clear();
    NotifyVector.clear();
}

void cLuaStateManager::CloseState() {
    if (LuaState) lua_close(LuaState);
    LuaState = nullptr;
}

bool cLuaStateManager::Init(ILuaStateUtility* utility) {
    CloseState();
    if (!MemPoolBlock) return false;
    lua_State* L = lua_newstate(&cLuaStateManager::LuaAlloc, this);
    if (!L) return false;
    lua_atpanic(L, LuaPanic);
    InitContext ctx{this, utility, &ClosureData};
    if (lua_cpcall(L, InitBody, &ctx) != 0) {
        OSReport("cLuaStateManager::Init failed: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_close(L);
        return false;
    }
    LuaState = L;
    return true;
}

cLuaStateManager* cLuaStateManager::FromState(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) != &cLuaStateManager::LuaAlloc) return nullptr;
    return static_cast<cLuaStateManager*>(ud);
}

bool cLuaStateManager::OwnsPoolBlock(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return MemPoolBlock && b >= MemPoolBlock && b < MemPoolBlock + MemPoolSize;
}

void* cLuaStateManager::Alloc(uint32_t n) {
    const uint32_t c = uint32_t((uint64_t(n) + 7) / 8);
    if (c >= 1 && c < kLuaSmallClassCount) {
        if (uint8_t* head = SmallFreeBlockChain[c]) {
            std::memcpy(&SmallFreeBlockChain[c], head, sizeof(uint8_t*));
            return head;
        }
    } else if (c >= kLuaSmallClassCount) {
        auto it = LargeFreeBlocks.find(c);
        if (it != LargeFreeBlocks.end()) {
            uint8_t* head = it->second;
            uint8_t* next = nullptr;
            std::memcpy(&next, head, sizeof next);
            if (next) it->second = next;
            else LargeFreeBlocks.erase(it);
            return head;
        }
    }
    if (MemPoolBlock && uint64_t(MemPoolUsed) + n < MemPoolSize) {
        uint8_t* block = MemPoolBlock + MemPoolUsed;
        MemPoolUsed = uint32_t((uint64_t(MemPoolUsed) + n + 7) & ~uint64_t(7));
        if (uint64_t(MemPoolUsed) + kLuaLowWaterBytes > MemPoolSize) NeedToResetHeap = true;
        return block;
    }
    NeedToResetHeap = true;
    if (n > kLuaMaxEmergencyBlock) return nullptr;
    uint8_t* block = HeapAlloc(n, kPoolTag);
    if (block) EmergencyBlocks.push_back(block);
    return block;
}

void cLuaStateManager::Free(void* p, uint32_t n) {
    if (!p) return;
    auto it = std::find(EmergencyBlocks.begin(), EmergencyBlocks.end(), static_cast<uint8_t*>(p));
    if (it != EmergencyBlocks.end()) {
        HeapFree(p);
        EmergencyBlocks.erase(it);
        return;
    }
    // A pointer that is not ours is left alone.
    if (!OwnsPoolBlock(p)) return;
    const uint32_t c = uint32_t((uint64_t(n) + 7) / 8);
    if (c == 0) return;
    auto* block = static_cast<uint8_t*>(p);
    if (c < kLuaSmallClassCount) {
        std::memcpy(block, &SmallFreeBlockChain[c], sizeof(uint8_t*));
        SmallFreeBlockChain[c] = block;
        return;
    }
    auto [entry, added] = LargeFreeBlocks.try_emplace(c, block);
    uint8_t* next = added ? nullptr : entry->second;
    std::memcpy(block, &next, sizeof next);
    entry->second = block;
}

void* cLuaStateManager::LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* self = static_cast<cLuaStateManager*>(ud);
    if (nsize == 0) {
        self->Free(ptr, uint32_t(std::min<size_t>(osize, UINT32_MAX)));
        return nullptr;
    }
    void* block = nsize > UINT32_MAX ? nullptr : self->Alloc(uint32_t(nsize));
    if (!block) {
        // Lua needs a shrink never to fail and a failed grow to keep the old block.
        return (ptr && nsize <= osize) ? ptr : nullptr;
    }
    if (ptr) {
        std::memcpy(block, ptr, std::min(osize, nsize));
        self->Free(ptr, uint32_t(std::min<size_t>(osize, UINT32_MAX)));
    }
    return block;
}

bool cLuaStateManager::TakeResetSnapshot() {
    FreeResetSnapshot();
    if (!MemPoolBlock || !EmergencyBlocks.empty()) return false;
    dizov::CoilpackCompression codec(HeapAllocator);
    const uint32_t worst = codec.GetMaxCompressionSize(MemPoolUsed);
    uint8_t* work = nullptr;
    uint8_t* temporary = nullptr;
    if (uint64_t(MemPoolSize) - MemPoolUsed >= worst) work = MemPoolBlock + MemPoolUsed;
    else work = temporary = HeapAlloc(worst, kWorkTag);
    uint32_t compressed = 0;
    if (work && MemPoolUsed > 0) compressed = codec.CompressBuffer(MemPoolBlock, MemPoolUsed, work, worst);
    const bool useCompressed = compressed > 0;
    const uint32_t stored = useCompressed ? compressed : MemPoolUsed;
    uint8_t* snapshot = HeapAlloc(std::max<uint32_t>(stored, 1), kSnapshotTag);
    if (snapshot) std::memcpy(snapshot, useCompressed ? work : MemPoolBlock, stored);
    // The pool's free part was only borrowed: it is zero again, as a reset leaves it.
    if (work && !temporary) std::memset(work, 0, worst);
    HeapFree(temporary);
    if (!snapshot) return false;
    HeapSnapshot = snapshot;
    HeapSnapshotSize = MemPoolUsed;
    HeapSnapshotCompressed = useCompressed;
    HeapSnapshotCompressedSize = useCompressed ? compressed : 0;
    return true;
}

void cLuaStateManager::FreeResetSnapshot() {
    HeapFree(HeapSnapshot);
    HeapSnapshot = nullptr;
    HeapSnapshotSize = 0;
    HeapSnapshotCompressedSize = 0;
    HeapSnapshotCompressed = false;
}

void cLuaStateManager::ResetHeap() {
    if (!CanResetHeap() || !HeapSnapshot) return;
    for (size_t i = 0; i < NotifyVector.size(); ++i) NotifyVector[i]->NofityLuaStateFlushed();
    for (uint8_t* p : EmergencyBlocks) HeapFree(p);
    EmergencyBlocks.clear();
    std::fill(std::begin(SmallFreeBlockChain), std::end(SmallFreeBlockChain), nullptr);
    LargeFreeBlocks.clear();
    if (HeapSnapshotCompressed) {
        dizov::CoilpackCompression codec(HeapAllocator);
        const uint32_t got =
            codec.DecompressBuffer(HeapSnapshot, HeapSnapshotCompressedSize, MemPoolBlock, HeapSnapshotSize);
        // Our own stream: anything else means the pool is lost, and the state with it.
        if (got != HeapSnapshotSize) OSPanic(__FILE__, __LINE__, "Lua heap snapshot does not decode");
    } else {
        std::memcpy(MemPoolBlock, HeapSnapshot, HeapSnapshotSize);
    }
    // Space handed out since the snapshot reads as zero again.
    if (MemPoolUsed > HeapSnapshotSize) std::memset(MemPoolBlock + HeapSnapshotSize, 0, MemPoolUsed - HeapSnapshotSize);
    MemPoolUsed = HeapSnapshotSize;
    NeedToResetHeap = false;
}

void cLuaStateManager::ResetHeapWhenSafe() {
    if (CanResetHeap()) ResetHeap();
    else NeedToResetHeap = true;
}

void cLuaStateManager::AddNotifier(IFlushedStateNotifier* notifier) { NotifyVector.push_back(notifier); }

void cLuaStateManager::RemoveNotifier(IFlushedStateNotifier* notifier) {
    NotifyVector.erase(std::remove(NotifyVector.begin(), NotifyVector.end(), notifier), NotifyVector.end());
}

void cMessageLuaStateManager::EndDelivery() {
    --MessagesBeingDelivered;
    if (NeedToResetHeap && MessagesBeingDelivered < 1) ResetHeap();
}

}  // namespace Vyk
