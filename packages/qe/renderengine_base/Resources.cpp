#include "renderengine_base/Resources.h"

#include <array>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/ResourceAllocator.h"
#include "ztcore/StringHash.h"
#include "ztmath/Scalar.h"

namespace renderengine {

namespace {

constexpr std::array kTextureFormats = {
    PIXELFORMAT_I4,    PIXELFORMAT_I8,    PIXELFORMAT_IA4,  PIXELFORMAT_IA8,   PIXELFORMAT_RGB565, PIXELFORMAT_RGB5A3,
    PIXELFORMAT_RGBA8, PIXELFORMAT_CMPR,  PIXELFORMAT_Z8,   PIXELFORMAT_Z16,   PIXELFORMAT_Z24X8,  PIXELFORMAT_R4,
    PIXELFORMAT_RA4,   PIXELFORMAT_RA8,   PIXELFORMAT_A8,   PIXELFORMAT_R8,    PIXELFORMAT_G8,     PIXELFORMAT_B8,
    PIXELFORMAT_RG8,   PIXELFORMAT_RB8,   PIXELFORMAT_Z4,   PIXELFORMAT_Z8M,   PIXELFORMAT_Z8L,    PIXELFORMAT_Z16L,
    PIXELFORMAT_C4,    PIXELFORMAT_C8,    PIXELFORMAT_C14X2,
};

constexpr std::array kPrimitiveTypes = {PRIMITIVETYPE_QUADS,     PRIMITIVETYPE_TRIANGLES, PRIMITIVETYPE_TRIANGLESTRIPS,
                                        PRIMITIVETYPE_TRIANGLEFAN, PRIMITIVETYPE_LINES,   PRIMITIVETYPE_LINESTRIP,
                                        PRIMITIVETYPE_POINTS};

uint32_t Max1(uint32_t v) { return v ? v : 1; }

// Registered programs: the only functions a program buffer may name.
struct ProgramTable {
    uint32_t ids[ProgramBuffer::kMaxPrograms];
    uint32_t count;
};
ProgramTable& Programs() {
    static ProgramTable table{};
    return table;
}

}  // namespace

bool IsTextureFormat(uint32_t format) {
    for (uint32_t f : kTextureFormats)
        if (f == format) return true;
    return false;
}

bool IsPrimitiveType(uint32_t type) {
    for (uint32_t t : kPrimitiveTypes)
        if (t == type) return true;
    return false;
}

uint32_t TextureLevelSize(uint32_t w, uint32_t h, uint32_t b) {
    uint32_t size;
    switch (b) {
    case 4: size = ((w + 7) & ~7u) * ((h + 7) & ~7u) / 2; break;
    case 8: size = ((w + 7) & ~7u) * ((h + 3) & ~3u); break;
    case 16: size = ((w + 3) & ~3u) * ((h + 3) & ~3u) * 2; break;
    case 32: size = ((w + 3) & ~3u) * ((h + 3) & ~3u) * 4; break;
    default: return 0;
    }
    return zt::SizeAlign(size, 32);
}

uint32_t TextureLevelStride(uint32_t w, uint32_t b) {
    switch (b) {
    case 4: return ((w + 7) & ~7u) / 2;
    case 8: return (w + 7) & ~7u;
    case 16: return ((w + 3) & ~3u) * 2;
    case 32: return ((w + 3) & ~3u) * 4;
    default: return 0;
    }
}

uint32_t DefaultMipLevelCount(uint32_t w, uint32_t h) {
    uint32_t m = w > h ? w : h, levels = 1;
    while (m > 1) m >>= 1, ++levels;
    return levels;
}

uint32_t TextureChainSize(uint32_t w, uint32_t h, uint32_t format, uint32_t levels) {
    uint32_t total = 0;
    for (uint32_t l = 0; l < levels && l < 32; ++l)
        total += TextureLevelSize(Max1(w >> l), Max1(h >> l), BitsPerPixel(format));
    return total;
}

// ---- Memory ----

zt::IResourceAllocator* GetRenderEngineAllocator() { return zt::ResourceAllocatorRegistry::GetDefaultAllocator(); }

zt::Resource AllocateRenderResource(const zt::ResourceDescriptor& d) {
    zt::IResourceAllocator* a = GetRenderEngineAllocator();
    zt::Resource r = a->DoAllocate(d, nullptr);
    if (r.m_baseResources[0] && !zt::core::IsInConsoleMemory(r.m_baseResources[0], d.GetSize())) {
        OSReport("renderengine: the resource allocator handed out memory outside console memory\n");
        a->DoFree(r);
        return zt::Resource();
    }
    return r;
}

void FreeRenderResource(const zt::Resource& r) {
    if (r) GetRenderEngineAllocator()->DoFree(r);
}

// ---- Texture ----

zt::ResourceDescriptor Texture::GetResourceDescriptor(const Parameters& p) {
    if (p.flags & FLAG_EXTERNAL_PIXELS) return {36, 32};
    const uint32_t levels = p.mipLevels ? p.mipLevels : DefaultMipLevelCount(p.width, p.height);
    return {TextureChainSize(p.width, p.height, p.format, levels) + 32, 32};
}

Texture* Texture::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* t = static_cast<Texture*>(r.m_baseResources[0]);
    if (!t) return nullptr;
    std::memset(t, 0, sizeof(Texture));
    t->m_type = p.type;
    t->m_format = p.format;
    t->m_width = uint16_t(p.width);
    t->m_height = uint16_t(p.height);
    t->m_flags = uint8_t(p.flags);
    t->m_numMipLevels = uint8_t(p.mipLevels ? p.mipLevels : DefaultMipLevelCount(p.width, p.height));
    if (p.flags & FLAG_EXTERNAL_PIXELS) {
        reinterpret_cast<ptr32<void>*>(t + 1)->set(p.buffer);
    }
    if (p.flags & FLAG_INVALIDATE)
        DCInvalidateRange(t->GetPixelData(), TextureChainSize(p.width, p.height, p.format, t->m_numMipLevels));
    return t;
}

