#pragma once
// Fixtures of the broker and module-bank tests: a heap in console memory (interface files, banks,
// instances and broker records link through console addresses), interface files and banks from
// our writers, and an engine whose passes the test runs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/GeneralAllocator.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dulk/System.h"
#include "platform/os/OSMemory.h"
#include "rod9/Mivo.h"
#include "tools/audio/MivoAssembler.h"
#include "zt/audio/core/System.h"
#include "ztcore/HostFunctionRegistry.h"

namespace mivotest {

// A heap over 8 MiB of MEM2 taken once per test binary; counts live blocks.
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
    // A copy of `bytes` in console memory (freed with Free).
    uint8_t* Copy(const std::vector<uint8_t>& bytes) {
        auto* p = static_cast<uint8_t*>(Alloc(bytes.size(), "copy", 0, 32, 0));
        if (p) std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    int live = 0;
    bool refuse = false;

private:
    ConsoleHeap() {
        constexpr uint32_t kBytes = 8u << 20;
        mHeap.Init(OSAllocFromMEM2ArenaLo(kBytes, 32), kBytes);
    }
    Qe::Allocator::GeneralAllocator mHeap;
};

inline std::vector<uint8_t> Csi(const std::string& text) {
    corvalo::tools::audio::Assembled a = corvalo::tools::audio::BuildCsi(text);
    EXPECT_EQ(a.error, "");
    return a.image;
}

inline std::vector<uint8_t> Bank(const std::string& text) {
    corvalo::tools::audio::Assembled a =
        corvalo::tools::audio::BuildMivoBank(text, [](const std::string& name, std::vector<uint8_t>* out) {
            return corvalo::tools::audio::LoadBankSample("", name, out);
        });
    EXPECT_EQ(a.error, "");
    return a.image;
}

// Registers a client function with the host function registry under a fresh test id.
inline uint32_t NextTestFunctionId() {
    static uint32_t sNext = 0x54455300;  // "TES\0"
    return ++sNext;
}
template <class Fn> uint32_t RegisterClient(Fn fn, const char* name) {
    const uint32_t id = NextTestFunctionId();
    zt::core::HostFunctionRegistry::Register(id, reinterpret_cast<const void*>(fn), name);
    return id;
}

}  // namespace mivotest
