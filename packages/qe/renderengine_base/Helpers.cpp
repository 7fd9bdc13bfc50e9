#include "renderengine_base/Helpers.h"

#include <cstring>

#include "platform/gx/GX.h"

namespace renderengine {

// ---- Texture tiling ----

uint32_t TextureHelper::GetSrcStride(uint32_t width, uint32_t b) { return b == 4 ? (width + 1) / 2 : width * b / 8; }

bool TextureHelper::Fill(Texture* texture, const void* source, uint32_t, uint32_t mipLevel) {
    Texture::Locked locked;
    if (!texture->Lock(LOCK_CPU_WRITE, mipLevel, 0, &locked)) return false;
    const uint32_t format = texture->m_format, b = BitsPerPixel(format);
    TextureTile(locked.pixelData, static_cast<const uint8_t*>(source), locked.width, locked.height, b,
                GetSrcStride(locked.width, b), format);
    texture->Unlock(locked);
    return true;
}

void TextureTile(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t b, uint32_t srcStride,
                 uint32_t format) {
    if (format == PIXELFORMAT_CMPR) {
        TextureTileCMPR(dest, src, width, height);
        TextureCrumbSwapCMPR(dest, width, height);
        return;
    }
    switch (b) {
    case 4: TextureTile4Bit(dest, src, width, height, srcStride); break;
    case 8: TextureTile8Bit(dest, src, width, height, srcStride); break;
    case 16: TextureTile16Bit(dest, src, width, height, srcStride); break;
    case 32: TextureTile32Bit(dest, src, width, height, srcStride); break;
    default: break;
    }
}

namespace {
// Rows of `rowBytes` bytes cut into groups of `groupBytes`, each group going to its own tile of
// 32 bytes; tiles are `tileRows` rows high.
void TileRows(uint8_t* dest, const uint8_t* src, uint32_t height, uint32_t srcStride, uint32_t rowBytes,
              uint32_t groupBytes, uint32_t tileRows, uint32_t tilesPerRow) {
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + size_t(y) * srcStride;
        for (uint32_t g = 0; g * groupBytes < rowBytes; ++g) {
            const uint32_t n = rowBytes - g * groupBytes < groupBytes ? rowBytes - g * groupBytes : groupBytes;
            uint8_t* tile = dest + (size_t(y / tileRows) * tilesPerRow + g) * 32;
            std::memcpy(tile + (y % tileRows) * groupBytes, row + g * groupBytes, n);
        }
    }
}
}  // namespace

void TextureTile4Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride) {
    // A trailing odd pixel shares its byte with its neighbour, so the row is (width + 1) / 2 bytes.
    TileRows(dest, src, height, srcStride, (width + 1) / 2, 4, 8, (width + 7) / 8);
}

void TextureTile8Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride) {
    TileRows(dest, src, height, srcStride, width, 8, 4, (width + 7) / 8);
}

void TextureTile16Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride) {
    TileRows(dest, src, height, srcStride, width * 2, 8, 4, (width + 3) / 4);
}

void TextureTile32Bit(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride) {
    const uint32_t t = (width + 3) / 4;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + size_t(y) * srcStride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 4 * x;  // red, green, blue, alpha
            uint8_t* tile = dest + (size_t(y / 4) * t + x / 4) * 64 + (y % 4) * 8 + (x % 4) * 2;
            tile[0] = p[3], tile[1] = p[0];
            tile[32] = p[1], tile[33] = p[2];
        }
    }
}

void TextureTileCMPR(uint8_t* dest, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t c = (width + 3) / 4, rows = (height + 3) / 4, tilesPerRow = (c + 1) / 2;
    for (uint32_t by = 0; by < rows; ++by) {
        const uint8_t* row = src + size_t(by) * c * 8;
        for (uint32_t bx = 0; bx < c; bx += 2) {
            const uint32_t slot = ((by / 2) * tilesPerRow + bx / 2) * 4 + (by % 2) * 2;
            std::memcpy(dest + size_t(slot) * 8, row + bx * 8, bx + 1 < c ? 16 : 8);
        }
    }
}

namespace {
uint8_t ReverseCrumbs(uint8_t v) {
    return uint8_t((v & 3) << 6 | (v & 0x0C) << 2 | (v & 0x30) >> 2 | (v & 0xC0) >> 6);
}
}  // namespace

void TextureCrumbSwapCMPR(uint8_t* data, uint32_t width, uint32_t height) {
    const uint32_t w = ((width > 8 ? width : 8) + 7) & ~7u, h = ((height > 8 ? height : 8) + 7) & ~7u;
    for (uint32_t i = 0; i < w * h / 16; ++i) {
        uint8_t* b = data + size_t(i) * 8;
        const uint8_t b4 = b[4], b5 = b[5], b6 = b[6], b7 = b[7];
        b[4] = ReverseCrumbs(b5), b[5] = ReverseCrumbs(b4);
        b[6] = ReverseCrumbs(b7), b[7] = ReverseCrumbs(b6);
    }
}

// ---- Vertex buffers ----

VertexBufferHelper::Parameters::Parameters() {
    type = 1;
    bufferSize = 0;
    for (uint32_t& f : elementFormats) f = VERTEXFORMAT_UNUSED;
}

void VertexBufferHelper::Parameters::CalculateBufferSize() {
    numElements = 0;
    while (numElements < kNumVertexStreams && elementFormats[numElements] != VERTEXFORMAT_UNUSED) ++numElements;
    stride = CalculateStride(elementFormats, numElements);
    bufferSize = stride * numVertices;
}

uint32_t VertexBufferHelper::CalculateStride(const uint32_t* formats, uint32_t count) {
    uint32_t stride = 0;
    for (uint32_t i = 0; i < count; ++i) stride += VertexFormatBytes(formats[i]);
    return stride;
}

zt::ResourceDescriptor VertexBufferHelper::GetResourceDescriptor(Parameters& p) {
    p.CalculateBufferSize();
    return VertexBuffer::GetResourceDescriptor(p);
}

// ---- Vertex iterators ----

void VertexIteratorBaseClass::WriteF32(float v) {
    if (m_scale == 0) {
        GXWGFifoF32(v);  // the write-gather port
        return;
    }
    const be<float> stored(v);
    std::memcpy(m_dest, &stored, 4);
    m_dest += size_t(m_scale) * 4;
}

template <> void VertexIterator<VertexTypeFloat3>::Write(const VertexTypeFloat3& v) {
    WriteF32(v.x), WriteF32(v.y), WriteF32(v.z);
}

template <> void VertexIterator<VertexTypeFloat4>::Write(const VertexTypeFloat4& v) {
    WriteF32(v.r), WriteF32(v.g), WriteF32(v.b), WriteF32(v.a);
}

}  // namespace renderengine
