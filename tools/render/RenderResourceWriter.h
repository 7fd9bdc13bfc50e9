#pragma once
// Writes render resources and states into arenas, in the stored layout the render engine reads in
// place: textures in any tiled format with mip chains, palettes, raw and display-list buffers,
// vertex descriptors from element lists, program buffers by registered name, mesh helpers,
// states and draw and clear parameters. Texture arenas (".rg2") also carry a table of contents
// that lists each texture under the FNV-1 64 hash of "<name>.Texture".
#include <cstdint>
#include <string>
#include <vector>

#include "renderengine_base/States.h"
#include "tools/worlddata/WorldDataWriter.h"

namespace corvalo::tools::render {

inline constexpr uint32_t kNullId = 0x00400000u;  // a pointer left empty

// One texture's stored levels, each already in its tiled layout.
struct TextureRecord {
    uint32_t format = renderengine::PIXELFORMAT_NA;
    uint32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> levels;
};

// Encodes an RGBA image (0xRRGGBBAA, row by row) in a direct-colour format through the GP's
// texel encoder; with `mips`, the chain down to 1 x 1, each level a 2 x 2 box filter of the one
// above. False, with `error` set, for a format the encoder does not write.
bool EncodeTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba, bool mips,
                   TextureRecord& out, std::string& error);
// A colour-indexed level (C4 or C8) from one index per pixel, tiled by the engine's tilers.
TextureRecord IndexedTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices);
// A colour-indexed texture (C4 or C8) of an RGBA image and its RGB5A3 palette: one entry per
// distinct colour, in the order the image first uses them. False, with `error` set, for an image
// of more colours than the format indexes.
bool EncodeIndexedTexture(uint32_t format, uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba,
                          TextureRecord& out, std::vector<uint16_t>& palette, std::string& error);
// 0xRRGGBBAA as an RGB5A3 entry: opaque colours in 5 bits a channel, others in 4 with 3 of alpha.
uint16_t PackRgb5a3(uint32_t rgba);
// The FNV-1 64 key of "<name>.Texture".
uint64_t TextureKey(const std::string& name);
// The FNV-1 64 key of "<name>.Palette", under which a colour-indexed texture's palette is found.
uint64_t PaletteKey(const std::string& name);
// A format's name as the command line gives it ("RGB565", "C8", ...).
bool ParsePixelFormat(const std::string& name, uint32_t* format);
// The name ParsePixelFormat takes for `format`; null for a format it has no name for.
const char* PixelFormatName(uint32_t format);

class RenderResourceWriter {
public:
    explicit RenderResourceWriter(uint32_t arenaId, uint32_t base = 0x00400000u) : mWorld(arenaId, base) {}
    arena::ArenaWriter& Arena() { return mWorld.Arena(); }
    // World data objects (models, meshes, materials) that refer to this arena's render objects.
    worlddata::WorldDataWriter& World() { return mWorld; }

    uint32_t AddTexture(const TextureRecord& t, uint8_t flags = 0);
    uint32_t AddPalette(uint32_t format, const std::vector<uint16_t>& entries);
    uint32_t AddPixelBuffer(const renderengine::PixelBuffer::Parameters& p);
    uint32_t AddVertexBuffer(const std::vector<uint8_t>& data);
    // A display list: the list data behind the 3-byte header, which starts as opcode 0, count 0.
    uint32_t AddVertexList(const std::vector<uint8_t>& listData);
    uint32_t AddIndexBuffer(uint32_t depth, const std::vector<uint16_t>& indices);
    uint32_t AddIndexList(const std::vector<uint8_t>& listData, uint32_t numIndices);
    uint32_t AddVertexDescriptor(const renderengine::VertexDescriptor::Parameters& p);
    uint32_t AddProgramBuffer(uint32_t type, const std::string& programName);  // empty name: no program
    uint32_t AddMeshHelper(uint32_t indexBuffer, const std::vector<uint32_t>& vertexBuffers);  // kNullId: none
    uint32_t AddSamplerState(const renderengine::SamplerState::Parameters& p);
    uint32_t AddBlendState(const renderengine::BlendState::Parameters& p);
    uint32_t AddDepthStencilState(const renderengine::DepthStencilState::Parameters& p);
    uint32_t AddRasterizerState(uint32_t cullMode);
    uint32_t AddRenderTargetState(uint32_t renderTarget, uint32_t depthStencil);
    uint32_t AddVertexProgramState(uint32_t vertexDescriptor, uint32_t programBuffer);
    uint32_t AddDraw(uint32_t startVertex, uint32_t vertexCount, uint32_t primitiveType);
    uint32_t AddDrawIndexed(uint32_t baseVertex, uint32_t indexCount, uint32_t primitiveType);
    uint32_t AddClearColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    uint32_t AddClearDepth(float depth);
    // Prepared bytes (for broken fixtures).
    uint32_t AddBytes(uint32_t typeId, std::vector<uint8_t> bytes, uint32_t align = 32);

    // The table of contents of a texture arena: each texture under TextureKey(name), each palette
    // under PaletteKey(name).
    uint32_t AddTextureTable(const std::vector<std::pair<std::string, uint32_t>>& textures,
                             const std::vector<std::pair<std::string, uint32_t>>& palettes = {});

    std::vector<uint8_t> Write(arena::ArenaWriter::Layout* layout = nullptr) const { return mWorld.Write(layout); }

private:
    worlddata::WorldDataWriter mWorld;
};

// Loads an arena with the render types registered and prints each render object's fields;
// false, with the reason in `out`, when the file does not load.
bool DumpRenderArena(const uint8_t* data, size_t size, std::string& out);
// `corvalo-tool render texture IN.png OUT.rg2 --name N --format FMT [--mips]`, `render dump FILE`.
int RunRender(int argc, const char* const* argv);

}  // namespace corvalo::tools::render
