#pragma once
// The processor side of the command stream: its register file, and the one decoder that reads
// both the FIFO and display lists. What the decoder finds goes to a back end: the recording back
// end prints it, the processor core acts on synchronisation and copies, a rasteriser draws.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::gx {

struct GpState {
    std::array<uint32_t, 256> bp{};
    std::array<uint32_t, 256> cp{};
    std::array<uint32_t, 0x0700> xfMemory{};   // matrices and lights
    std::array<uint32_t, 0x58> xfRegisters{};  // 0x1000 onwards

    // Inline: the vertex transform reads dozens of these a vertex.
    uint32_t Xf(uint16_t addr) const {
        if (addr < xfMemory.size()) return xfMemory[addr];
        if (addr >= 0x1000 && addr < 0x1000 + xfRegisters.size()) return xfRegisters[addr - 0x1000];
        return 0;
    }
};

// One decoded vertex, every attribute as the descriptor gives it (absent ones stay zero).
struct GpVertex {
    uint8_t posMtx = 0;
    std::array<uint8_t, 8> texMtx{};
    std::array<float, 3> pos{};
    std::array<float, 9> nrm{};        // normal, then binormal and tangent for NBT
    std::array<std::array<uint8_t, 4>, 2> color{};  // RGBA8
    std::array<std::array<float, 2>, 8> tex{};
    uint32_t present = 0;              // bit per GXAttr that the descriptor enables
};

// Bytes one vertex of format `fmt` takes in the stream under the current descriptor.
uint32_t VertexSize(const GpState& state, uint8_t fmt);
// Decodes one vertex; indexed attributes are fetched from their arrays in console memory (an index
// that points outside it reads as zero).
GpVertex DecodeVertex(const GpState& state, uint8_t fmt, std::span<const uint8_t> bytes);

// What decoding takes from the registers for each attribute of format `fmt`, worked out once for a
// draw's vertices rather than at every vertex. The array bases and strides are the state's at the
// time it is made.
struct GpVertexLayout {
    struct Attr {
        uint8_t attr = 0;
        uint8_t type = 0;       // direct, 8- or 16-bit index
        uint8_t compType = 0;   // the component or colour type of the format
        uint8_t frac = 0;       // fraction bits of its components (none for floats)
        uint8_t components = 0;
        uint8_t compSize = 0;
        uint8_t size = 0;       // bytes of its data, direct or in its array
        uint8_t step = 0;       // bytes it takes in the stream
        uint64_t base = 0;      // indexed: the array's base and stride
        uint32_t stride = 0;
    };
    std::array<Attr, 21> attrs{};
    int count = 0;
    uint32_t present = 0;
};
GpVertexLayout VertexLayout(const GpState& state, uint8_t fmt);
GpVertex DecodeVertex(const GpVertexLayout& layout, std::span<const uint8_t> bytes);

class IGpBackend {
public:
    virtual ~IGpBackend() = default;
    // Called after the state has taken the new value.
    virtual void OnCp(uint8_t reg, uint32_t value, const GpState& state) = 0;
    virtual void OnXf(uint16_t addr, std::span<const uint32_t> values, const GpState& state) = 0;
    virtual void OnBp(uint8_t reg, uint32_t value, const GpState& state) = 0;
    virtual void OnCallList(uint32_t size) = 0;
    virtual void OnInvalidateVtxCache() = 0;
    virtual void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                        const GpState& state) = 0;
    virtual void OnError(const char* what, uint32_t value) = 0;
    // Waits until everything handed over so far has reached the frame buffer (a back end that
    // draws on other threads); called before the frame buffer is read from outside.
    virtual void Finish() {}
    // A copy's clear of a rectangle of the frame buffer whose planes are `color` and `depth`: a back
    // end that draws into those planes may take it (true) and clear in order with what it has
    // queued; otherwise (false) the caller clears at once.
    virtual bool QueueClear(std::span<uint32_t> /*color*/, std::span<uint32_t> /*depth*/, uint32_t /*x*/, uint32_t /*y*/,
                            uint32_t /*w*/, uint32_t /*h*/, uint32_t /*rgba*/, uint32_t /*z*/) {
        return false;
    }
    // A copy the processor did not do, as it was drawing nothing (after OnBp has seen it): the
    // memory it would have written still holds what it held.
    virtual void OnCopySkipped(const GpState& /*state*/, uint32_t /*value*/) {}
};

// Where the decoder's bytes come from. Read returns false when the source has no more (the end of
// a display list); the FIFO's source blocks until the bytes are there instead.
class IGpByteSource {
public:
    virtual ~IGpByteSource() = default;
    virtual bool Read(uint8_t* dst, uint32_t n) = 0;
};

class GpDecoder {
public:
    GpDecoder(GpState& state, IGpBackend& backend) : mState(state), mBackend(backend) {}
    // Decodes one command. Returns false at the end of the source (a command cut short included).
    bool Step(IGpByteSource& source, bool inList);
    // Decodes a whole display list.
    void RunList(std::span<const uint8_t> list);

private:
    bool ReadU8(IGpByteSource& s, uint8_t* v);
    bool ReadU16(IGpByteSource& s, uint16_t* v);
    bool ReadU32(IGpByteSource& s, uint32_t* v);
    void CallList(uint32_t address, uint32_t size);

    GpState& mState;
    IGpBackend& mBackend;
    std::vector<uint8_t> mVertices;  // reused between primitives
};

// A source over bytes in memory.
class GpSpanSource final : public IGpByteSource {
public:
    explicit GpSpanSource(std::span<const uint8_t> bytes) : mBytes(bytes) {}
    bool Read(uint8_t* dst, uint32_t n) override;
    bool CutShort() const { return mCutShort; }  // a read found fewer bytes than it needed

private:
    std::span<const uint8_t> mBytes;
    size_t mPos = 0;
    bool mCutShort = false;
};

}  // namespace platform::gx
