#pragma once
// Helpers over the resources: tiling linear images into a texture level, sizing vertex buffers
// from a list of formats, and writing vertex components to memory or to the FIFO.

#include <cstdint>

#include "renderengine_base/Resources.h"

namespace renderengine {

class TextureHelper {
public:
    // Tiles a linear, row-major image (for CMPR: DXT1 blocks row by row) into level `mipLevel`
    // of the texture; false when the texture has no such level.
    static bool Fill(Texture* texture, const void* source, uint32_t, uint32_t mipLevel);
    static uint32_t GetSrcStride(uint32_t width, uint32_t bitsPerPixel);
};

// The tilers; `dest` holds the whole padded level.
void TextureTile(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                 uint32_t srcStride, uint32_t format);
void TextureTile4Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride);
void TextureTile8Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride);
void TextureTile16Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride);
void TextureTile32Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride);
void TextureTileCMPR(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height);
// Reorders the 2-bit indices of every block from DXT1 order (first pixel low, index bytes
// paired in swapped order) into the GP's (first pixel high).
void TextureCrumbSwapCMPR(uint8_t* data, uint32_t width, uint32_t height);

class VertexBufferHelper : public VertexBuffer {
public:
    struct Parameters : VertexBuffer::Parameters {
        uint32_t numVertices = 0;
        uint32_t elementFormats[kNumVertexStreams];
        uint32_t numElements = 0;
        uint32_t stride = 0;
        Parameters();
        // Counts the formats before the first unused one; stride and buffer size from them.
        void CalculateBufferSize();
    };
    static uint32_t CalculateStride(const uint32_t* formats, uint32_t count);
    static zt::ResourceDescriptor GetResourceDescriptor(Parameters& p);
};

struct VertexTypeFloat3 {
    float x, y, z;
};
struct VertexTypeFloat4 {
    float r, g, b, a;
};

class VertexIteratorBaseClass {
public:
    uint32_t m_scale = 1;         // words to advance after each 32-bit write; 0: the FIFO port
    uint8_t* m_dest = nullptr;    // next write position; null with m_scale 0: the FIFO port
    uint8_t* m_minimum = nullptr;  // start of the locked range

protected:
    void WriteF32(float v);
};

template <typename T> class VertexIterator : public VertexIteratorBaseClass {
public:
    void Write(const T& v);
};

template <> void VertexIterator<VertexTypeFloat3>::Write(const VertexTypeFloat3& v);
template <> void VertexIterator<VertexTypeFloat4>::Write(const VertexTypeFloat4& v);

}  // namespace renderengine
