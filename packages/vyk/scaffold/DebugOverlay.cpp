#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "scaffold/AppStubs.h"

namespace Vyk::Debug {

namespace {

// Simulation task only, like the callers.
DebugOverlay::tRecordedText gRecorded[DebugOverlay::kMaxRecorded];
int gRecordedCount = 0;

void Record(int x, int y, int frames, const char* format, va_list args) {
    if (gRecordedCount == DebugOverlay::kMaxRecorded) {
        std::memmove(&gRecorded[0], &gRecorded[1], sizeof(gRecorded[0]) * (DebugOverlay::kMaxRecorded - 1));
        --gRecordedCount;
    }
    DebugOverlay::tRecordedText& line = gRecorded[gRecordedCount++];
    line.mX = x;
    line.mY = y;
    line.mFrames = frames;
    std::vsnprintf(line.mText, sizeof(line.mText), format ? format : "", args);
}

}  // namespace

void DebugOverlay::DrawText2D(int x, int y, const dizov::tRGBA&, bool, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(x, y, 0, format, args);
    va_end(args);
}

void DebugOverlay::DrawText2DPersistent(int x, int y, const dizov::tRGBA&, bool, int frames, const char* format,
                                        ...) {
    va_list args;
    va_start(args, format);
    Record(x, y, frames, format, args);
    va_end(args);
}

int DebugOverlay::GetRecordedCount() { return gRecordedCount; }

const DebugOverlay::tRecordedText* DebugOverlay::GetRecorded(int i) {
    return i >= 0 && i < gRecordedCount ? &gRecorded[i] : nullptr;
}

void DebugOverlay::ClearRecorded() { gRecordedCount = 0; }

}  // namespace Vyk::Debug