Texture::Parameters Texture::GetParameters() const {
    Parameters p;
    p.type = m_type, p.format = m_format, p.flags = m_flags, p.width = m_width, p.height = m_height;
    p.mipLevels = m_numMipLevels;
    p.buffer = (m_flags & FLAG_EXTERNAL_PIXELS) ? const_cast<uint8_t*>(GetPixelData()) : nullptr;
    return p;
}

uint8_t* Texture::GetPixelData() {
    if (m_flags & FLAG_EXTERNAL_PIXELS) return static_cast<uint8_t*>(reinterpret_cast<ptr32<void>*>(this + 1)->get());
    return reinterpret_cast<uint8_t*>(this + 1);
}
const uint8_t* Texture::GetPixelData() const { return const_cast<Texture*>(this)->GetPixelData(); }

uint32_t Texture::LevelOffset(uint32_t level) const { return TextureChainSize(m_width, m_height, m_format, level); }

bool Texture::Lock(uint32_t flags, uint32_t mipLevel, uint32_t, Locked* out) {
    if (mipLevel >= m_numMipLevels) {
        OSReport("renderengine: Texture::Lock of level %u of a texture of %u levels refused\n", mipLevel,
                 unsigned(m_numMipLevels));
        return false;
    }
    const uint32_t w = Max1(uint32_t(m_width) >> mipLevel), h = Max1(uint32_t(m_height) >> mipLevel);
    out->texture = this;
    out->pixelData = GetPixelData() + LevelOffset(mipLevel);
    out->lockFlags = flags;
    out->stride = uint16_t(TextureLevelStride(w, BitsPerPixel(m_format)));
    out->width = uint16_t(w);
    out->height = uint16_t(h);
    out->mipLevel = uint8_t(mipLevel);
    out->pad = 0;
    return true;
}

void Texture::Unlock(const Locked& l) {
    if ((l.lockFlags & LOCK_CPU_WRITE) && !(l.lockFlags & LOCK_GP_WRITE)) {
        DCFlushRange(l.pixelData, TextureLevelSize(l.width, l.height, BitsPerPixel(m_format)));
        GXInvalidateTexAll();
    }
}

void Texture::Release() { Device::UnbindEverywhere(this); }
void Texture::Destruct(void* object) { static_cast<Texture*>(object)->Release(); }

