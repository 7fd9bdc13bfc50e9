#include "platform/vi/VI.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/gx/GX.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/vi/FrameWriters.h"
#include "platform/vi/VIHost.h"

namespace {

constexpr uint32_t kRecentRetraces = 8;

// Everything here is guarded by the interrupt lock: the retrace runs as an interrupt.
struct Video {
    GXRenderModeObj mode{};
    bool configured = false;
    uint32_t tvFormat = VI_NTSC;
    bool dtv = false;
    // What the set calls asked for, what VIFlush committed, and what is on screen.
    void* nextFrame = nullptr;
    bool nextFrameSet = false;
    bool black = true;
    VIGamma gamma = VI_GM_1_0;
    void* committedFrame = nullptr;
    bool committedFrameSet = false;
    bool committedBlack = true;
    VIGamma committedGamma = VI_GM_1_0;
    bool flushed = false;
    void* currentFrame = nullptr;
    bool shownBlack = true;
    VIGamma shownGamma = VI_GM_1_0;
    uint32_t retraceCount = 0;
    uint32_t field = 1;
    VIRetraceCallback pre = nullptr;
    VIRetraceCallback post = nullptr;
    OSThreadQueue retraceQueue;
    OSAlarm alarm;
    OSTime period = 0;
    bool started = false;
    OSTime origin = 0;  // retraces count from here: the first one is due a period later
    // Where the alarm was last armed and the count then: a retrace counts every period since, so
    // one the host delivered late (the real clock skips the periods it missed) still counts them.
    OSTime armedAt = 0;
    uint32_t armedCount = 0;
    // When the latest retraces were due, by count (count % kRecentRetraces).
    std::array<OSTime, kRecentRetraces> due{};
    std::string dumpFolder;
    bool dumpHeld = false;  // frames counted, not written
    uint32_t dumped = 0;
    platform::vi::FrameSink sink = nullptr;
    void* sinkContext = nullptr;
    // The game's note on the next frame, the committed one's and the shown one's.
    std::string nextNote, committedNote, shownNote;
};

std::atomic<uint32_t> gHostRetraceCount{0};  // the count, for host threads

// The retrace queue and alarm are set up with the state itself, never again: VIConfigure may come
// before the first VIInit (the render device configures the mode itself), and setting up an alarm
// that is already armed would drop it, and every alarm after it, from the kernel's list.
Video& V() {
    static Video v;
    static const bool ready = [] {
        OSInitThreadQueue(&v.retraceQueue);
        OSCreateAlarm(&v.alarm);
        return true;
    }();
    (void)ready;
    return v;
}

class InterruptsOff {
public:
    InterruptsOff() : mEnabled(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(mEnabled); }

private:
    bool mEnabled;
};

// 60.75 MHz time base over the field rate: 60 Hz, or 50 Hz for PAL proper.
OSTime PeriodOf(const Video& v) {
    uint32_t standard = v.configured ? v.mode.viTVmode >> 2 : v.tvFormat;
    return standard == VI_PAL ? kOSTimerClock / 50 : kOSTimerClock / 60;
}

bool Progressive(const Video& v) { return v.configured && (v.mode.viTVmode & 3) != VI_INTERLACE; }

// The retrace only copies the frame; a writer thread encodes it.
void DumpFrame(Video& v) {
    if (v.dumpFolder.empty() || !v.configured) return;
    if (v.dumpHeld) {
        ++v.dumped;
        return;
    }
    uint32_t width = v.mode.fbWidth, height = v.mode.xfbHeight, stride = ((width + 15) & ~15u) * 2;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", v.dumped++);
    const uint8_t* frame = v.shownBlack || !v.currentFrame ? nullptr : static_cast<const uint8_t*>(v.currentFrame);
    platform::vi::detail::QueueFrame(v.dumpFolder + "/" + name, frame, width, height, stride, v.shownGamma, v.retraceCount,
                                     v.shownNote);
}

// Hands the frame just shown to the host's sink (a window), as the dump sees it.
void SinkFrame(Video& v) {
    if (!v.sink || !v.configured) return;
    uint32_t width = v.mode.fbWidth, height = v.mode.xfbHeight, stride = ((width + 15) & ~15u) * 2;
    const uint8_t* frame = v.shownBlack || !v.currentFrame ? nullptr : static_cast<const uint8_t*>(v.currentFrame);
    v.sink(frame, width, height, stride, v.shownGamma, v.retraceCount, v.sinkContext);
}

void Retrace(OSAlarm*, OSContext*) {
    Video& v = V();
    OSTime due = 0;
    if (!platform::os::AnsweredEventTime(&due)) due = OSGetTime();
    // A real clock that ran late delivers one retrace for all the periods gone by (the kernel
    // skips the ones it missed); the count takes every one of them, as the console's does.
    OSTime by = due;
    if (platform::os::GetClockMode() == platform::os::ClockMode::Real) by = std::max(by, OSGetTime());
    const uint32_t before = v.retraceCount;
    uint32_t count = before + 1;
    if (v.period > 0 && by > v.armedAt) {
        const uint64_t periods = uint64_t(by - v.armedAt) / uint64_t(v.period);
        if (periods > uint64_t(count - v.armedCount)) count = v.armedCount + uint32_t(periods);
    }
    v.retraceCount = count;
    gHostRetraceCount.store(count, std::memory_order_relaxed);
    v.due[count % kRecentRetraces] = due;
    if (count > before + 1) {
        // The periods counted at once were due a period apart, on the alarm's grid.
        for (uint32_t c = count; c > before && count - c < kRecentRetraces; --c)
            v.due[c % kRecentRetraces] = v.armedAt + OSTime(c - v.armedCount) * v.period;
    }
    if (v.pre) v.pre(v.retraceCount);
    bool newFrame = false;
    if (v.flushed) {
        v.flushed = false;
        if (v.committedFrameSet) {
            v.currentFrame = v.committedFrame;
            v.shownNote.swap(v.committedNote);
            v.committedFrameSet = false;
            newFrame = true;
        }
        newFrame |= v.shownBlack != v.committedBlack;
        v.shownBlack = v.committedBlack;
        v.shownGamma = v.committedGamma;
    }
    v.field = Progressive(v) ? 1 : v.field ^ 1;
    if (newFrame) {
        DumpFrame(v);
        SinkFrame(v);
    }
    if (v.post) v.post(v.retraceCount);
    OSWakeupThread(&v.retraceQueue);
}

void ArmRetrace(Video& v) {
    OSTime period = PeriodOf(v);
    if (period == v.period) return;
    v.period = period;
    OSCancelAlarm(&v.alarm);
    const OSTime now = OSGetTime();
    if (!v.started) {
        v.started = true;
        v.origin = now;
    }
    v.armedAt = now;
    v.armedCount = v.retraceCount;
    OSSetPeriodicAlarm(&v.alarm, now + period, period, Retrace);
}

// The retraces due by `time`: those delivered (the ones due after it among the latest few not
// counted), and those due since the latest one but not delivered yet (a late alarm delivers them
// as one). A time older than the latest few gives the count as it stands.
uint32_t RetracesDueBy(const Video& v, OSTime time, OSTime* latestDue) {
    uint32_t count = v.retraceCount;
    if (count == 0) {
        if (!v.started || v.period <= 0 || time < v.armedAt + v.period) return 0;
        const uint32_t periods = uint32_t(uint64_t(time - v.armedAt) / uint64_t(v.period));
        *latestDue = v.armedAt + OSTime(periods) * v.period;
        return periods;
    }
    OSTime last = v.due[count % kRecentRetraces];
    if (time >= last) {
        const uint32_t pending = v.period > 0 ? uint32_t(uint64_t(time - last) / uint64_t(v.period)) : 0;
        *latestDue = last + OSTime(pending) * v.period;
        return count + pending;
    }
    for (uint32_t back = 1; back < kRecentRetraces && back < count; ++back) {
        const OSTime due = v.due[(count - back) % kRecentRetraces];
        if (due <= time) {
            *latestDue = due;
            return count - back;
        }
    }
    if (count < kRecentRetraces) return 0;  // every retrace so far came after it
    *latestDue = last;
    return count;
}

}  // namespace

