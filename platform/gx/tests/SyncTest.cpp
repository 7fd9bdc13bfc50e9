// Draw-sync tokens, draw-done and FIFO breakpoints between a drawing thread, the processor and the
// interrupt thread.

#include <string>
#include <vector>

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

TEST_F(Sync, TheWriterWaitsForRoomWhenTheRingIsFull) {
    // Five bytes a token: about one and a half times round the ring.
    uint32_t tokens = gxtest::kFifoSize / 5 * 3 / 2;
    for (uint32_t i = 0; i < tokens; ++i) GXSetDrawSync(uint16_t(i & 0x7FFF));
    GXDrawDone();
    EXPECT_EQ(GXReadDrawSync(), uint16_t((tokens - 1) & 0x7FFF));
    EXPECT_EQ(Events().size(), tokens + 1);
}

}  // namespace