// ---- Palette ----

bool Palette::IsPaletteFormat(uint32_t f) {
    return f == PIXELFORMAT_IA8 || f == PIXELFORMAT_RGB565 || f == PIXELFORMAT_RGB5A3;
}

zt::ResourceDescriptor Palette::GetResourceDescriptor(const Parameters& p) {
    return {32 + zt::SizeAlign(p.length * 2, 32), 32};
}

Palette* Palette::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* pal = static_cast<Palette*>(r.m_baseResources[0]);
    if (!pal) return nullptr;
    std::memset(pal, 0, sizeof(Palette));
    pal->m_format = p.format;
    pal->m_length = uint16_t(p.length);
    return pal;
}

void Palette::Release() { Device::UnbindEverywhere(this); }
void Palette::Destruct(void* object) { static_cast<Palette*>(object)->Release(); }

// ---- PixelBuffer ----

PixelBuffer* PixelBuffer::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* pb = static_cast<PixelBuffer*>(r.m_baseResources[0]);
    if (!pb) return nullptr;
    pb->m_type = p.type, pb->m_flags = p.flags, pb->m_width = p.width, pb->m_height = p.height;
    pb->m_format = p.format, pb->m_compressionType = p.compressionType;
    return pb;
}

PixelBuffer::Parameters PixelBuffer::GetParameters() const {
    return {m_type, m_flags, m_width, m_height, m_format, m_compressionType};
}

bool PixelBuffer::Resolve(Texture* texture, uint32_t mipLevel, uint32_t format, bool clear, bool boxFilter,
                          int32_t width, int32_t height) const {
    const uint32_t w = width > 0 ? uint32_t(width) : uint32_t(m_width);
    const uint32_t h = height > 0 ? uint32_t(height) : uint32_t(m_height);
    Texture::Locked locked;
    if (!texture || !texture->Lock(LOCK_CPU_WRITE | LOCK_GP_WRITE, mipLevel, 0, &locked)) return false;
    // The copy writes the (halved, with the box filter) rectangle in the copy format's layout
    // from the level's start; it must not run past the level.
    const uint32_t cw = boxFilter ? (w + 1) / 2 : w, ch = boxFilter ? (h + 1) / 2 : h;
    const uint32_t bytes = TextureLevelSize(cw, ch, BitsPerPixel(format));
    const uint32_t level = TextureLevelSize(locked.width, locked.height, BitsPerPixel(texture->m_format));
    if (bytes == 0 || bytes > level || cw > locked.width || ch > locked.height) {
        OSReport("renderengine: PixelBuffer::Resolve of %u x %u into a level of %u x %u refused\n", w, h,
                 unsigned(locked.width), unsigned(locked.height));
        texture->Unlock(locked);
        return false;
    }
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    GXSetTexCopySrc(0, 0, uint16_t(w), uint16_t(h));
    GXSetTexCopyDst(locked.width, locked.height, GxTextureFormat(format), boxFilter);
    GXCopyTex(locked.pixelData, clear);
    GXPixModeSync();
    if (const GXRenderModeObj* mode = Device::GetVideoModeInUse())
        GXSetCopyFilter(mode->aa, mode->sample_pattern, GX_TRUE, mode->vfilter);
    GXInvalidateTexAll();
    texture->Unlock(locked);
    return true;
}

// ---- VertexBuffer ----

zt::ResourceDescriptor VertexBuffer::GetResourceDescriptor(const Parameters& p) {
    return {(p.type == kTypeDisplayList ? DisplayListSize(p.bufferSize) : p.bufferSize) + 32, 32};
}

namespace {
// A list header of opcode 0 and count 0; the padding behind the list's data zeroed.
void InitDisplayList(uint8_t* list, uint32_t dataSize) {
    list[0] = list[1] = list[2] = 0;
    const uint32_t end = 3 + dataSize, padded = DisplayListSize(dataSize);
    if (end < padded) std::memset(list + end, 0, padded - end);
}
}  // namespace

