#include "platform/gx/GpDecoder.h"

#include <cstring>

#include "platform/gx/GX.h"
#include "platform/gx/GpRegisters.h"
#include "platform/os/Host.h"

namespace platform::gx {

namespace {

uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t AttrType(const GpState& s, int attr) {
    uint32_t lo = s.cp[cp::kVcdLo], hi = s.cp[cp::kVcdHi];
    if (attr == GX_VA_PNMTXIDX) return cp::kVcdPnMtx.Get(lo);
    if (attr <= GX_VA_TEX7MTXIDX) return (lo >> attr) & 1;
    if (attr == GX_VA_POS) return cp::kVcdPos.Get(lo);
    if (attr == GX_VA_NRM) return cp::kVcdNrm.Get(lo);
    if (attr == GX_VA_CLR0) return cp::kVcdClr0.Get(lo);
    if (attr == GX_VA_CLR1) return cp::kVcdClr1.Get(lo);
    return (hi >> (2 * (attr - GX_VA_TEX0))) & 3;
}

struct Format {
    uint32_t cnt, type, frac;
};

// Where each attribute's count, type and fraction sit in the three format words.
Format AttrFormat(const GpState& s, uint8_t fmt, int attr) {
    uint32_t a = s.cp[cp::kVatA + fmt], b = s.cp[cp::kVatB + fmt], c = s.cp[cp::kVatC + fmt];
    auto at = [](uint32_t w, int shift, bool hasFrac) {
        return Format{(w >> shift) & 1, (w >> (shift + 1)) & 7, hasFrac ? (w >> (shift + 4)) & 31 : 0};
    };
    switch (attr) {
    case GX_VA_POS: return at(a, 0, true);
    case GX_VA_NRM: return {((a >> 9) & 1) | ((a >> 30) & 2), (a >> 10) & 7, 0};  // bit 31: three indices
    case GX_VA_CLR0: return at(a, 13, false);
    case GX_VA_CLR1: return at(a, 17, false);
    case GX_VA_TEX0: return at(a, 21, true);
    case GX_VA_TEX1: return at(b, 0, true);
    case GX_VA_TEX2: return at(b, 9, true);
    case GX_VA_TEX3: return at(b, 18, true);
    case GX_VA_TEX4: return {(b >> 27) & 1, (b >> 28) & 7, c & 31};
    case GX_VA_TEX5: return at(c, 5, true);
    case GX_VA_TEX6: return at(c, 14, true);
    default: return at(c, 23, true);
    }
}

uint32_t ComponentSize(uint32_t type) { return type == GX_F32 ? 4 : (type >= GX_U16 ? 2 : 1); }

uint32_t ColorSize(uint32_t type) {
    static constexpr uint32_t kSizes[8] = {2, 3, 4, 2, 3, 4, 4, 4};
    return kSizes[type & 7];
}

uint32_t Components(int attr, uint32_t cnt) {
    if (attr == GX_VA_POS) return cnt ? 3 : 2;
    if (attr == GX_VA_NRM) return cnt ? 9 : 3;
    return cnt ? 2 : 1;
}

// Bytes of one attribute's data, direct.
uint32_t DirectSize(const GpState& s, uint8_t fmt, int attr) {
    if (attr <= GX_VA_TEX7MTXIDX) return 1;
    Format f = AttrFormat(s, fmt, attr);
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) return ColorSize(f.type);
    return Components(attr, f.cnt & 1) * ComponentSize(f.type);
}

float Component(const uint8_t* p, uint32_t type, uint32_t frac) {
    float scale = 1.0f / float(1u << frac);
    switch (type) {
    case GX_U8: return float(p[0]) * scale;
    case GX_S8: return float(int8_t(p[0])) * scale;
    case GX_U16: return float(LoadU16(p)) * scale;
    case GX_S16: return float(int16_t(LoadU16(p))) * scale;
    default: {
        uint32_t bits = LoadU32(p);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    }
}

std::array<uint8_t, 4> Color(const uint8_t* p, uint32_t type) {
    auto x4 = [](uint32_t v) { return uint8_t(v << 4 | v); };
    auto x6 = [](uint32_t v) { return uint8_t(v << 2 | v >> 4); };
    switch (type) {
    case GX_RGB565: {
        uint32_t v = LoadU16(p);
        return {uint8_t((v >> 11) << 3 | (v >> 13)), uint8_t(((v >> 5) & 63) << 2 | ((v >> 9) & 3)),
                uint8_t((v & 31) << 3 | ((v >> 2) & 7)), 255};
    }
    case GX_RGB8: return {p[0], p[1], p[2], 255};
    case GX_RGBX8: return {p[0], p[1], p[2], 255};
    case GX_RGBA4: {
        uint32_t v = LoadU16(p);
        return {x4(v >> 12), x4((v >> 8) & 15), x4((v >> 4) & 15), x4(v & 15)};
    }
    case GX_RGBA6: {
        uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        return {x6(v >> 18), x6((v >> 12) & 63), x6((v >> 6) & 63), x6(v & 63)};
    }
    default: return {p[0], p[1], p[2], p[3]};
    }
}

}  // namespace

uint32_t VertexSize(const GpState& state, uint8_t fmt) {
    uint32_t size = 0;
    for (int attr = GX_VA_PNMTXIDX; attr <= GX_VA_TEX7; ++attr) {
        uint32_t type = AttrType(state, attr);
        if (type == GX_NONE) continue;
        if (type == GX_DIRECT) {
            size += DirectSize(state, fmt, attr);
        } else {
            uint32_t each = type == GX_INDEX8 ? 1 : 2;
            bool threeNormals = attr == GX_VA_NRM && AttrFormat(state, fmt, attr).cnt == 3;
            size += threeNormals ? 3 * each : each;
        }
    }
    return size;
}

GpVertexLayout VertexLayout(const GpState& state, uint8_t fmt) {
    GpVertexLayout layout;
    for (int attr = GX_VA_PNMTXIDX; attr <= GX_VA_TEX7; ++attr) {
        uint32_t type = AttrType(state, attr);
        if (type == GX_NONE) continue;
        layout.present |= 1u << attr;
        GpVertexLayout::Attr& a = layout.attrs[size_t(layout.count++)];
        a.attr = uint8_t(attr);
        a.type = uint8_t(type);
        if (attr <= GX_VA_TEX7MTXIDX) {
            a.size = a.step = 1;
            continue;
        }
        a.size = uint8_t(DirectSize(state, fmt, attr));
        if (type == GX_DIRECT) {
            a.step = a.size;
        } else {
            uint32_t each = type == GX_INDEX8 ? 1 : 2;
            bool threeNormals = attr == GX_VA_NRM && AttrFormat(state, fmt, attr).cnt == 3;
            a.step = uint8_t(threeNormals ? 3 * each : each);
            a.base = state.cp[cp::kArrayBase + attr - GX_VA_POS];
            a.stride = state.cp[cp::kArrayStride + attr - GX_VA_POS];
        }
        Format f = AttrFormat(state, fmt, attr);
        a.compType = uint8_t(f.type);
        if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) continue;
        a.components = uint8_t(Components(attr, f.cnt & 1));
        a.compSize = uint8_t(ComponentSize(f.type));
        // Normals carry a fixed fraction: 6 bits for bytes, 14 for half-words.
        uint32_t frac = attr == GX_VA_NRM ? (a.compSize == 1 ? 6 : 14) : f.frac;
        a.frac = uint8_t(f.type == GX_F32 ? 0 : frac);
    }
    return layout;
}

