// Draw-sync tokens, draw-done and FIFO breakpoints between a drawing thread, the processor and the
// interrupt thread.

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/gx/GXCommandWriter.h"
#include "platform/gx/GpCore.h"
#include "platform/gx/tests/GxFixture.h"

namespace {

using gxtest::GxTest;

// Written by the interrupt handlers (interrupt lock held) and read with interrupts disabled.
std::vector<std::string> gEvents;
bool gReleaseAtBreak = true;

void OnToken(uint16_t token) { gEvents.push_back("token " + std::to_string(token)); }
void OnBreak() {
    gEvents.push_back("break at token " + std::to_string(GXReadDrawSync()));
    if (gReleaseAtBreak) GXDisableBreakPt();
}
void OnDrawDone() { gEvents.push_back("done"); }

std::vector<std::string> Events() {
    bool enabled = OSDisableInterrupts();
    std::vector<std::string> copy = gEvents;
    OSRestoreInterrupts(enabled);
    return copy;
}

class Sync : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        gEvents.clear();
        gReleaseAtBreak = true;
        GXSetDrawSyncCallback(OnToken);
        GXSetBreakPtCallback(OnBreak);
        GXSetDrawDoneCallback(OnDrawDone);
    }
    void TearDown() override {
        GXDisableBreakPt();
        GxTest::TearDown();
        GXSetDrawSyncCallback(nullptr);
        GXSetBreakPtCallback(nullptr);
        GXSetDrawDoneCallback(nullptr);
    }
};

// A frame as the render device submits it: a token, a breakpoint where the copy's commands begin,
// the copy's token, then a draw-done.
void* SubmitFrames(void*) {
    for (uint16_t frame = 1; frame <= 3; ++frame) {
        GXSetDrawSync(uint16_t(frame * 10));
        GXFlush();
        void* writePtr;
        GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
        GXEnableBreakPt(writePtr);
        GXSetDrawSync(uint16_t(frame * 10 + 1));
        GXFlush();
        // The processor may not run past the breakpoint until the handler releases it.
        bool enabled = OSDisableInterrupts();
        while (GXReadDrawSync() != frame * 10 + 1) {
            OSRestoreInterrupts(enabled);
            OSYieldThread();
            enabled = OSDisableInterrupts();
        }
        OSRestoreInterrupts(enabled);
    }
    GXDrawDone();
    return nullptr;
}

TEST_F(Sync, TokensBreakpointsAndDrawDoneArriveInStreamOrderFromAnotherThread) {
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, SubmitFrames, nullptr, nullptr, 64 * 1024, 16, 0));
    OSResumeThread(&thread);
    OSJoinThread(&thread, nullptr);
    const std::vector<std::string> expected = {
        "token 10", "break at token 10", "token 11", "token 20", "break at token 20", "token 21",
        "token 30", "break at token 30", "token 31", "done",
    };
    EXPECT_EQ(Events(), expected);
}

// The processor runs beside the CPU thread: a token it has just passed is seen by the CPU thread
// only from the main thread's next wait, so a poll finds it at the same point whether the host ran
// the processor first or not. Here the host has certainly run it first.
TEST_F(Sync, ATokenTheProcessorPassedIsSeenFromTheNextWaitNotAsTheHostRanIt) {
    constexpr uint16_t kToken = 0x1234;
    const uint16_t before = GXReadDrawSync();
    ASSERT_NE(before, kToken);
    GXSetDrawSync(kToken);
    GXFlush();
    while (platform::gx::detail::TokenWritten() != kToken) {
    }
    EXPECT_EQ(GXReadDrawSync(), before) << "the token was seen before any wait";
    OSYieldThread();
    EXPECT_EQ(GXReadDrawSync(), kToken);
}

TEST_F(Sync, AHeldBreakpointStopsTheProcessorUntilItIsDisarmed) {
    gReleaseAtBreak = false;
    GXSetDrawSync(1);
    GXFlush();
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
    GXEnableBreakPt(writePtr);
    GXSetDrawSync(2);
    GXSetDrawDone();
    // A second of console time passes; the processor stays at the breakpoint.
    OSSleepTicks(OSSecondsToTicks(1));
    EXPECT_EQ(GXReadDrawSync(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"token 1", "break at token 1"}));
    void* readPtr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, nullptr);
    EXPECT_EQ(readPtr, writePtr);
    GXDisableBreakPt();
    GXWaitDrawDone();
    EXPECT_EQ(GXReadDrawSync(), 2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"token 1", "break at token 1", "token 2", "done"}));
}

TEST_F(Sync, MovingTheBreakpointLetsTheProcessorRunToTheNewOne) {
    gReleaseAtBreak = false;
    GXSetDrawSync(1);
    GXFlush();
    void* first;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &first);
    GXEnableBreakPt(first);
    GXSetDrawSync(2);
    GXFlush();
    void* second;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &second);
    GXSetDrawSync(3);
    GXFlush();
    OSSleepTicks(OSMillisecondsToTicks(10));
    EXPECT_EQ(GXReadDrawSync(), 1);
    GXEnableBreakPt(second);
    OSSleepTicks(OSMillisecondsToTicks(10));
    EXPECT_EQ(GXReadDrawSync(), 2);
    GXDisableBreakPt();
    GXDrawDone();
    EXPECT_EQ(GXReadDrawSync(), 3);
    EXPECT_EQ(Events(), (std::vector<std::string>{"token 1", "break at token 1", "token 2", "break at token 2", "token 3", "done"}));
}

