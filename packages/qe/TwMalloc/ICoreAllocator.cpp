#include "TwMalloc/ICoreAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Qe::Allocator {

namespace {

// Stands in until the category allocator exists: host-heap blocks with a small header that
// remembers where the underlying allocation starts.
class HostHeapAllocator final : public ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }

    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int alignOffset) override {
        if (align < 16) align = 16;
        if (align & (align - 1)) return nullptr;
        size_t total = size + align + alignOffset + sizeof(void*);
        if (total < size) return nullptr;
        auto* raw = static_cast<uint8_t*>(std::malloc(total));
        if (!raw) return nullptr;
        uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignOffset;
        uintptr_t aligned = (start + align - 1) & ~uintptr_t(align - 1);
        auto* block = reinterpret_cast<uint8_t*>(aligned - alignOffset);
        std::memcpy(block - sizeof(void*), &raw, sizeof raw);
        return block;
    }

    void Free(void* block, size_t) override {
        if (!block) return;
        void* raw;
        std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof raw);
        std::free(raw);
    }
};

HostHeapAllocator gStandIn;
std::atomic<ICoreAllocator*> gDefault{nullptr};

}  // namespace

ICoreAllocator* ICoreAllocator::GetDefaultAllocator() {
    ICoreAllocator* a = gDefault.load();
    return a ? a : &gStandIn;
}

void ICoreAllocator::SetDefaultAllocator(ICoreAllocator* allocator) { gDefault.store(allocator); }

}  // namespace Qe::Allocator
