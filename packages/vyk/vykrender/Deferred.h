#pragma once
// The deferred renderer's pieces the application sets up: the full-size depth grab (which the
// loading screen's colour copy shares) and the layer memory render packets are built in. The
// layered renderer, which draws from them and makes its other grabs, is not built yet.

#include <cstdint>

#include "vykrender/ScreenGrab.h"

namespace Vyk::Render::Deferred {

class DeferredMan {
public:
    static constexpr uint32_t kGrabWidth = 640;
    static constexpr uint32_t kGrabHeight = 480;

    static ScreenGrab s_DepthScreenGrabFull;  // 640 x 480 Z16 in the MEM1 post-effect container
    static void InitScreenGrabs();
    static void UnInitScreenGrabs();
    static ScreenGrab* GetScreenGrab();  // the grab others share; no pixels before InitScreenGrabs
};

class LayerMemory {
public:
    static bool InitBuffer(uint32_t bytes);  // false when the memory is short
    static void UninitBuffer();
    static uint32_t GetBufferSize();  // 0 without a buffer

    static inline uint32_t m_cursor = 0;  // main thread: the next free byte of the buffer
};

}  // namespace Vyk::Render::Deferred