VertexBuffer* VertexBuffer::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* vb = static_cast<VertexBuffer*>(r.m_baseResources[0]);
    if (!vb) return nullptr;
    std::memset(vb, 0, sizeof(VertexBuffer));
    vb->m_bufferSize = p.bufferSize;
    vb->m_type = p.type;
    if (p.type == kTypeDisplayList) InitDisplayList(vb->Data(), p.bufferSize);
    return vb;
}

bool VertexBuffer::Lock(uint32_t flags, BatchIterator* out, uint32_t offset, uint32_t size) {
    out->m_lockedBuffer = Data() + offset + (IsDisplayList() ? 3 : 0);
    out->m_vb = this;
    out->m_flags = flags;
    out->m_bufferSize = size ? size : uint32_t(m_bufferSize);
    return true;
}

void VertexBuffer::Unlock(const BatchIterator& it) {
    if (!(it.m_flags & LOCK_CPU_WRITE)) return;
    DCFlushRange(it.m_lockedBuffer, it.m_bufferSize);
    if (!IsDisplayList()) GXInvalidateVtxCache();
}

void VertexBuffer::Release() const { Device::UnbindEverywhere(this); }
void VertexBuffer::Destruct(void* object) { static_cast<VertexBuffer*>(object)->Release(); }

// ---- IndexBuffer ----

zt::ResourceDescriptor IndexBuffer::GetResourceDescriptor(const Parameters& p) {
    if (p.m_type == kTypeDisplayList) return {DisplayListSize(p.m_bufferSize) + 32, 32};
    return {p.n_numIndices * p.m_depth / 8 + 32, 32};
}

IndexBuffer* IndexBuffer::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* ib = static_cast<IndexBuffer*>(r.m_baseResources[0]);
    if (!ib) return nullptr;
    std::memset(ib, 0, sizeof(IndexBuffer));
    ib->m_type = p.m_type;
    ib->m_depth = p.m_depth;
    ib->m_numIndices = p.n_numIndices;
    ib->m_bufferSize = p.m_type == kTypeDisplayList ? p.m_bufferSize : p.n_numIndices * p.m_depth / 8;
    if (p.m_type == kTypeDisplayList) InitDisplayList(ib->Data(), p.m_bufferSize);
    return ib;
}

bool IndexBuffer::Lock(uint32_t flags, Locked* out) {
    out->indices = Data() + (IsDisplayList() ? 3 : 0);
    out->flags = flags;
    return true;
}

void IndexBuffer::Unlock(const Locked& l) {
    if ((l.flags & LOCK_CPU_WRITE) && IsDisplayList()) DCFlushRange(Data(), DisplayListSize(m_bufferSize));
}

uint32_t IndexBuffer::Index(uint32_t i) const {
    const uint8_t* d = Data();
    return m_depth == 8 ? d[i] : uint32_t(d[2 * i]) << 8 | d[2 * i + 1];
}

void IndexBuffer::Release() const { Device::UnbindEverywhere(this); }
void IndexBuffer::Destruct(void* object) { static_cast<IndexBuffer*>(object)->Release(); }

// ---- VertexDescriptor ----

zt::ResourceDescriptor VertexDescriptor::GetResourceDescriptor(const Parameters& p) {
    uint32_t n = 0;
    for (const ParameterElement& e : p.elements) n += e.format != VERTEXFORMAT_UNUSED;
    return {11 * n + 2, 4};
}

