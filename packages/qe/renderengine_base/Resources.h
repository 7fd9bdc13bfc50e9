#pragma once
// The render resources: objects the graphics processor reads, each built in place at the start
// of block 0 of a resource whose size and alignment the type computes (GetResourceDescriptor),
// with one layout whether built at run time or loaded from an arena. Loaded objects are checked
// against their entry's size and fixed up in place (ArenaCallbacks.h); Release (and the arena
// destruct callback) unbinds an object from the device before its memory goes.

#include <cstdint>

#include "renderengine_base/RenderTypes.h"
#include "ztcore/Endian.h"
#include "ztcore/HostFunctionRegistry.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Resource.h"

namespace zt {
class IResourceAllocator;
}

namespace renderengine {

using zt::core::be;
using zt::core::ptr32;

// Bytes of one level in the tiled layout (a multiple of 32) and of one row of tiles.
uint32_t TextureLevelSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
uint32_t TextureLevelStride(uint32_t width, uint32_t bitsPerPixel);
uint32_t DefaultMipLevelCount(uint32_t width, uint32_t height);  // full chain to 1 x 1
// Sum of the sizes of levels [0, levels).
uint32_t TextureChainSize(uint32_t width, uint32_t height, uint32_t format, uint32_t levels);

// ---- Texture (0x200E8) ----

class Texture {
public:
    static constexpr uint32_t kTypeId = 0x200E8;
    enum Type : int32_t { TYPE_NA = -1, TYPE_2D = 1 };
    enum : uint8_t { FLAG_EXTERNAL_PIXELS = 1, FLAG_INVALIDATE = 2 };

    struct Parameters {
        uint32_t type = uint32_t(TYPE_NA), format = PIXELFORMAT_NA, flags = 0, width = 0, height = 0, mipLevels = 0;
        void* buffer = nullptr;  // the pixels, with flag bit 0
    };
    struct Locked {
        Texture* texture;
        uint8_t* pixelData;
        uint32_t lockFlags;
        uint16_t stride, width, height;
        uint8_t mipLevel, pad;
    };

    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static Texture* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const;
    // Fills `out` for level `mipLevel`; false, with a report, for a level it does not have.
    bool Lock(uint32_t flags, uint32_t mipLevel, uint32_t face, Locked* out);
    void Unlock(const Locked& locked);
    uint8_t* GetPixelData();
    const uint8_t* GetPixelData() const;
    uint32_t LevelOffset(uint32_t level) const;  // from the pixel data
    void Release();
    static void Destruct(void* object);

    be<uint32_t> m_type;
    be<uint32_t> m_format;
    be<uint16_t> m_width;
    be<uint16_t> m_height;
    uint8_t m_numMipLevels;
    uint8_t m_flags;
    uint8_t m_pad[18];
};
static_assert(sizeof(Texture) == 32);

// ---- Palette (0x200FB) ----

class Palette {
public:
    static constexpr uint32_t kTypeId = 0x200FB;
    struct Parameters {
        uint32_t format = PIXELFORMAT_NA;  // IA8, RGB565 or RGB5A3
        uint32_t length = 0;               // entries
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static Palette* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const { return {m_format, m_length}; }
    be<uint16_t>* Entries() { return reinterpret_cast<be<uint16_t>*>(this + 1); }
    const be<uint16_t>* Entries() const { return reinterpret_cast<const be<uint16_t>*>(this + 1); }
    static bool IsPaletteFormat(uint32_t format);
    void Release();
    static void Destruct(void* object);

    be<uint32_t> m_format;
    be<uint16_t> m_length;
    uint8_t m_pad[26];
};
static_assert(sizeof(Palette) == 32);

// ---- PixelBuffer (0x200E7): the EFB as a target; owns no pixels ----

class PixelBuffer {
public:
    static constexpr uint32_t kTypeId = 0x200E7;
    enum Type : int32_t { TYPE_NA = -1, TYPE_RENDERTARGET = 0, TYPE_DEPTHSTENCIL = 1 };
    struct Parameters {
        uint32_t type = uint32_t(TYPE_NA), flags = 1, width = 0, height = 0, format = PIXELFORMAT_NA,
                 compressionType = 0;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(PixelBuffer), 4}; }
    static PixelBuffer* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const;
    // Copies the EFB rectangle (0, 0, width, height) into a texture level; width or height of 0
    // or less mean the buffer's own. False, with a report and nothing copied, when the level does
    // not exist or the copy would not fit in it.
    bool Resolve(Texture* texture, uint32_t mipLevel, uint32_t format, bool clear, bool boxFilter, int32_t width,
                 int32_t height) const;
    static void Destruct(void*) {}

