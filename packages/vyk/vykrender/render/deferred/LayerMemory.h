#pragma once
// The one bump buffer every render packet of a frame lives in. Whoever builds the frame resets the
// cursor before it hands out packets; nothing is freed packet by packet. Main thread only.

#include <cstdint>

namespace Vyk::Render::Deferred {

class LayerMemory {
public:
    // Allocates the buffer in the render category; false (m_size 0) when the memory is short. The
    // cursor is left alone: the next frame resets it.
    static bool InitBuffer(unsigned long bytes);
    static void UninitBuffer();

    // Room for one P, or null when it does not fit; nothing changes then. Hand-outs start on P's
    // alignment (the host's pointers need 8), so packets are back to back up to that rounding; a
    // packet ending exactly at the end of the buffer is still handed out.
    template <class P> static P* GetPointer() {
        const uint64_t start = (uint64_t(m_cursor) + alignof(P) - 1) & ~uint64_t(alignof(P) - 1);
        const uint64_t end = start + sizeof(P);
        if (!m_buffer || end > m_size) return nullptr;
        m_cursor = uint32_t(end);
        return reinterpret_cast<P*>(m_buffer + start);
    }
    static void Reset() { m_cursor = 0; }
    static uint32_t GetBufferSize() { return m_buffer ? m_size : 0; }

    static inline uint32_t m_size = 0;
    static inline uint32_t m_cursor = 0;
    static inline uint8_t* m_buffer = nullptr;
};

}  // namespace Vyk::Render::Deferred
