#pragma once
// A heap over 8 MiB of MEM2 taken once per binary, for code whose records link through console
// addresses (the sound interface broker, module banks and their instances). It counts its live
// blocks and can be told to refuse.
#include <cstdint>
#include <cstring>
#include <vector>

#include "TwMalloc/GeneralAllocator.h"
#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSMemory.h"

namespace corvalo::test {

class ConsoleHeap final : public Qe::Allocator::ICoreAllocator {
public:
    static ConsoleHeap& Get() {
        static ConsoleHeap sHeap;
        return sHeap;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int) override {
        if (refuse) return nullptr;
        void* p = mHeap.MallocAligned(size ? size : 1, align < 8 ? 8 : align);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t) override {
        if (!block) return;
        --live;
        mHeap.Free(block);
    }
    // A copy of the bytes in console memory (freed with Free), or null.
    uint8_t* Copy(const uint8_t* data, size_t size) {
        auto* p = static_cast<uint8_t*>(Alloc(size, "copy", 0, 32, 0));
        if (p && size) std::memcpy(p, data, size);
        return p;
    }
    uint8_t* Copy(const std::vector<uint8_t>& bytes) { return Copy(bytes.data(), bytes.size()); }
    int live = 0;
    bool refuse = false;

private:
    ConsoleHeap() {
        constexpr uint32_t kBytes = 8u << 20;
        mHeap.Init(OSAllocFromMEM2ArenaLo(kBytes, 32), kBytes);
    }
    Qe::Allocator::GeneralAllocator mHeap;
};

}  // namespace corvalo::test
