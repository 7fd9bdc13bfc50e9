#include "tools/render/RenderResourceWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "assman/AssetType.h"
#include "platform/gx/Texels.h"
#include "renderengine_base/Helpers.h"
#include "ztcore/ZtHash.h"

namespace corvalo::tools::render {

using namespace renderengine;

namespace {

struct NamedFormat {
    const char* name;
    uint32_t format;
};
constexpr NamedFormat kFormats[] = {
    {"I4", PIXELFORMAT_I4},     {"I8", PIXELFORMAT_I8},         {"IA4", PIXELFORMAT_IA4},
    {"IA8", PIXELFORMAT_IA8},   {"RGB565", PIXELFORMAT_RGB565}, {"RGB5A3", PIXELFORMAT_RGB5A3},
    {"RGBA8", PIXELFORMAT_RGBA8}, {"CMPR", PIXELFORMAT_CMPR},   {"C4", PIXELFORMAT_C4},
    {"C8", PIXELFORMAT_C8},
};

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
}
void Put16(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// Builds an object through the engine's own Initialize, into host bytes of the descriptor's size.
template <typename T> std::vector<uint8_t> Build(const typename T::Parameters& p, uint32_t size) {
    std::vector<uint8_t> bytes(size, 0);
    T::Initialize(zt::Resource(bytes.data()), p);
    return bytes;
}

std::vector<uint32_t> HalveImage(const std::vector<uint32_t>& src, uint32_t w, uint32_t h) {
    const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint32_t> out(size_t(nw) * nh);
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x) {
            uint32_t sum[4] = {};
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const uint32_t sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
                    const uint32_t p = src[size_t(sy) * w + sx];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (24 - 8 * c)) & 255;
                }
            out[size_t(y) * nw + x] = platform::gx::PackRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4,
                                                             (sum[3] + 2) / 4);
        }
    return out;
}

}  // namespace

bool ParsePixelFormat(const std::string& name, uint32_t* format) {
    for (const NamedFormat& f : kFormats)
        if (name == f.name) return *format = f.format, true;
    return false;
}

const char* PixelFormatName(uint32_t format) {
    for (const NamedFormat& f : kFormats)
        if (format == f.format) return f.name;
    return nullptr;
}

uint64_t TextureKey(const std::string& name) {
    return zt::ZtHash64String((name + ".Texture").c_str(), zt::ZTHASH64_INIT);
}

uint64_t PaletteKey(const std::string& name) {
    return zt::ZtHash64String((name + ".Palette").c_str(), zt::ZTHASH64_INIT);
}

uint16_t PackRgb5a3(uint32_t rgba) {
    const uint32_t r = rgba >> 24, g = (rgba >> 16) & 255, b = (rgba >> 8) & 255, a = rgba & 255;
    if (a == 255) return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return uint16_t((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

bool EncodeIndexedTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba,
                          TextureRecord& out, std::vector<uint16_t>& palette, std::string& error) {
    if (format != PIXELFORMAT_C4 && format != PIXELFORMAT_C8) {
        error = "the format is not C4 or C8";
        return false;
    }
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || rgba.size() != size_t(width) * height) {
        error = "the image must be 1 to 1024 pixels on each side";
        return false;
    }
    const size_t most = format == PIXELFORMAT_C4 ? 16 : 256;
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        const auto known = std::find(colours.begin(), colours.end(), rgba[i]);
        if (known == colours.end() && colours.size() == most) {
            error = "the image has more than " + std::to_string(most) + " colours";
            return false;
        }
        indices[i] = uint8_t(known - colours.begin());
        if (known == colours.end()) colours.push_back(rgba[i]);
    }
    out = IndexedTexture(format, width, height, indices);
    palette.clear();
    for (uint32_t c : colours) palette.push_back(PackRgb5a3(c));
    return true;
}

bool EncodeTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba, bool mips,
                   TextureRecord& out, std::string& error) {
    if (IsColorIndexed(format) || !IsTextureFormat(format)) {
        error = "the format is not a direct-colour texture format";
        return false;
    }
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || rgba.size() != size_t(width) * height) {
        error = "the image must be 1 to 1024 pixels on each side";
        return false;
    }
    out = TextureRecord{format, width, height, {}};
    const uint32_t levels = mips ? DefaultMipLevelCount(width, height) : 1;
    std::vector<uint32_t> image = rgba;
    uint32_t w = width, h = height;
    for (uint32_t l = 0; l < levels; ++l) {
        std::vector<uint8_t> level(TextureLevelSize(w, h, BitsPerPixel(format)), 0);
        if (!platform::gx::EncodeTexture(GxTextureFormat(format), image, w, h, level)) {
            error = "the texel encoder does not write this format";
            return false;
        }
        out.levels.push_back(std::move(level));
        if (l + 1 < levels) {
            image = HalveImage(image, w, h);
            w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
        }
    }
    return true;
}

