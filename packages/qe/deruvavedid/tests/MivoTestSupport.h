#pragma once
// Fixtures of the broker and module-bank tests: a heap in console memory (interface files, banks,
// instances and broker records link through console addresses), interface files and banks from
// our writers, and an engine whose passes the test runs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dulk/System.h"
#include "rod9/Mivo.h"
#include "tests/support/ConsoleHeap.h"
#include "tools/audio/MivoAssembler.h"
#include "zt/audio/core/System.h"
#include "ztcore/HostFunctionRegistry.h"

namespace mivotest {

using corvalo::test::ConsoleHeap;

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