void VIInit() {
    Video& v = V();
    InterruptsOff off;
    v.black = v.committedBlack = v.shownBlack = true;
    ArmRetrace(v);
}

void VIConfigure(const GXRenderModeObj* mode) {
    Video& v = V();
    InterruptsOff off;
    v.mode = *mode;
    v.configured = true;
    v.field = 1;
    ArmRetrace(v);
}

void VISetNextFrameBuffer(void* frameBuffer) {
    InterruptsOff off;
    V().nextFrame = frameBuffer;
    V().nextFrameSet = true;
}

void* VIGetNextFrameBuffer() {
    InterruptsOff off;
    return V().nextFrame;
}

void* VIGetCurrentFrameBuffer() {
    InterruptsOff off;
    return V().currentFrame;
}

void VIFlush() {
    Video& v = V();
    InterruptsOff off;
    if (v.nextFrameSet) {
        v.committedFrame = v.nextFrame;
        v.committedNote = v.nextNote;
        v.committedFrameSet = true;
        v.nextFrameSet = false;
    }
    v.committedBlack = v.black;
    v.committedGamma = v.gamma;
    v.flushed = true;
}

void VIWaitForRetrace() {
    Video& v = V();
    InterruptsOff off;
    uint32_t count = v.retraceCount;
    while (v.retraceCount == count) OSSleepThread(&v.retraceQueue);
}

