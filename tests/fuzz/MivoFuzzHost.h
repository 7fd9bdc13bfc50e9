#pragma once
// What the sound-interface and module-bank fuzz targets share: a heap in console memory that
// counts its live blocks (the broker and the banks link through console addresses), and the
// broker started on it afresh.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "TwMalloc/GeneralAllocator.h"
#include "dulk/System.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/FuzzSupport.h"

namespace corvalo::fuzz {

class MivoHeap final : public Qe::Allocator::ICoreAllocator {
public:
    static MivoHeap& Get() {
        static MivoHeap sHeap;
        return sHeap;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int) override {
        void* p = mHeap.MallocAligned(size ? size : 1, align < 8 ? 8 : align);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t) override {
        if (!block) return;
        --live;
        mHeap.Free(block);
    }
    uint8_t* Copy(const uint8_t* data, size_t size) {
        auto* p = static_cast<uint8_t*>(Alloc(size, "input", 0, 32, 0));
        if (p && size) std::memcpy(p, data, size);
        return p;
    }
    int live = 0;

private:
    static constexpr uint32_t kBytes = 8u << 20;
    MivoHeap() { mHeap.Init(OSAllocFromMEM2ArenaLo(kBytes, 32), kBytes); }
    Qe::Allocator::GeneralAllocator mHeap;
};

// What the target found broken, then the stop the fuzzer reports.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// The broker, emptied and started over on the heap.
inline void FreshBroker() {
    Dulk::System::Restore();
    Dulk::System::SetAllocator(&MivoHeap::Get());
    Dulk::System::Init();
}

}  // namespace corvalo::fuzz