namespace {
uint8_t CountCode(uint32_t attr, uint32_t format, bool nbt3) {
    const uint32_t comps = VertexFormatComponents(format);
    if (attr == ELEMENTTYPE_POS) return comps == 2 ? GX_POS_XY : GX_POS_XYZ;
    if (attr == ELEMENTTYPE_NRM) return GX_NRM_XYZ;
    if (attr == ELEMENTTYPE_NBT) return nbt3 ? GX_NRM_NBT3 : GX_NRM_NBT;
    if (attr == ELEMENTTYPE_CLR0 || attr == ELEMENTTYPE_CLR1) return comps == 3 ? GX_CLR_RGB : GX_CLR_RGBA;
    if (attr >= ELEMENTTYPE_TEX0 && attr <= ELEMENTTYPE_TEX7) return comps == 1 ? GX_TEX_S : GX_TEX_ST;
    return 255;
}

// The format a runtime element stands for.
uint32_t FormatOf(const VertexDescriptor::Element& e) {
    const bool color = e.attr == ELEMENTTYPE_CLR0 || e.attr == ELEMENTTYPE_CLR1;
    if (color) {
        static constexpr uint32_t kColors[] = {VERTEXFORMAT_COLOR_RGB565, VERTEXFORMAT_COLOR_RGB8,
                                               VERTEXFORMAT_COLOR_RGBX8,  VERTEXFORMAT_COLOR_RGBA4,
                                               VERTEXFORMAT_COLOR_RGBA6,  VERTEXFORMAT_COLOR_RGBA8};
        return e.type < 6 ? kColors[e.type] : VERTEXFORMAT_UNUSED;
    }
    uint32_t comps;
    if (e.attr == ELEMENTTYPE_POS) comps = e.cnt == GX_POS_XY ? 2 : 3;
    else if (e.attr == ELEMENTTYPE_NRM) comps = 3;
    else if (e.attr == ELEMENTTYPE_NBT) comps = 9;
    else if (e.attr >= ELEMENTTYPE_TEX0 && e.attr <= ELEMENTTYPE_TEX7) comps = e.cnt == GX_TEX_S ? 1 : 2;
    else comps = 1;
    static constexpr uint32_t kSize[] = {1, 1, 2, 2, 4};
    if (e.type > 4) return VERTEXFORMAT_UNUSED;
    return (kSize[e.type] * comps) << 16 | comps << 8 | e.type;
}
}  // namespace

VertexDescriptor* VertexDescriptor::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* vd = static_cast<VertexDescriptor*>(r.m_baseResources[0]);
    if (!vd) return nullptr;
    uint32_t running[kNumVertexStreams] = {};
    bool seen[kNumVertexStreams] = {};
    uint32_t n = 0, streams = 0;
    Element* out = vd->Elements();
    for (const ParameterElement& pe : p.elements) {
        if (pe.format == VERTEXFORMAT_UNUSED) continue;
        const uint32_t stream = pe.stream < kNumVertexStreams ? pe.stream : 0;
        const bool nbt3 = pe.type == ELEMENTTYPE_NBT3;
        Element& e = out[n++];
        e.attr = uint8_t(nbt3 ? uint32_t(ELEMENTTYPE_NBT) : pe.type);
        e.cnt = CountCode(e.attr, pe.format, nbt3);
        e.type = uint8_t(pe.format);
        e.attributeType = pe.attributeType;
        e.frac = pe.frac;
        e.stride = pe.stride;
        e.stream = pe.stream;
        e.pad = 0;
        e.offset = uint16_t(pe.offset == 0xFFFFFFFF ? running[stream] : pe.offset);
        if (!seen[stream]) seen[stream] = true, ++streams;
        running[stream] += VertexFormatBytes(pe.format);
    }
    for (uint32_t i = 0; i < n; ++i)
        if (out[i].stride == 0) out[i].stride = uint8_t(running[out[i].stream < kNumVertexStreams ? out[i].stream : 0]);
    vd->m_numStreams = uint8_t(streams);
    vd->m_numElements = uint8_t(n);
    return vd;
}

VertexDescriptor::Parameters VertexDescriptor::GetParameters() const {
    Parameters p;
    const Element* e = Elements();
    for (uint32_t i = 0; i < m_numElements && i < kMaxElements; ++i) {
        ParameterElement& pe = p.elements[i];
        pe.attributeType = e[i].attributeType;
        pe.type = e[i].attr == ELEMENTTYPE_NBT && e[i].cnt == GX_NRM_NBT3 ? uint32_t(ELEMENTTYPE_NBT3) : e[i].attr;
        pe.format = FormatOf(e[i]);
        pe.offset = e[i].offset;
        pe.frac = e[i].frac, pe.stride = e[i].stride, pe.stream = e[i].stream;
    }
    return p;
}

// ---- ProgramBuffer ----

uint32_t ProgramBuffer::ProgramId(const char* name) {
    const uint32_t id = ::stringhash32(name);
    return id ? id : 1;
}

