#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "scaffold/AppStubs.h"

namespace Vyk::Debug {

namespace {

// Simulation task only, like the callers.
DebugOverlay::tRecordedText gRecorded[DebugOverlay::kMaxRecorded];
int gRecordedCount = 0;
bool gRecording = false;

void Record(DebugOverlay::Kind kind, int x, int y, const dizov::tRGBA& colour, const dizov::tRGBA& second, bool flag,
            int frames, const char* format, va_list args) {
    if (!gRecording) return;
    if (gRecordedCount == DebugOverlay::kMaxRecorded) {
        std::memmove(&gRecorded[0], &gRecorded[1], sizeof(gRecorded[0]) * (DebugOverlay::kMaxRecorded - 1));
        --gRecordedCount;
    }
    DebugOverlay::tRecordedText& line = gRecorded[gRecordedCount++];
    line.mX = x;
    line.mY = y;
    line.mFrames = frames;
    line.mKind = kind;
    line.mFlag = flag;
    line.mColour = colour;
    line.mSecondColour = second;
    std::vsnprintf(line.mText, sizeof(line.mText), format ? format : "", args);
}

}  // namespace

void DebugOverlay::DrawText2D(int x, int y, const dizov::tRGBA& colour, bool flag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(kText2D, x, y, colour, colour, flag, 0, format, args);
    va_end(args);
}

void DebugOverlay::DrawText2DOutlined(int x, int y, const dizov::tRGBA& first, const dizov::tRGBA& second,
                                      const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(kText2DOutlined, x, y, first, second, false, 0, format, args);
    va_end(args);
}

void DebugOverlay::DrawText2DPersistent(int x, int y, const dizov::tRGBA& colour, bool flag, int frames,
                                        const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(kText2DPersistent, x, y, colour, colour, flag, frames, format, args);
    va_end(args);
}

void DebugOverlay::SetRecording(bool on) {
    gRecording = on;
    gRecordedCount = 0;
}

bool DebugOverlay::IsRecording() { return gRecording; }

int DebugOverlay::GetRecordedCount() { return gRecordedCount; }

const DebugOverlay::tRecordedText* DebugOverlay::GetRecorded(int i) {
    return i >= 0 && i < gRecordedCount ? &gRecorded[i] : nullptr;
}

void DebugOverlay::ClearRecorded() { gRecordedCount = 0; }

}  // namespace Vyk::Debug