void VISetBlack(bool black) {
    InterruptsOff off;
    V().black = black;
}

void VISetGamma(VIGamma gamma) {
    InterruptsOff off;
    V().gamma = gamma;
}

// A thread answering an event counts the retraces due by then, so a host late to run it does not
// see a retrace that came after the event.
uint32_t VIGetRetraceCount() {
    OSTime event = 0;
    const bool answering = platform::os::AnsweredEventTime(&event);
    InterruptsOff off;
    if (!answering) return V().retraceCount;
    OSTime latest = 0;
    return RetracesDueBy(V(), event, &latest);
}

uint32_t VIGetNextField() {
    InterruptsOff off;
    return V().field;
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
    InterruptsOff off;
    VIRetraceCallback old = V().pre;
    V().pre = cb;
    return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
    InterruptsOff off;
    VIRetraceCallback old = V().post;
    V().post = cb;
    return old;
}

uint32_t VIGetTvFormat() {
    InterruptsOff off;
    return V().tvFormat;
}

uint32_t VIGetDTVStatus() {
    InterruptsOff off;
    return V().dtv ? 1 : 0;
}

namespace platform::vi {

void SetTvFormat(uint32_t format) {
    InterruptsOff off;
    V().tvFormat = format;
}

void SetDTVStatus(bool attached) {
    InterruptsOff off;
    V().dtv = attached;
}

bool SetFrameDumpFolder(const std::string& folder) {
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return false;
    FinishFrameDump();
    InterruptsOff off;
    V().dumpFolder = folder;
    V().dumped = 0;
    return true;
}

void HoldFrameDump(bool held) {
    InterruptsOff off;
    V().dumpHeld = held;
}

uint32_t HostRetraceCount() { return gHostRetraceCount.load(std::memory_order_relaxed); }

void SetFrameSink(FrameSink sink, void* context) {
    InterruptsOff off;
    V().sink = sink;
    V().sinkContext = context;
}

void SetFrameNote(const std::string& note) {
    InterruptsOff off;
    V().nextNote = note;
}

uint32_t DumpedFrameCount() {
    InterruptsOff off;
    return V().dumped;
}

int64_t RetracePeriod() {
    InterruptsOff off;
    return PeriodOf(V());
}

bool RetraceOrigin(OSTime* origin) {
    InterruptsOff off;
    if (!V().started) return false;
    *origin = V().origin;
    return true;
}

bool LatestRetraceDueBy(OSTime time, OSTime* due) {
    InterruptsOff off;
    OSTime latest = 0;
    if (RetracesDueBy(V(), time, &latest) == 0) return false;
    *due = latest;
    return true;
}

}  // namespace platform::vi