uint32_t ProgramBuffer::RegisterProgram(const char* name, ProgramFunction fn) {
    ProgramTable& t = Programs();
    const uint32_t id = ProgramId(name);
    const void* f = reinterpret_cast<const void*>(fn);
    if (IsRegisteredProgram(id)) return zt::core::HostFunctionRegistry::Find(id) == f ? id : 0;
    if (!fn || t.count == kMaxPrograms) return 0;
    // Fails when another function holds the id.
    if (!zt::core::HostFunctionRegistry::Register(id, f, name)) return 0;
    t.ids[t.count++] = id;
    return id;
}

bool ProgramBuffer::IsRegisteredProgram(uint32_t id) {
    if (id == 0) return true;
    const ProgramTable& t = Programs();
    for (uint32_t i = 0; i < t.count; ++i)
        if (t.ids[i] == id) return true;
    return false;
}

ProgramBuffer* ProgramBuffer::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* pb = static_cast<ProgramBuffer*>(r.m_baseResources[0]);
    if (!pb) return nullptr;
    const uint32_t id = p.m_buffer ? zt::core::HostFunctionRegistry::IdOf(reinterpret_cast<const void*>(p.m_buffer)) : 0;
    if (p.m_buffer && (id == 0 || !IsRegisteredProgram(id))) {
        OSReport("renderengine: ProgramBuffer::Initialize with a function that is not a registered program\n");
        return nullptr;
    }
    pb->m_type = p.m_type;
    pb->m_buffer.setId(id);
    return pb;
}

ProgramBuffer::Parameters ProgramBuffer::GetParameters() const {
    Parameters p;
    p.m_type = m_type;
    p.m_buffer = IsRegisteredProgram(m_buffer.id()) ? m_buffer.get() : nullptr;
    return p;
}

void ProgramBuffer::Run() const {
    if (m_buffer.id() == 0 || !IsRegisteredProgram(m_buffer.id())) return;
    if (ProgramFunction fn = m_buffer.get()) fn();
}

// ---- MeshHelper ----

zt::ResourceDescriptor MeshHelper::GetResourceDescriptor(const Parameters& p) {
    uint32_t count = 0;
    if (p.indexBuffers[0]) ++count;
    for (const VertexBuffer* vb : p.vertexBuffers) {
        if (!vb) break;
        ++count;
    }
    return {12 + 4 * (count ? count - 1 : 0), 4};
}

MeshHelper* MeshHelper::Initialize(const zt::Resource& r, const Parameters& p) {
    auto* m = static_cast<MeshHelper*>(r.m_baseResources[0]);
    if (!m) return nullptr;
    uint32_t ni = p.indexBuffers[0] ? 1 : 0, nv = 0;
    while (nv < kNumVertexStreams && p.vertexBuffers[nv]) ++nv;
    m->m_numIndexBuffers = ni;
    m->m_numVertexBuffers = nv;
    ptr32<void>* slots = m->Buffers();
    if (ni) slots[0].set(const_cast<IndexBuffer*>(p.indexBuffers[0]));
    for (uint32_t i = 0; i < nv; ++i) slots[ni + i].set(const_cast<VertexBuffer*>(p.vertexBuffers[i]));
    return m;
}

MeshHelper::Parameters MeshHelper::GetParameters() const {
    Parameters p;
    const uint32_t ni = m_numIndexBuffers ? 1 : 0;
    if (ni) p.indexBuffers[0] = static_cast<const IndexBuffer*>(Buffers()[0].get());
    for (uint32_t i = 0; i < m_numVertexBuffers && i < kNumVertexStreams; ++i)
        p.vertexBuffers[i] = static_cast<const VertexBuffer*>(Buffers()[ni + i].get());
    return p;
}

// ---- Clear parameters ----

void ClearColorParameters::SetColor(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) m_color[i] = uint8_t(zt::math::fpu::detail::TruncToInt32(c[i] * 255.0f));
}

uint32_t ClearDepthStencilParameters::DepthValue() const {
    return uint32_t(zt::math::fpu::detail::TruncToInt32(float(m_depth) * 16777215.0f)) & 0xFFFFFF;
}

}  // namespace renderengine