    be<uint32_t> m_type;
    be<uint32_t> m_flags;
    be<uint32_t> m_width;
    be<uint32_t> m_height;
    be<uint32_t> m_format;
    be<uint32_t> m_compressionType;
};
static_assert(sizeof(PixelBuffer) == 24);

// A display list kept in a buffer: opcode and count, then the list bytes.
inline constexpr uint32_t kTypeDisplayList = 4;
// Bytes a display list of `dataSize` bytes of data occupies with its 3-byte header.
constexpr uint32_t DisplayListSize(uint32_t dataSize) { return (dataSize + 34) & ~31u; }
// The list's header: the primitive opcode and the u16 vertex count.
inline constexpr uint32_t kDisplayListHeaderSize = 3;

// ---- VertexBuffer (0x200EA) ----

class VertexBuffer {
public:
    static constexpr uint32_t kTypeId = 0x200EA;
    struct Parameters {
        uint32_t type = 1, bufferSize = 0;
    };
    struct BatchIterator {
        uint8_t* m_lockedBuffer;
        const VertexBuffer* m_vb;
        uint32_t m_flags;
        uint32_t m_bufferSize;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static VertexBuffer* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const { return {m_type, m_bufferSize}; }
    bool Lock(uint32_t flags, BatchIterator* out, uint32_t offset, uint32_t size);
    void Unlock(const BatchIterator& it);
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    bool IsDisplayList() const { return m_type == kTypeDisplayList; }
    void Release() const;
    static void Destruct(void* object);

    be<uint32_t> m_bufferSize;
    be<uint32_t> m_type;
    uint8_t m_pad[24];
};
static_assert(sizeof(VertexBuffer) == 32);

// ---- IndexBuffer (0x200EB) ----

class IndexBuffer {
public:
    static constexpr uint32_t kTypeId = 0x200EB;
    struct Parameters {
        uint32_t m_type = 1, m_depth = 0xFFFFFFFF, m_bufferSize = 0, n_numIndices = 0;
    };
    struct Locked {
        uint8_t* indices;
        uint32_t flags;
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static IndexBuffer* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const { return {m_type, m_depth, m_bufferSize, m_numIndices}; }
    bool Lock(uint32_t flags, Locked* out);
    void Unlock(const Locked& locked);
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + 32; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + 32; }
    bool IsDisplayList() const { return m_type == kTypeDisplayList; }
    uint32_t Index(uint32_t i) const;  // plain buffers
    void Release() const;
    static void Destruct(void* object);

    be<uint32_t> m_type;
    be<uint32_t> m_depth;
    be<uint32_t> m_bufferSize;
    be<uint32_t> m_numIndices;
    uint8_t m_pad[16];
};
static_assert(sizeof(IndexBuffer) == 32);

// ---- VertexDescriptor (0x200E9) ----

class VertexDescriptor {
public:
    static constexpr uint32_t kTypeId = 0x200E9;
    static constexpr uint32_t kMaxElements = 21;
    struct ParameterElement {
        uint8_t attributeType = ATTRIBUTETYPE_DIRECT;
        uint32_t type = ELEMENTTYPE_NA;
        uint32_t format = VERTEXFORMAT_UNUSED;
        uint32_t offset = 0xFFFFFFFF;  // all ones: after the stream's previous elements
        uint8_t frac = 0, stride = 0, stream = 0, pad = 0;
    };
    struct Parameters {
        ParameterElement elements[kMaxElements];
    };
    struct Element {
        uint8_t attr, cnt, type, attributeType, frac, stride, stream, pad;
        be<uint16_t> offset;
    };
    static_assert(sizeof(Element) == 10);

    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static VertexDescriptor* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const;
    Element* Elements() { return reinterpret_cast<Element*>(reinterpret_cast<uint8_t*>(this) + 2); }
    const Element* Elements() const { return reinterpret_cast<const Element*>(reinterpret_cast<const uint8_t*>(this) + 2); }
    static void Destruct(void*) {}

