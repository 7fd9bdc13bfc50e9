#include "platform/gx/GXCommandWriter.h"

#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace platform::gx::calls {

uint32_t Address(const void* p) {
    if (!p) return 0;
    auto offset = static_cast<const uint8_t*>(p) - platform::os::MemoryBase();
    if (offset <= 0 || uint64_t(offset) >= platform::os::MemorySize()) {
        OSReport("GX: address %p is not in console memory\n", p);
        return 0;
    }
    return uint32_t(offset);
}

// Registers hold addresses of 32-byte blocks in 24 bits: the first 512 MiB of console memory.
uint32_t Block(const void* p) {
    uint32_t address = Address(p);
    if (address >> 29) OSReport("GX: address 0x%08X is beyond the processor's reach\n", address);
    return address >> 5;
}

void Bp(uint8_t reg, uint32_t value) {
    value &= 0xFFFFFF;
    U8(op::kLoadBp);
    U32(uint32_t(reg) << 24 | value);
    S().shadow.bp[reg] = value;
}

// Rewrites the fields of a pixel register that `mask` covers.
void BpSet(uint8_t reg, uint32_t mask, uint32_t bits) { Bp(reg, (S().shadow.bp[reg] & ~mask) | (bits & mask)); }

void Cp(uint8_t reg, uint32_t value) {
    U8(op::kLoadCp);
    U8(reg);
    U32(value);
    S().shadow.cp[reg] = value;
}

void Xf(uint16_t addr, const uint32_t* values, uint32_t n) {
    U8(op::kLoadXf);
    U16(uint16_t(n - 1));
    U16(addr);
    GpState& sh = S().shadow;
    for (uint32_t i = 0; i < n; ++i) {
        U32(values[i]);
        uint32_t a = addr + i;
        if (a < sh.xfMemory.size()) sh.xfMemory[a] = values[i];
        else if (a >= 0x1000 && a < 0x1000 + sh.xfRegisters.size()) sh.xfRegisters[a - 0x1000] = values[i];
    }
}

void XfReg(uint16_t addr, uint32_t value) { Xf(addr, &value, 1); }

uint32_t XfShadow(uint16_t addr) { return S().shadow.Xf(addr); }

void XfFloats(uint16_t addr, const float* v, uint32_t n) {
    uint32_t words[16];
    for (uint32_t i = 0; i < n; ++i) words[i] = std::bit_cast<uint32_t>(v[i]);
    Xf(addr, words, n);
}

// Matrix-index registers live in both the command processor and the transform unit.
void SetMatrixIndex(bool second, Field field, uint32_t value) {
    uint8_t cpReg = second ? cp::kMatIndexB : cp::kMatIndexA;
    uint32_t v = (S().shadow.cp[cpReg] & ~field.Mask()) | field.Put(value);
    Cp(cpReg, v);
    XfReg(second ? xf::kMatIndexB : xf::kMatIndexA, v);
}

}  // namespace platform::gx::calls