GpVertex DecodeVertex(const GpVertexLayout& layout, std::span<const uint8_t> bytes) {
    static constexpr std::array<uint8_t, 36> kZero{};
    GpVertex v;
    v.present = layout.present;
    size_t at = 0;
    const uint8_t* memory = platform::os::MemoryBase();
    uint32_t memorySize = platform::os::MemorySize();
    for (int k = 0; k < layout.count; ++k) {
        const GpVertexLayout::Attr& a = layout.attrs[size_t(k)];
        const int attr = a.attr;
        if (attr <= GX_VA_TEX7MTXIDX) {
            uint8_t idx = at < bytes.size() ? bytes[at] : 0;
            at += 1;
            if (attr == GX_VA_PNMTXIDX) v.posMtx = idx;
            else v.texMtx[attr - GX_VA_TEX0MTXIDX] = idx;
            continue;
        }
        const uint8_t* data = nullptr;
        if (a.type == GX_DIRECT) {
            data = at + a.size <= bytes.size() ? bytes.data() + at : kZero.data();
        } else {
            uint32_t index = 0;
            if (a.type == GX_INDEX8) {
                if (at + 1 <= bytes.size()) index = bytes[at];
            } else if (at + 2 <= bytes.size()) {
                index = LoadU16(bytes.data() + at);
            }
            uint64_t address = a.base + uint64_t(index) * a.stride;
            data = address != 0 && address + a.size <= memorySize ? memory + address : kZero.data();
        }
        at += a.step;
        if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
            v.color[attr - GX_VA_CLR0] = Color(data, a.compType);
            continue;
        }
        for (uint32_t i = 0; i < a.components; ++i) {
            float c = Component(data + i * a.compSize, a.compType, a.frac);
            if (attr == GX_VA_POS) v.pos[i] = c;
            else if (attr == GX_VA_NRM) v.nrm[i] = c;
            else v.tex[attr - GX_VA_TEX0][i] = c;
        }
    }
    return v;
}

