#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "scaffold/AppStubs.h"

namespace Vyk::Debug {

namespace {

DebugOverlay* Overlay() { return dizov::SingletonHolder<DebugOverlay>::Get(); }

}  // namespace

void DebugOverlay::Record(Kind kind, int x, int y, const dizov::tRGBA& colour, const dizov::tRGBA& second, bool flag,
                          int frames, const char* format, va_list args) {
    if (!mRecording) return;
    if (mRecordedCount == kMaxRecorded) {
        std::memmove(&mRecorded[0], &mRecorded[1], sizeof(mRecorded[0]) * (kMaxRecorded - 1));
        --mRecordedCount;
    }
    tRecordedText& line = mRecorded[mRecordedCount++];
    line.mX = x;
    line.mY = y;
    line.mFrames = frames;
    line.mKind = kind;
    line.mFlag = flag;
    line.mColour = colour;
    line.mSecondColour = second;
    std::vsnprintf(line.mText, sizeof(line.mText), format ? format : "", args);
}

void DebugOverlay::DrawText2D(int x, int y, const dizov::tRGBA& colour, bool flag, const char* format, ...) {
    DebugOverlay* overlay = Overlay();
    if (!overlay) return;
    va_list args;
    va_start(args, format);
    overlay->Record(kText2D, x, y, colour, colour, flag, 0, format, args);
    va_end(args);
}

void DebugOverlay::DrawText2DOutlined(int x, int y, const dizov::tRGBA& first, const dizov::tRGBA& second,
                                      const char* format, ...) {
    DebugOverlay* overlay = Overlay();
    if (!overlay) return;
    va_list args;
    va_start(args, format);
    overlay->Record(kText2DOutlined, x, y, first, second, false, 0, format, args);
    va_end(args);
}

void DebugOverlay::DrawText2DPersistent(int x, int y, const dizov::tRGBA& colour, bool flag, int frames,
                                        const char* format, ...) {
    DebugOverlay* overlay = Overlay();
    if (!overlay) return;
    va_list args;
    va_start(args, format);
    overlay->Record(kText2DPersistent, x, y, colour, colour, flag, frames, format, args);
    va_end(args);
}

void DebugOverlay::SetRecording(bool on) {
    DebugOverlay* overlay = on ? dizov::SingletonHolder<DebugOverlay>::Instance() : Overlay();
    if (!overlay) return;
    overlay->mRecording = on;
    overlay->mRecordedCount = 0;
}

bool DebugOverlay::IsRecording() {
    const DebugOverlay* overlay = Overlay();
    return overlay && overlay->mRecording;
}

int DebugOverlay::GetRecordedCount() {
    const DebugOverlay* overlay = Overlay();
    return overlay ? overlay->mRecordedCount : 0;
}

const DebugOverlay::tRecordedText* DebugOverlay::GetRecorded(int i) {
    const DebugOverlay* overlay = Overlay();
    return overlay && i >= 0 && i < overlay->mRecordedCount ? &overlay->mRecorded[i] : nullptr;
}

void DebugOverlay::ClearRecorded() {
    if (DebugOverlay* overlay = Overlay()) overlay->mRecordedCount = 0;
}

}  // namespace Vyk::Debug
