#include "tools/arena/ArenaLoader.h"

#include <cstring>

#include "TwMalloc/GeneralAllocator.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSReport.h"

namespace corvalo::tools::arena {

using zt::core::arena::Arena;
using zt::core::arena::ArenaIterator;

namespace {

constexpr uint32_t kHeapBytes = 32u << 20;
constexpr uint32_t kRegistryBytes = 0x4000;

class ConsoleHeap final : public zt::IResourceAllocator {
public:
    ConsoleHeap(void* core, uint32_t size) : mHeap(core, size) {}
    zt::Resource DoAllocate(const zt::ResourceDescriptor& d, const char*) override {
        zt::Resource r;
        for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
            const zt::BaseResourceDescriptor& b = d.m_baseResourceDescriptors[k];
            if (!b.m_size) continue;
            r.m_baseResources[k] = mHeap.MallocAligned(b.m_size, b.m_alignment < 8 ? 8 : b.m_alignment);
            if (!r.m_baseResources[k]) {
                DoFree(r);
                return zt::Resource();
            }
        }
        return r;
    }
    void DoFree(const zt::Resource& r) override {
        for (void* p : r.m_baseResources)
            if (p) mHeap.Free(p);
    }

private:
    Qe::Allocator::GeneralAllocator mHeap;
};

}  // namespace

zt::IResourceAllocator* ConsoleStorage() {
    static ConsoleHeap* heap = []() -> ConsoleHeap* {
        if (!platform::os::Init()) return nullptr;
        // Most often MEM2 is gone because the category allocator's rest-of-MEM2 heap was made first.
        auto exhausted = []() -> ConsoleHeap* {
            OSReport("ConsoleStorage: MEM2 is exhausted; take the storage before the memory categories\n");
            return nullptr;
        };
        if (!zt::core::arena::ztArenaIsOpen()) {
            void* registry = OSAllocFromMEM2ArenaLo(kRegistryBytes, 32);
            if (!registry) return exhausted();
            zt::core::arena::ztArenaOpen(registry, kRegistryBytes, zt::core::arena::GetDefaultArenaMap());
        }
        void* core = OSAllocFromMEM2ArenaLo(kHeapBytes, 64);
        return core ? new ConsoleHeap(core, kHeapBytes) : exhausted();
    }();
    return heap;
}

const char* ArenaFileLoader::Place(const uint8_t* data, size_t size) {
    Unload();
    zt::ResourceDescriptor d;
    const char* reason = nullptr;
    if (size > UINT32_MAX) return "larger than an arena can be";
    if (!Arena::CheckFile(data, uint32_t(size), &d, &reason)) return reason;
    zt::IResourceAllocator* storage = ConsoleStorage();
    if (!storage) return "no console memory";
    mResource = storage->DoAllocate(d, "ArenaFileLoader");
    for (int k = 0; k < zt::kNumResourceBlocks; ++k)
        if (d.m_baseResourceDescriptors[k].m_size && !mResource.m_baseResources[k]) {
            mResource = zt::Resource();
            return "its blocks need more console memory than there is";
        }
    const uint32_t size0 = d.m_baseResourceDescriptors[0].m_size, size1 = d.m_baseResourceDescriptors[1].m_size;
    std::memcpy(mResource.m_baseResources[0], data, size0);
    if (size1) std::memcpy(mResource.m_baseResources[1], data + size0, size1);
    for (int k = 2; k < zt::kNumResourceBlocks; ++k)
        if (mResource.m_baseResources[k]) std::memset(mResource.m_baseResources[k], 0, d.m_baseResourceDescriptors[k].m_size);
    mArena = static_cast<Arena*>(mResource.m_baseResources[0]);
    mArena->m_arenaGroup = 0u;  // loaders clear the group before fix-up
    return nullptr;
}

const char* ArenaFileLoader::Check(bool typesMustBeRegistered) const {
    if (!mArena) return "nothing placed";
    return Arena::CheckImage(mArena, mResource, typesMustBeRegistered, ConsoleStorage());
}

const char* ArenaFileLoader::Fixup() {
    if (!mArena || mLoaded) return "nothing placed";
    if (const char* reason = Check(true)) return reason;
    int ok = 0;
    {
        ArenaIterator it(ConsoleStorage());
        Arena::FixupStart(mArena, &it, mResource, &ok);
        while (Arena::FixupNext(&it)) {
        }
    }
    if (!ok) return "an object's fix-up failed";
    mLoaded = true;
    return nullptr;
}

void ArenaFileLoader::Unload() {
    if (mLoaded) mArena->Release();
    if (mArena) ConsoleStorage()->DoFree(mResource);
    mArena = nullptr;
    mResource = zt::Resource();
    mLoaded = false;
}

}  // namespace corvalo::tools::arena