    uint8_t m_numStreams;
    uint8_t m_numElements;
};
static_assert(sizeof(VertexDescriptor) == 2);

// ---- ProgramBuffer (0x200EC) ----

// A routine that programs the GP's vertex or pixel pipeline. Data name it by the id of a
// registered program; an id not registered is refused when the data arrive, never called.
using ProgramFunction = void (*)();

class ProgramBuffer {
public:
    static constexpr uint32_t kTypeId = 0x200EC;
    static constexpr uint32_t kMaxPrograms = 256;
    enum Type : int32_t { TYPE_NA = -1, TYPE_VERTEX = 0, TYPE_PIXEL = 1 };
    struct Parameters {
        uint32_t m_type = uint32_t(TYPE_NA), m_size = 0;
        ProgramFunction m_buffer = nullptr;
    };
    // The id data store for a program name.
    static uint32_t ProgramId(const char* name);
    // Registers a program under its name; returns its id, 0 when the name's id is taken or the
    // table is full.
    static uint32_t RegisterProgram(const char* name, ProgramFunction fn);
    static bool IsRegisteredProgram(uint32_t id);  // 0 (no program) counts as registered

    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters&) { return {sizeof(ProgramBuffer), 4}; }
    // Null when the function is not a registered program.
    static ProgramBuffer* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const;
    void Run() const;  // calls the program, when there is one
    static void Destruct(void*) {}

    be<uint32_t> m_type;
    zt::core::fnid32<ProgramFunction> m_buffer;
};
static_assert(sizeof(ProgramBuffer) == 8);

// ---- MeshHelper (0x20081) ----

class MeshHelper {
public:
    static constexpr uint32_t kTypeId = 0x20081;
    struct Parameters {
        const IndexBuffer* indexBuffers[1] = {};
        const VertexBuffer* vertexBuffers[kNumVertexStreams] = {};
    };
    static zt::ResourceDescriptor GetResourceDescriptor(const Parameters& p);
    static MeshHelper* Initialize(const zt::Resource& r, const Parameters& p);
    Parameters GetParameters() const;
    ptr32<void>* Buffers() { return reinterpret_cast<ptr32<void>*>(this + 1); }
    const ptr32<void>* Buffers() const { return reinterpret_cast<const ptr32<void>*>(this + 1); }
    static void Destruct(void*) {}
    static void RegisterArenaReadCallbacks();

    be<uint32_t> m_numIndexBuffers;
    be<uint32_t> m_numVertexBuffers;
};
static_assert(sizeof(MeshHelper) == 8);

// ---- Draw and clear parameters ----

struct DrawParameters {
    static constexpr uint32_t kTypeId = 0x200E6;
    be<uint32_t> m_startVertex;
    be<uint32_t> m_vertexCount;
    be<uint32_t> m_primitiveType;
    static void EndianSwapFixup(DrawParameters*) {}
    static void EndianSwapUnfix(DrawParameters*) {}
};
static_assert(sizeof(DrawParameters) == 12);

struct DrawIndexedParameters {
    static constexpr uint32_t kTypeId = 0x200E5;
    be<uint32_t> m_baseVertex;
    be<uint32_t> m_indexCount;
    be<uint32_t> m_primitiveType;
    static void EndianSwapFixup(DrawIndexedParameters*) {}
    static void EndianSwapUnfix(DrawIndexedParameters*) {}
};
static_assert(sizeof(DrawIndexedParameters) == 12);

struct ClearColorParameters {
    static constexpr uint32_t kTypeId = 0x200E3;
    uint8_t m_color[4];  // red, green, blue, alpha
    // Components in 0-1; each is 255 x value truncated toward zero, its low byte kept.
    void SetColor(float r, float g, float b, float a);
};
static_assert(sizeof(ClearColorParameters) == 4);

struct ClearDepthStencilParameters {
    static constexpr uint32_t kTypeId = 0x200E4;
    be<float> m_depth;
    uint32_t DepthValue() const;  // 24-bit copy-clear depth
};
static_assert(sizeof(ClearDepthStencilParameters) == 4);

// Memory of every render object: the registry's default resource allocator. Render objects are
// reached through console addresses, so that allocator must hand out console memory; blocks
// that are not are given back and the allocation fails (an empty resource).
zt::IResourceAllocator* GetRenderEngineAllocator();
zt::Resource AllocateRenderResource(const zt::ResourceDescriptor& descriptor);
void FreeRenderResource(const zt::Resource& resource);

}  // namespace renderengine
