// The frame pacing a render device builds on these layers: frames copied to alternating external
// frame buffers behind FIFO breakpoints, released from breakpoint and retrace interrupts, shown once
// their draw-sync token is back. It shows that breakpoints hold, tokens arrive and retraces flip in
// the order such a device relies on.

#include <filesystem>

#include "platform/gx/GpEfb.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/GxFixture.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "tests/support/TestPlatform.h"

namespace {

constexpr uint32_t kLatency = 3;
constexpr uint16_t kTokenLimit = 0xE000;

// Everything below is guarded by the interrupt lock.
struct Pacer {
    struct Frame {
        void* xfb;
        void* writePtr;
    };
    Frame ring[kLatency]{};
    uint16_t swap[kLatency]{};
    uint32_t frameNew = 0, frameCurrent = 0, tokenNew = 0, tokenCurrent = 0;
    bool breakArmed = false, readyOnToken = false, frameWait = false, frameGo = false, firstFrame = true;
    uint16_t nextToken = 1;
    void* xfb[2]{};
    void* copyXfb = nullptr;
    void* shownXfb = nullptr;
    OSThreadQueue waiting;
    std::vector<uint8_t> shownLuma;  // first pixel's Y of each frame at the moment it is flipped to
    uint32_t heldBreaks = 0;
};

Pacer gPacer;

bool TokenDone(uint16_t t) {
    uint16_t seen = GXReadDrawSync(), next = gPacer.nextToken;
    if (seen >= kTokenLimit) return false;
    if (next >= seen) return t <= seen || t > next;
    return next < t && t <= seen;
}

void BreakNext() {
    Pacer& p = gPacer;
    uint32_t next = (p.frameCurrent + 1) % kLatency;
    if (next == p.frameNew) {
        GXDisableBreakPt();
        p.breakArmed = false;
    } else {
        GXEnableBreakPt(p.ring[next].writePtr);
    }
    p.frameCurrent = next;
    OSWakeupThread(&p.waiting);
    p.readyOnToken = true;
}

void OnBreak() {
    Pacer& p = gPacer;
    if (p.ring[p.frameCurrent].xfb == p.shownXfb) {
        p.frameWait = true;
        ++p.heldBreaks;
    } else {
        BreakNext();
    }
}

void PreRetrace(uint32_t) {
    Pacer& p = gPacer;
    if (!p.readyOnToken || !TokenDone(p.swap[p.tokenCurrent])) return;
    p.shownXfb = p.shownXfb == p.xfb[0] ? p.xfb[1] : p.xfb[0];
    p.shownLuma.push_back(*static_cast<uint8_t*>(p.shownXfb));
    VISetNextFrameBuffer(p.shownXfb);
    if (p.firstFrame) VISetBlack(false), p.firstFrame = false;
    VIFlush();
    p.frameGo = true;
    p.tokenCurrent = (p.tokenCurrent + 1) % kLatency;
    p.readyOnToken = false;
}

void PostRetrace(uint32_t) {
    Pacer& p = gPacer;
    if (p.frameWait && p.frameGo) {
        BreakNext();
        p.frameWait = false;
    }
    p.frameGo = false;
}

void ShowFrame() {
    Pacer& p = gPacer;
    bool enabled = OSDisableInterrupts();
    uint32_t inFlight = (p.frameNew + kLatency - p.frameCurrent) % kLatency;
    if (inFlight == kLatency - 1) OSSleepThread(&p.waiting);
    OSRestoreInterrupts(enabled);
    GXFlush();
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
    enabled = OSDisableInterrupts();
    p.ring[p.frameNew] = {p.copyXfb, writePtr};
    p.swap[p.tokenNew] = p.nextToken;
    p.frameNew = (p.frameNew + 1) % kLatency;
    p.tokenNew = (p.tokenNew + 1) % kLatency;
    if (!p.breakArmed) {
        p.breakArmed = true;
        GXEnableBreakPt(writePtr);
    }
    void* target = p.copyXfb;
    uint16_t token = p.nextToken;
    p.nextToken = uint16_t((p.nextToken + 1) % kTokenLimit);
    p.copyXfb = p.copyXfb == p.xfb[0] ? p.xfb[1] : p.xfb[0];
    OSRestoreInterrupts(enabled);
    GXCopyDisp(target, GX_TRUE);
    GXSetDrawSync(token);
    GXFlush();
}

class FramePacing : public gxtest::GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        static void* a = gxtest::ConsoleAlloc(640 * 480 * 2);
        static void* b = gxtest::ConsoleAlloc(640 * 480 * 2);
        gPacer = Pacer{};
        gPacer.xfb[0] = a;
        gPacer.xfb[1] = b;
        gPacer.shownXfb = a;  // the first copy goes to the other one
        gPacer.copyXfb = b;
        OSInitThreadQueue(&gPacer.waiting);
        VIInit();
        VIConfigure(&GXNtsc480IntDf);
        GXSetDispCopySrc(0, 0, 640, 480);
        GXSetDispCopyDst(640, 480);
        GXSetDispCopyYScale(1.0f);
        GXSetBreakPtCallback(OnBreak);
        VISetPreRetraceCallback(PreRetrace);
        VISetPostRetraceCallback(PostRetrace);
        folder = corvalo::test::DiscPath() / "paced";
        std::filesystem::create_directories(folder);
        platform::vi::SetFrameDumpFolder(folder.string());
    }
    void TearDown() override {
        VISetPreRetraceCallback(nullptr);
        VISetPostRetraceCallback(nullptr);
        GXSetBreakPtCallback(nullptr);
        platform::vi::SetFrameDumpFolder("");
        GXDisableBreakPt();
        GxTest::TearDown();
    }
    std::filesystem::path folder;
};

