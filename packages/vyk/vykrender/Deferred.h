#pragma once
// The deferred renderer's pieces the application sets up: the screen grab the renderer keeps for
// its post effects (which the loading screen shares) and the layer memory render packets are
// built in. The renderer comes with the renderer; until then these own their memory and nothing
// draws from them.

#include <cstdint>

namespace Vyk::Render {
class ScreenGrab;
}

namespace Vyk::Render::Deferred {

class DeferredMan {
public:
    static constexpr uint32_t kGrabWidth = 640;
    static constexpr uint32_t kGrabHeight = 480;

    static void InitScreenGrabs();    // the grab in the Mem1Container_PostFX category
    static void UnInitScreenGrabs();
    static ScreenGrab* GetScreenGrab();  // the renderer's grab; it has no pixels before InitScreenGrabs
};

class LayerMemory {
public:
    static bool InitBuffer(uint32_t bytes);  // false when the memory is short
    static void UninitBuffer();
    static uint32_t GetBufferSize();  // 0 without a buffer

    static inline uint32_t m_cursor = 0;  // main thread: the next free byte of the buffer
};

}  // namespace Vyk::Render::Deferred