GpVertex DecodeVertex(const GpState& state, uint8_t fmt, std::span<const uint8_t> bytes) {
    return DecodeVertex(VertexLayout(state, fmt), bytes);
}

bool GpSpanSource::Read(uint8_t* dst, uint32_t n) {
    if (mBytes.size() - mPos < n) {
        mCutShort = mPos != mBytes.size();
        mPos = mBytes.size();
        return false;
    }
    std::memcpy(dst, mBytes.data() + mPos, n);
    mPos += n;
    return true;
}

bool GpDecoder::ReadU8(IGpByteSource& s, uint8_t* v) { return s.Read(v, 1); }

bool GpDecoder::ReadU16(IGpByteSource& s, uint16_t* v) {
    uint8_t b[2];
    if (!s.Read(b, 2)) return false;
    *v = LoadU16(b);
    return true;
}

bool GpDecoder::ReadU32(IGpByteSource& s, uint32_t* v) {
    uint8_t b[4];
    if (!s.Read(b, 4)) return false;
    *v = LoadU32(b);
    return true;
}

bool GpDecoder::Step(IGpByteSource& source, bool inList) {
    uint8_t opcode;
    if (!ReadU8(source, &opcode)) return false;
    if ((opcode & 0x80) != 0) {
        uint8_t primitive = opcode & op::kPrimitiveMask, fmt = opcode & 7;
        uint16_t count;
        if (!ReadU16(source, &count)) return false;
        uint32_t size = VertexSize(mState, fmt);
        mVertices.resize(size_t(size) * count);
        if (!mVertices.empty() && !source.Read(mVertices.data(), uint32_t(mVertices.size()))) return false;
        mBackend.OnDraw(primitive, fmt, count, mVertices, mState);
        return true;
    }
    switch (opcode) {
    case op::kNop: return true;
    case op::kInvalidateVtx: mBackend.OnInvalidateVtxCache(); return true;
    case op::kLoadCp: {
        uint8_t reg;
        uint32_t value;
        if (!ReadU8(source, &reg) || !ReadU32(source, &value)) return false;
        mState.cp[reg] = value;
        mBackend.OnCp(reg, value, mState);
        return true;
    }
    case op::kLoadXf: {
        uint16_t countMinus1, addr;
        if (!ReadU16(source, &countMinus1) || !ReadU16(source, &addr)) return false;
        uint32_t n = uint32_t(countMinus1) + 1;
        std::array<uint32_t, 16> values;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v;
            if (!ReadU32(source, &v)) return false;
            // A load is at most 16 words (a light, a matrix); longer ones are kept in chunks.
            values[i % 16] = v;
            uint32_t a = uint32_t(addr) + i;
            if (a < mState.xfMemory.size()) mState.xfMemory[a] = v;
            else if (a >= 0x1000 && a < 0x1000 + mState.xfRegisters.size()) mState.xfRegisters[a - 0x1000] = v;
            else mBackend.OnError("transform address out of range", a);
            if (i % 16 == 15 || i + 1 == n) {
                uint32_t first = i - i % 16;
                mBackend.OnXf(uint16_t(addr + first), std::span<const uint32_t>(values.data(), i - first + 1), mState);
            }
        }
        return true;
    }
    case op::kCallList: {
        uint32_t address, size;
        if (!ReadU32(source, &address) || !ReadU32(source, &size)) return false;
        if (inList) {
            mBackend.OnError("display list called from a display list", address);
            return true;
        }
        CallList(address, size);
        return true;
    }
    case op::kLoadBp: {
        uint32_t word;
        if (!ReadU32(source, &word)) return false;
        uint8_t reg = uint8_t(word >> 24);
        uint32_t value = word & 0xFFFFFF;
        mState.bp[reg] = value;
        mBackend.OnBp(reg, value, mState);
        return true;
    }
    default:
        mBackend.OnError("unknown opcode", opcode);
        return true;
    }
}

void GpDecoder::CallList(uint32_t address, uint32_t size) {
    uint32_t memorySize = platform::os::MemorySize();
    if (address == 0 || address > memorySize || size > memorySize - address) {
        mBackend.OnError("display list outside console memory", address);
        return;
    }
    mBackend.OnCallList(size);
    RunList(std::span<const uint8_t>(platform::os::MemoryBase() + address, size));
}

void GpDecoder::RunList(std::span<const uint8_t> list) {
    GpSpanSource source(list);
    while (Step(source, true)) {
    }
    if (source.CutShort()) mBackend.OnError("display list ends inside a command", uint32_t(list.size()));
}

}  // namespace platform::gx