uint8_t LumaOf(uint8_t gray) {
    uint8_t out[4];
    uint32_t p = platform::gx::PackRgba(gray, gray, gray, 255);
    platform::gx::RgbPairToYCbCr(p, p, out);
    return out[0];
}

TEST_F(FramePacing, FramesAreShownInOrderFromAlternatingBuffersOnceTheirTokensReturn) {
    constexpr int kFrames = 8;
    // Frame k clears the embedded buffer to grey 20k after its copy, so frame k shows grey 20(k-1).
    for (int k = 1; k <= kFrames; ++k) {
        GXSetCopyClear(GXColor{uint8_t(20 * k), uint8_t(20 * k), uint8_t(20 * k), 255}, 0xFFFFFF);
        ShowFrame();
    }
    for (int i = 0; i < 4 * kFrames; ++i) {
        bool enabled = OSDisableInterrupts();
        size_t shown = gPacer.shownLuma.size();
        OSRestoreInterrupts(enabled);
        if (shown == kFrames) break;
        VIWaitForRetrace();
    }
    bool enabled = OSDisableInterrupts();
    std::vector<uint8_t> luma = gPacer.shownLuma;
    uint32_t held = gPacer.heldBreaks;
    OSRestoreInterrupts(enabled);
    std::vector<uint8_t> expected;
    for (int k = 1; k <= kFrames; ++k) expected.push_back(LumaOf(uint8_t(20 * (k - 1))));
    EXPECT_EQ(luma, expected);
    EXPECT_GT(held, 0u) << "with eight frames queued, some copy must have waited for its buffer to leave the screen";
    VIWaitForRetrace();
    EXPECT_EQ(platform::vi::DumpedFrameCount(), uint32_t(kFrames));
}

void ReleaseAtRetrace(uint32_t) { GXDisableBreakPt(); }

TEST_F(FramePacing, PollingATokenHeldUntilARetraceEnds) {
    VISetPreRetraceCallback(nullptr);
    VISetPostRetraceCallback(ReleaseAtRetrace);
    GXSetBreakPtCallback(nullptr);
    GXSetDrawSync(1);
    GXFlush();
    void* writePtr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &writePtr);
    GXEnableBreakPt(writePtr);
    GXSetDrawSync(2);
    GXFlush();
    // A spin without any platform wait, as a fence wait does; each read moves the clock on.
    uint32_t reads = 0;
    while (GXReadDrawSync() != 2 && reads < 10'000'000) ++reads;
    EXPECT_EQ(GXReadDrawSync(), 2);
}

}  // namespace
