#include "Kestrin/DMixIO.h"

#include "Kestrin/HovMixShape.h"

namespace Kestrin {

namespace {
constexpr int32_t kSlots = 30;
bool InputSlot(int32_t slot) { return slot >= 0 && slot < DMixIO::kWords; }
}  // namespace

int32_t DMixIO::ReadSlot(const int32_t* block, int32_t slot) {
    const uint32_t word = uint32_t(block[slot / 2]);
    return int32_t(int16_t(uint16_t((slot & 1) ? word >> 16 : word & 0xFFFFu)));
}

void DMixIO::WriteSlot(int32_t* block, int32_t slot, int32_t value) {
    uint32_t word = uint32_t(block[slot / 2]);
    const uint32_t half = uint32_t(value) & 0xFFFFu;
    word = (slot & 1) ? (word & 0x0000FFFFu) | (half << 16) : (word & 0xFFFF0000u) | half;
    block[slot / 2] = int32_t(word);
}

void DMixIO::SetDMixInput(int32_t slot, int32_t value) {
    if (m_pDMixInputBlock && InputSlot(slot)) m_pDMixInputBlock[slot] = value;
}

void DMixIO::SetDMixInput(int32_t slot, float value) {
    // Out-of-range floats would make the conversion undefined; they pin to the int range.
    int32_t v;
    if (!(value == value)) v = 0;
    else if (value >= 2147483520.0f) v = 2147483647;
    else if (value <= -2147483648.0f) v = -2147483647 - 1;
    else v = int32_t(value);
    SetDMixInput(slot, v);
}

int32_t DMixIO::GetDMixInput(int32_t slot) const {
    return m_pDMixInputBlock && InputSlot(slot) ? m_pDMixInputBlock[slot] : 0;
}

int32_t DMixIO::GetDMixOutput(int32_t slot, DMX_PRESET_TYPE type) const {
    if (!m_pDMixOutputBlock || slot < 0 || slot >= kSlots) return 0;
    const int32_t v = ReadSlot(m_pDMixOutputBlock, slot);
    switch (type) {
        case DMX_PRESET_VOLUME:
        case DMX_PRESET_LOWPASS:
        case DMX_PRESET_LEVEL: return v & 0x7FFF;
        case DMX_PRESET_PITCH: return HovMixShape::GetIntPitchMultFromCents(v);
        case DMX_PRESET_AZIMUTH: return v & 0xFFFF;
        default: return 0;
    }
}

void DMixIO::TurnOffMixOutput() {
    if (m_pDMixOutputBlock) m_pDMixOutputBlock[15] = 0;
}

void DMixIO::TurnOnMixOutput() {
    if (m_pDMixOutputBlock) m_pDMixOutputBlock[15] = 1;
}

}  // namespace Kestrin
