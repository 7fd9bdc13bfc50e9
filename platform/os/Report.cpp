#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/Host.h"
#include "platform/os/Kernel.h"
#include "platform/os/OSReport.h"

using namespace platform::os::detail;

namespace {

std::mutex gReportLock;
platform::os::ReportSink gSink = nullptr;  // gReportLock
void* gSinkContext = nullptr;              // gReportLock

std::string Format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, args);
    big.resize(size_t(n));
    return big;
}

void WriteLocked(const std::string& text) {
    if (gSink) {
        gSink(text, gSinkContext);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

void Write(const std::string& text) {
    std::lock_guard<std::mutex> lk(gReportLock);
    WriteLocked(text);
}

// Under the virtual clock a report made on a platform thread other than the main thread waits
// here until a wait of the main thread reaches a point every host reaches alike (every other
// platform thread waiting, the wait delivers an interrupt, moves the clock or ends the main
// thread's own yield; see Kernel::syncPoints): the host runs such a thread beside the main
// thread, so the moment it reports says nothing of console time, and written at once its line
// would fall among the main thread's wherever the host ran it. Held
// lines go out at that point, before anything the main thread writes after it, in the order
// of the point they were made before, then of their threads (the order the threads became known
// to the platform), then as each thread made them; so the log is the same on any host.
struct HeldReport {
    uint64_t stamp;   // written once the main thread's waits pass that report point
    uint64_t thread;  // its thread's serial
    uint64_t order;   // across every held report, the order they were made in
    std::string text;
};

bool Earlier(const HeldReport& a, const HeldReport& b) {
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    if (a.thread != b.thread) return a.thread < b.thread;
    return a.order < b.order;
}

struct HeldReports {
    std::mutex lock;  // taken before gReportLock, never while holding the kernel lock
    std::vector<HeldReport> lines;  // lock
    uint64_t made = 0;              // lock
    std::atomic<uint64_t> earliest{UINT64_MAX};  // the lowest stamp held; UINT64_MAX: none
};

HeldReports& Held() {
    // Never destroyed: a thread may still report while the process exits.
    static HeldReports* held = new HeldReports;
    return *held;
}

// Writes the held reports stamped up to `upTo`, in their order.
void WriteHeld(uint64_t upTo) {
    HeldReports& h = Held();
    if (h.earliest.load() > upTo) return;
    std::lock_guard<std::mutex> hl(h.lock);
    auto due = std::stable_partition(h.lines.begin(), h.lines.end(), [upTo](const HeldReport& r) { return r.stamp <= upTo; });
    std::sort(h.lines.begin(), due, Earlier);
    {
        std::lock_guard<std::mutex> lk(gReportLock);
        for (auto r = h.lines.begin(); r != due; ++r) WriteLocked(r->text);
    }
    h.lines.erase(h.lines.begin(), due);
    uint64_t earliest = UINT64_MAX;
    for (const HeldReport& r : h.lines) earliest = std::min(earliest, r.stamp);
    h.earliest.store(earliest);
}

void WriteAllHeld() { WriteHeld(UINT64_MAX); }

// Holds the report of a platform thread other than the main one under the virtual clock; false
// when it goes out at once.
bool Hold(const std::string& text) {
    HostThread* self = tCurrent;
    Kernel& k = K();
    if (!self || k.mode.load() != platform::os::ClockMode::Virtual) return false;
    uint64_t stamp = 0, thread = 0;
    {
        std::lock_guard<std::mutex> lk(k.lock);
        // A host thread the platform merely adopted is outside the clock's steps: holding its
        // lines would place them no better.
        if (!k.main || self == k.main || !self->counted || self->finished) return false;
        stamp = k.syncPoints + 1;
        thread = self->serial;
    }
    HeldReports& h = Held();
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(WriteAllHeld); });
    std::lock_guard<std::mutex> hl(h.lock);
    h.lines.push_back({stamp, thread, h.made++, text});
    if (stamp < h.earliest.load()) h.earliest.store(stamp);
    return true;
}

// What is handed over goes out before anything written after it.
void WriteDue() {
    if (Held().earliest.load() == UINT64_MAX) return;
    Kernel& k = K();
    uint64_t upTo = UINT64_MAX;
    if (k.mode.load() == platform::os::ClockMode::Virtual) {
        std::lock_guard<std::mutex> lk(k.lock);
        if (k.main) upTo = k.syncPoints;
    }
    WriteHeld(upTo);
}

void Emit(const std::string& text) {
    if (Hold(text)) return;
    WriteDue();
    Write(text);
}

}  // namespace

namespace platform::os {

void SetReportSink(ReportSink sink, void* ctx) {
    // What is still held belongs to the sink that was there when it was made.
    HeldReports& h = Held();
    std::lock_guard<std::mutex> hl(h.lock);
    std::lock_guard<std::mutex> lk(gReportLock);
    std::sort(h.lines.begin(), h.lines.end(), Earlier);
    for (const HeldReport& r : h.lines) WriteLocked(r.text);
    h.lines.clear();
    h.earliest.store(UINT64_MAX);
    gSink = sink;
    gSinkContext = ctx;
}

}  // namespace platform::os

namespace platform::os::detail {

bool ReportsHeldUpTo(uint64_t stamp) { return Held().earliest.load() <= stamp; }

void WriteHeldReports(uint64_t upTo) { WriteHeld(upTo); }

}  // namespace platform::os::detail

void OSVReport(const char* fmt, va_list args) { Emit(Format(fmt, args)); }

void OSReport(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    OSVReport(fmt, args);
    va_end(args);
}

void OSPanic(const char* file, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = Format(fmt, args);
    va_end(args);
    std::string text = "PANIC: " + std::string(file) + ":" + std::to_string(line) + ": " + message + "\n";
    // The process ends here: whatever is held goes out first, and the stop itself at once.
    WriteAllHeld();
    Write(text);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::abort();
}