// A back end that holds the processor in every draw until the test lets it go (or, should the
// step wait for it after all, until 20 s have passed, so that the test fails rather than hangs).
class HeldDraws final : public platform::gx::IGpBackend {
public:
    void OnCp(uint8_t, uint32_t, const platform::gx::GpState&) override {}
    void OnXf(uint16_t, std::span<const uint32_t>, const platform::gx::GpState&) override {}
    void OnBp(uint8_t, uint32_t, const platform::gx::GpState&) override {}
    void OnCallList(uint32_t) override {}
    void OnInvalidateVtxCache() override {}
    void OnError(const char*, uint32_t) override {}
    void OnDraw(uint8_t, uint8_t, uint16_t, std::span<const uint8_t>, const platform::gx::GpState&) override {
        inDraw.store(true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        inDraw.store(false);
    }
    std::atomic<bool> inDraw{false}, release{false};
};

void Triangle() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, 0);
    GXPosition3f32(1, 0, 0);
    GXPosition3f32(0, 1, 0);
    GXEnd();
}

// The processor draws on beside the clock's steps past the last command whose end the CPU can
// see, and the steps wait for it up to such a command: a token, a breakpoint, a draw-done marker.
// So with a draw that holds the processor, a wait of the CPU thread's passes while the draw goes
// on, unless one of them follows the draw, when the wait ends with its callback delivered
// however long the host held the processor (here it lets go 50 ms after the wait began).
TEST_F(Sync, TheClockDoesNotWaitForDrawsPastTheLastTokenBreakpointOrDrawDone) {
    enum class After { kNothing, kToken, kTokenThatFillsTheGatherBuffer, kBreakpoint, kDrawDone };
    const struct {
        const char* name;
        After after;
        std::vector<std::string> events;  // delivered by the end of the wait
    } cases[] = {
        {"nothing", After::kNothing, {}},
        {"a token", After::kToken, {"token 7"}},
        {"a token whose write flushes the gather buffer", After::kTokenThatFillsTheGatherBuffer, {"token 7"}},
        {"a breakpoint", After::kBreakpoint, {"break at token 0"}},
        {"a draw-done marker", After::kDrawDone, {"done"}},
    };
    HeldDraws held;
    gReleaseAtBreak = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GXSetDrawSync(0);
        GXDrawDone();
        gEvents.clear();
        held.release.store(false);
        platform::gx::SetBackend(&held);
        Triangle();
        GXFlush();
        while (!held.inDraw.load()) std::this_thread::yield();
        void* writePtr = nullptr;
        switch (c.after) {
        case After::kNothing: break;
        case After::kToken: GXSetDrawSync(7); break;
        case After::kTokenThatFillsTheGatherBuffer:
            // Nops up to five bytes short of the 4 KiB the FIFO flushes at (everything before was
            // flushed), so the token's last byte flushes it before the token is noted.
            for (int i = 0; i < 4096 - 5; ++i) platform::gx::calls::U8(platform::gx::op::kNop);
            GXSetDrawSync(7);
            break;
        case After::kBreakpoint:
            GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
            GXEnableBreakPt(writePtr);
            GXSetDrawSync(8);  // past the breakpoint: never reached while the test looks
            break;
        case After::kDrawDone: GXSetDrawDone(); break;
        }
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (c.after != After::kNothing) held.release.store(true);
        });
        const OSTime before = OSGetTime();
        OSSleepTicks(OSMillisecondsToTicks(1));
        const bool stillDrawing = held.inDraw.load();
        EXPECT_EQ(OSGetTime() - before, OSMillisecondsToTicks(1));
        EXPECT_EQ(Events(), c.events);
        if (c.after == After::kNothing) {
            EXPECT_TRUE(stillDrawing) << "the wait waited for a draw nothing can see the end of";
        } else {
            EXPECT_FALSE(stillDrawing) << "the wait ended before the processor got to what the CPU can see";
        }
        letGo.join();
        held.release.store(true);
        GXDisableBreakPt();
        GXDrawDone();
        platform::gx::SetBackend(&recorder);
    }
}

// Drawing turns on where the processor stands once every thread waits, however far it had got
// beside the steps: a draw behind a held breakpoint is drawn, one before it is not.
TEST_F(Sync, DrawingTurnsOnAtTheCommandsBehindAHeldBreakpoint) {
    gReleaseAtBreak = false;
    auto draws = [&] {
        int n = 0;
        for (const std::string& line : Log()) n += line.rfind("DRAW ", 0) == 0;
        return n;
    };
    platform::gx::SetDrawing(false);
    Triangle();
    GXFlush();
    void* writePtr = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
    GXEnableBreakPt(writePtr);
    Triangle();
    GXFlush();
    OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(Events(), (std::vector<std::string>{"break at token 0"}));
    platform::gx::SetDrawing(true);
    GXDisableBreakPt();
    EXPECT_EQ(draws(), 1) << "the draw behind the breakpoint, not the one before";
    Triangle();
    EXPECT_EQ(draws(), 1);
}

TEST_F(Sync, TheWriterWaitsForRoomWhenTheRingIsFull) {
    // Five bytes a token: about one and a half times round the ring.
    uint32_t tokens = gxtest::kFifoSize / 5 * 3 / 2;
    for (uint32_t i = 0; i < tokens; ++i) GXSetDrawSync(uint16_t(i & 0x7FFF));
    GXDrawDone();
    EXPECT_EQ(GXReadDrawSync(), uint16_t((tokens - 1) & 0x7FFF));
    EXPECT_EQ(Events().size(), tokens + 1);
}

}  // namespace
