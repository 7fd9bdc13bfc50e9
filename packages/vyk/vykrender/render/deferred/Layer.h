#pragma once
// A layer class L made a container of N packet slots of type P. The count keeps rising past N:
// each packet beyond the N-th takes the slot of the oldest one held, so a full layer holds the
// frame's last N packets and never grows. Emptying only zeroes the count.

#include <cstdint>

#include "vykrender/render/deferred/LayerMemory.h"

namespace Vyk::Render::Deferred {

template <class L, class P, uint32_t N>
class Layer : public L {
    static_assert(N > 0, "a layer holds at least one packet");

public:
    static constexpr uint32_t kCapacity = N;
    using PacketType = P;

    // A new packet from the layer memory, or null (count and slots unchanged) when it is full.
    P* GetNewPacket() {
        const uint32_t slot = m_iPacketCursor % N;
        P* p = LayerMemory::GetPointer<P>();
        if (!p) return nullptr;
        m_packets[slot] = p;
        ++m_iPacketCursor;
        return p;
    }

    uint32_t GetHeldCount() const { return m_iPacketCursor < N ? m_iPacketCursor : N; }

    // The layer class draws slots 0 .. held - 1 in slot order, also when it holds none.
    void Render() { L::Render(m_packets, GetHeldCount()); }

    // Stable least-significant-digit radix sort of the held packets by their unsigned key, in four
    // passes of 8 bits through a scratch array on the stack; four passes leave the result in
    // m_packets.
    void Sort() {
        const uint32_t n = GetHeldCount();
        P* scratch[N];
        P** source = m_packets;
        P** target = scratch;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            uint32_t counter[257] = {};
            for (uint32_t i = 0; i < n; ++i) ++counter[Digit(source[i], shift) + 1];
            for (uint32_t k = 1; k < 256; ++k) counter[k] += counter[k - 1];
            for (uint32_t i = 0; i < n; ++i) target[counter[Digit(source[i], shift)]++] = source[i];
            P** t = source;
            source = target;
            target = t;
        }
    }

    void Empty() { m_iPacketCursor = 0; }

    P* m_packets[N] = {};
    uint32_t m_iPacketCursor = 0;

private:
    static uint32_t Digit(const P* p, uint32_t shift) { return (uint32_t(p->m_key) >> shift) & 0xFFu; }
};

}  // namespace Vyk::Render::Deferred