TextureRecord IndexedTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices) {
    TextureRecord t{format, width, height, {}};
    const uint32_t b = BitsPerPixel(format), stride = TextureHelper::GetSrcStride(width, b);
    std::vector<uint8_t> linear(size_t(stride) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = indices[size_t(y) * width + x];
            if (b == 8)
                linear[size_t(y) * stride + x] = v;
            else
                linear[size_t(y) * stride + x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
        }
    std::vector<uint8_t> level(TextureLevelSize(width, height, b), 0);
    TextureTile(level.data(), linear.data(), width, height, b, stride, format);
    t.levels.push_back(std::move(level));
    return t;
}

uint32_t RenderResourceWriter::AddBytes(uint32_t typeId, std::vector<uint8_t> bytes, uint32_t align) {
    return Arena().AddObject(typeId, std::move(bytes), align);
}

uint32_t RenderResourceWriter::AddTexture(const TextureRecord& t, uint8_t flags) {
    std::vector<uint8_t> b(32, 0);
    Put32(b, 0, Texture::TYPE_2D);
    Put32(b, 4, t.format);
    Put16(b, 8, t.width);
    Put16(b, 10, t.height);
    b[12] = uint8_t(t.levels.size());
    b[13] = flags;
    for (const std::vector<uint8_t>& level : t.levels) b.insert(b.end(), level.begin(), level.end());
    return AddBytes(Texture::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddPalette(uint32_t format, const std::vector<uint16_t>& entries) {
    std::vector<uint8_t> b(32 + zt::SizeAlign(uint32_t(entries.size()) * 2, 32), 0);
    Put32(b, 0, format);
    Put16(b, 4, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) Put16(b, uint32_t(32 + 2 * i), entries[i]);
    return AddBytes(Palette::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddPixelBuffer(const PixelBuffer::Parameters& p) {
    return AddBytes(PixelBuffer::kTypeId, Build<PixelBuffer>(p, sizeof(PixelBuffer)), 4);
}

uint32_t RenderResourceWriter::AddVertexBuffer(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(32, 0);
    Put32(b, 0, uint32_t(data.size()));
    Put32(b, 4, 1);
    b.insert(b.end(), data.begin(), data.end());
    return AddBytes(VertexBuffer::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddVertexList(const std::vector<uint8_t>& listData) {
    const uint32_t n = uint32_t(listData.size());
    std::vector<uint8_t> b(32 + DisplayListSize(n), 0);
    Put32(b, 0, n);
    Put32(b, 4, kTypeDisplayList);
    std::memcpy(b.data() + 35, listData.data(), n);
    return AddBytes(VertexBuffer::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddIndexBuffer(uint32_t depth, const std::vector<uint16_t>& indices) {
    const uint32_t n = uint32_t(indices.size()), bytes = n * depth / 8;
    std::vector<uint8_t> b(32 + bytes, 0);
    Put32(b, 0, 1);
    Put32(b, 4, depth);
    Put32(b, 8, bytes);
    Put32(b, 12, n);
    for (uint32_t i = 0; i < n; ++i) {
        if (depth == 8)
            b[32 + i] = uint8_t(indices[i]);
        else
            Put16(b, 32 + 2 * i, indices[i]);
    }
    return AddBytes(IndexBuffer::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddIndexList(const std::vector<uint8_t>& listData, uint32_t numIndices) {
    const uint32_t n = uint32_t(listData.size());
    std::vector<uint8_t> b(32 + DisplayListSize(n), 0);
    Put32(b, 0, kTypeDisplayList);
    Put32(b, 4, 16);
    Put32(b, 8, n);
    Put32(b, 12, numIndices);
    std::memcpy(b.data() + 35, listData.data(), n);
    return AddBytes(IndexBuffer::kTypeId, std::move(b), 32);
}

uint32_t RenderResourceWriter::AddVertexDescriptor(const VertexDescriptor::Parameters& p) {
    return AddBytes(VertexDescriptor::kTypeId,
                    Build<VertexDescriptor>(p, VertexDescriptor::GetResourceDescriptor(p).GetSize()), 4);
}

uint32_t RenderResourceWriter::AddProgramBuffer(uint32_t type, const std::string& programName) {
    std::vector<uint8_t> b(8, 0);
    Put32(b, 0, type);
    Put32(b, 4, programName.empty() ? 0 : ProgramBuffer::ProgramId(programName.c_str()));
    return AddBytes(ProgramBuffer::kTypeId, std::move(b), 4);
}

uint32_t RenderResourceWriter::AddMeshHelper(uint32_t indexBuffer, const std::vector<uint32_t>& vertexBuffers) {
    std::vector<uint32_t> ids;
    if (indexBuffer != kNullId) ids.push_back(indexBuffer);
    ids.insert(ids.end(), vertexBuffers.begin(), vertexBuffers.end());
    std::vector<uint8_t> b(ids.empty() ? 12 : 8 + 4 * ids.size(), 0);
    Put32(b, 0, indexBuffer != kNullId);
    Put32(b, 4, uint32_t(vertexBuffers.size()));
    for (size_t i = 0; i < ids.size(); ++i) Put32(b, uint32_t(8 + 4 * i), ids[i]);
    return AddBytes(MeshHelper::kTypeId, std::move(b), 4);
}

uint32_t RenderResourceWriter::AddSamplerState(const SamplerState::Parameters& p) {
    return AddBytes(SamplerState::kTypeId, Build<SamplerState>(p, sizeof(SamplerState)), 4);
}

uint32_t RenderResourceWriter::AddBlendState(const BlendState::Parameters& p) {
    return AddBytes(BlendState::kTypeId, Build<BlendState>(p, sizeof(BlendState)), 4);
}

uint32_t RenderResourceWriter::AddDepthStencilState(const DepthStencilState::Parameters& p) {
    return AddBytes(DepthStencilState::kTypeId, Build<DepthStencilState>(p, sizeof(DepthStencilState)), 4);
}

uint32_t RenderResourceWriter::AddRasterizerState(uint32_t cullMode) {
    std::vector<uint8_t> b(4, 0);
    Put32(b, 0, cullMode);
    return AddBytes(RasterizerState::kTypeId, std::move(b), 4);
}

uint32_t RenderResourceWriter::AddRenderTargetState(uint32_t renderTarget, uint32_t depthStencil) {
    std::vector<uint8_t> b(8, 0);
    Put32(b, 0, renderTarget);
    Put32(b, 4, depthStencil);
    return AddBytes(RenderTargetState::kTypeId, std::move(b), 4);
}

uint32_t RenderResourceWriter::AddVertexProgramState(uint32_t vertexDescriptor, uint32_t programBuffer) {
    std::vector<uint8_t> b(8, 0);
    Put32(b, 0, vertexDescriptor);
    Put32(b, 4, programBuffer);
    return AddBytes(VertexProgramState::kTypeId, std::move(b), 4);
}

namespace {
std::vector<uint8_t> Words(uint32_t a, uint32_t b, uint32_t c) {
    std::vector<uint8_t> bytes(12, 0);
    Put32(bytes, 0, a);
    Put32(bytes, 4, b);
    Put32(bytes, 8, c);
    return bytes;
}
}  // namespace

uint32_t RenderResourceWriter::AddDraw(uint32_t startVertex, uint32_t vertexCount, uint32_t primitiveType) {
    return AddBytes(DrawParameters::kTypeId, Words(startVertex, vertexCount, primitiveType), 4);
}

uint32_t RenderResourceWriter::AddDrawIndexed(uint32_t baseVertex, uint32_t indexCount, uint32_t primitiveType) {
    return AddBytes(DrawIndexedParameters::kTypeId, Words(baseVertex, indexCount, primitiveType), 4);
}

uint32_t RenderResourceWriter::AddClearColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return AddBytes(ClearColorParameters::kTypeId, {r, g, b, a}, 4);
}

uint32_t RenderResourceWriter::AddClearDepth(float depth) {
    std::vector<uint8_t> b(4, 0);
    uint32_t bits;
    std::memcpy(&bits, &depth, 4);
    Put32(b, 0, bits);
    return AddBytes(ClearDepthStencilParameters::kTypeId, std::move(b), 4);
}

uint32_t RenderResourceWriter::AddTextureTable(const std::vector<std::pair<std::string, uint32_t>>& textures,
                                               const std::vector<std::pair<std::string, uint32_t>>& palettes) {
    std::vector<worlddata::TocEntry> entries;
    for (const auto& [name, id] : textures) {
        worlddata::TocEntry e;
        e.name = name;
        e.guid = TextureKey(name);
        e.type = Texture::kTypeId;
        e.object = id;
        entries.push_back(e);
    }
    for (const auto& [name, id] : palettes) {
        worlddata::TocEntry e;
        e.name = name;
        e.guid = PaletteKey(name);
        e.type = assman::kAssetTocType_Palette;
        e.object = id;
        entries.push_back(e);
    }
    return mWorld.AddTableOfContents(entries, {});
}

}  // namespace corvalo::tools::render
