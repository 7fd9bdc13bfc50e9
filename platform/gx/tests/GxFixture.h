#pragma once
// A FIFO in console memory, GX brought up on it and the recording back end attached.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace gxtest {

inline constexpr uint32_t kFifoSize = 64 * 1024;

// Console memory that lives as long as the test binary (the arena is never given back).
inline void* ConsoleAlloc(uint32_t size) {
    void* p = OSAllocFromMEM1ArenaLo(size, 32);
    EXPECT_NE(p, nullptr);
    return p;
}

class GxTest : public testing::Test {
protected:
    void SetUp() override {
        static void* fifo = ConsoleAlloc(kFifoSize);
        platform::gx::SetBackend(&recorder);
        GXInit(fifo, kFifoSize);
        recorder.Clear();
    }
    void TearDown() override {
        GXDrawDone();
        platform::gx::SetBackend(nullptr);
    }
    // Everything the processor has decoded since the last call, once it has caught up.
    std::vector<std::string> Log() {
        GXDrawDone();
        std::vector<std::string> lines = recorder.Take();
        // The marker that GXDrawDone itself sent.
        if (!lines.empty() && lines.back() == "BP DRAWDONE value=2") lines.pop_back();
        return lines;
    }

    platform::gx::GpRecorder recorder;
};

inline std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace gxtest
