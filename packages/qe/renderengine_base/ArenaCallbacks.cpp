#include "renderengine_base/ArenaCallbacks.h"

#include <cstdio>

#include "platform/os/OSReport.h"
#include "renderengine_base/States.h"
#include "ztarena_base/FixupArchive.h"

namespace renderengine {

namespace {

using zt::core::arena::Arena;
using zt::core::arena::ArenaDictEntry;
using zt::core::arena::ArenaIterator;
using zt::core::arena::fixup_archive;

bool Refuse(const char* type, const char* why) {
    OSReport("renderengine: a loaded %s is refused: %s\n", type, why);
    return false;
}

// A stored pointer names an entry of the given type of at least `minSize` bytes, or, when
// `nullable`, the null object.
bool NamesEntry(Arena* arena, uint32_t id, uint32_t typeId, uint32_t minSize, bool nullable) {
    if (id == zt::core::arena::kNullObjectId) return nullable;
    const ArenaDictEntry* e = arena ? arena->IdToEntry(id) : nullptr;
    return e && uint32_t(e->typeId) == typeId && uint32_t(e->size) >= minSize && e->ptr.get() != nullptr;
}

template <typename T> void Track(Arena* arena, void* object, ptr32<T>& field) {
    fixup_archive ar(object, arena);
    ar.DoTrackPointer(field);
}

uint64_t LevelsSize(const Texture& t) {
    return TextureChainSize(t.m_width, t.m_height, t.m_format, t.m_numMipLevels);
}

// ---- Checks of loaded objects; each runs before anything is written ----

bool CheckTexture(Texture& t, ArenaIterator* it) {
    if (int32_t(uint32_t(t.m_type)) != Texture::TYPE_2D) return Refuse("texture", "type is not 2D");
    if (!IsTextureFormat(t.m_format)) return Refuse("texture", "unknown pixel format");
    if (t.m_flags & Texture::FLAG_EXTERNAL_PIXELS) return Refuse("texture", "pixels stored elsewhere");
    // The GP samples at most 1024 x 1024, which also keeps the level sums within 32 bits.
    if (t.m_width == 0 || t.m_height == 0 || t.m_width > 1024 || t.m_height > 1024) return Refuse("texture", "size");
    if (t.m_numMipLevels == 0 || t.m_numMipLevels > DefaultMipLevelCount(t.m_width, t.m_height))
        return Refuse("texture", "level count");
    if (LevelsSize(t) + 32 > it->m_objectSize) return Refuse("texture", "levels larger than the object");
    return true;
}

bool CheckPalette(Palette& p, ArenaIterator* it) {
    if (!Palette::IsPaletteFormat(p.m_format)) return Refuse("palette", "format");
    if (p.m_length == 0 || p.m_length > 16384) return Refuse("palette", "length");
    if (32 + zt::SizeAlign(uint32_t(p.m_length) * 2, 32) > it->m_objectSize) return Refuse("palette", "entries beyond the object");
    return true;
}

bool CheckPixelBuffer(PixelBuffer& pb, ArenaIterator*) {
    const int32_t type = int32_t(uint32_t(pb.m_type));
    if (type != PixelBuffer::TYPE_RENDERTARGET && type != PixelBuffer::TYPE_DEPTHSTENCIL) return Refuse("pixel buffer", "type");
    if (pb.m_format > PIXELFORMAT_RGB565_Z16 || pb.m_compressionType > COMPRESSIONTYPE_FAR)
        return Refuse("pixel buffer", "format");
    return true;
}

bool CheckListOrData(uint32_t type, uint32_t dataSize, uint32_t objectSize) {
    const uint64_t need = (type == kTypeDisplayList ? uint64_t(dataSize + uint64_t(34)) & ~uint64_t(31) : dataSize) + 32;
    return need <= objectSize;
}

bool CheckVertexBuffer(VertexBuffer& vb, ArenaIterator* it) {
    if (!CheckListOrData(vb.m_type, vb.m_bufferSize, it->m_objectSize)) return Refuse("vertex buffer", "data beyond the object");
    return true;
}

bool CheckIndexBuffer(IndexBuffer& ib, ArenaIterator* it) {
    if (ib.m_depth != 8 && ib.m_depth != 16) return Refuse("index buffer", "index depth");
    if (!ib.IsDisplayList() && uint64_t(ib.m_numIndices) * (ib.m_depth / 8) > ib.m_bufferSize)
        return Refuse("index buffer", "indices beyond its size");
    if (!CheckListOrData(ib.m_type, ib.m_bufferSize, it->m_objectSize)) return Refuse("index buffer", "data beyond the object");
    return true;
}

bool CheckVertexDescriptor(VertexDescriptor& vd, ArenaIterator* it) {
    const uint32_t n = vd.m_numElements;
    if (n > VertexDescriptor::kMaxElements || vd.m_numStreams > kNumVertexStreams) return Refuse("vertex descriptor", "counts");
    if (2 + 10 * n > it->m_objectSize) return Refuse("vertex descriptor", "elements beyond the object");
    const VertexDescriptor::Element* e = vd.Elements();
    for (uint32_t i = 0; i < n; ++i) {
        if (e[i].stream >= kNumVertexStreams) return Refuse("vertex descriptor", "stream");
        if (e[i].attr > ELEMENTTYPE_TEX7 && e[i].attr != ELEMENTTYPE_NBT) return Refuse("vertex descriptor", "attribute");
        if (e[i].attributeType > ATTRIBUTETYPE_INDEX16) return Refuse("vertex descriptor", "descriptor type");
    }
    return true;
}

bool CheckProgramBuffer(ProgramBuffer& pb, ArenaIterator*) {
    const int32_t type = int32_t(uint32_t(pb.m_type));
    if (type != ProgramBuffer::TYPE_VERTEX && type != ProgramBuffer::TYPE_PIXEL) return Refuse("program buffer", "type");
    if (!ProgramBuffer::IsRegisteredProgram(pb.m_buffer.id())) return Refuse("program buffer", "program not registered");
    return true;
}

bool CheckMeshHelper(MeshHelper& m, ArenaIterator* it) {
    const uint32_t ni = m.m_numIndexBuffers, nv = m.m_numVertexBuffers;
    if (ni > 1 || nv > kNumVertexStreams || ni + nv == 0) return Refuse("mesh helper", "counts");
    if (8 + 4 * (ni + nv) > it->m_objectSize) return Refuse("mesh helper", "pointers beyond the object");
    for (uint32_t i = 0; i < ni + nv; ++i) {
        const bool index = i < ni;
        if (!NamesEntry(it->m_arena, m.Buffers()[i].address(), index ? IndexBuffer::kTypeId : VertexBuffer::kTypeId, 32,
                        false))
            return Refuse("mesh helper", "a pointer names no buffer of its kind");
    }
    return true;
}

bool CheckDraw(DrawParameters& d, ArenaIterator*) {
    return IsPrimitiveType(d.m_primitiveType) || Refuse("draw parameters", "primitive type");
}
bool CheckDrawIndexed(DrawIndexedParameters& d, ArenaIterator*) {
    return IsPrimitiveType(d.m_primitiveType) || Refuse("indexed draw parameters", "primitive type");
}

bool CheckSampler(SamplerState& s, ArenaIterator*) {
    if (s.m_addressU > 2 || s.m_addressV > 2 || s.m_minFilter > 5 || s.m_magFilter > 1 || s.m_maxAnisotropy > 2)
        return Refuse("sampler state", "code out of range");
    return true;
}

bool CheckBlend(BlendState& b, ArenaIterator*) {
    if (b.m_alphaFunction0 > 7 || b.m_alphaFunction1 > 7 || b.m_alphaOperation > 3 || b.m_type > 3 ||
        b.m_srcFactor > 7 || b.m_dstFactor > 7 || b.m_logicOp > 15)
        return Refuse("blend state", "code out of range");
    return true;
}

bool CheckDepth(DepthStencilState& d, ArenaIterator*) { return d.m_zFunc <= 7 || Refuse("depth-stencil state", "function"); }
bool CheckRaster(RasterizerState& r, ArenaIterator*) { return r.m_cullMode <= 3 || Refuse("rasterizer state", "cull mode"); }

bool CheckRenderTarget(RenderTargetState& s, ArenaIterator* it) {
    if (!NamesEntry(it->m_arena, s.m_renderTarget.address(), PixelBuffer::kTypeId, sizeof(PixelBuffer), true) ||
        !NamesEntry(it->m_arena, s.m_depthStencil.address(), PixelBuffer::kTypeId, sizeof(PixelBuffer), true))
        return Refuse("render-target state", "a target names no pixel buffer");
    return true;
}

bool CheckVertexProgram(VertexProgramState& s, ArenaIterator* it) {
    if (!NamesEntry(it->m_arena, s.m_vertexDescriptor.address(), VertexDescriptor::kTypeId, 2, true) ||
        !NamesEntry(it->m_arena, s.m_programBuffer.address(), ProgramBuffer::kTypeId, sizeof(ProgramBuffer), true))
        return Refuse("vertex-program state", "a pointer names no object of its kind");
    return true;
}

// ---- Pointer visits ----

void FixMeshHelper(MeshHelper& m, ArenaIterator* it) {
    for (uint32_t i = 0; i < m.m_numIndexBuffers + m.m_numVertexBuffers; ++i) Track(it->m_arena, &m, m.Buffers()[i]);
}
void FixRenderTarget(RenderTargetState& s, ArenaIterator* it) {
    Track(it->m_arena, &s, s.m_renderTarget);
    Track(it->m_arena, &s, s.m_depthStencil);
}
void FixVertexProgram(VertexProgramState& s, ArenaIterator* it) {
    Track(it->m_arena, &s, s.m_vertexDescriptor);
    Track(it->m_arena, &s, s.m_programBuffer);
}

// The fix-up callback of T: the object must fit T's header and pass T's check; then its
// pointer fields turn from ids into addresses.
template <typename T, bool (*Check)(T&, ArenaIterator*), void (*Fix)(T&, ArenaIterator*)>
int FixupCallback(void* object, ArenaIterator* it) {
    if (!zt::core::arena::ArenaObjectFits<T>(object, it)) return 0;
    T& t = *static_cast<T*>(object);
    if (!Check(t, it)) return 0;
    Fix(t, it);
    return 1;
}

template <typename T> void NoPointers(T&, ArenaIterator*) {}

template <typename T, bool (*Check)(T&, ArenaIterator*), void (*Fix)(T&, ArenaIterator*) = NoPointers<T>>
void Register(const char* name, void (*destruct)(void*)) {
    zt::core::arena::ArenaTypeReg* reg = zt::core::arena::ArenaTypeRegGetType(T::kTypeId);
    if (!reg) return;
    reg->SetFixup(FixupCallback<T, Check, Fix>, name);
    if (destruct) {
        char destructName[64];
        snprintf(destructName, sizeof destructName, "%s::Destruct", name);
        reg->SetDestruct(destruct, destructName);
    }
}

bool CheckClearColor(ClearColorParameters&, ArenaIterator*) { return true; }
bool CheckClearDepth(ClearDepthStencilParameters&, ArenaIterator*) { return true; }

}  // namespace

void RegisterArenaReadCallbacks() {
    Register<DrawParameters, CheckDraw>("renderengine::DrawParameters::Fixup", nullptr);
    Register<DrawIndexedParameters, CheckDrawIndexed>("renderengine::DrawIndexedParameters::Fixup", nullptr);
    Register<ClearColorParameters, CheckClearColor>("renderengine::ClearColorParameters::Fixup", nullptr);
    Register<ClearDepthStencilParameters, CheckClearDepth>("renderengine::ClearDepthStencilParameters::Fixup", nullptr);
    Register<IndexBuffer, CheckIndexBuffer>("renderengine::IndexBuffer::Fixup", IndexBuffer::Destruct);
    Register<VertexBuffer, CheckVertexBuffer>("renderengine::VertexBuffer::Fixup", VertexBuffer::Destruct);
    Register<VertexDescriptor, CheckVertexDescriptor>("renderengine::VertexDescriptor::Fixup", VertexDescriptor::Destruct);
    Register<VertexProgramState, CheckVertexProgram, FixVertexProgram>("renderengine::VertexProgramState::Fixup",
                                                                       VertexProgramState::Destruct);
    Register<PixelBuffer, CheckPixelBuffer>("renderengine::PixelBuffer::Fixup", PixelBuffer::Destruct);
    Register<Texture, CheckTexture>("renderengine::Texture::Fixup", Texture::Destruct);
    Register<Palette, CheckPalette>("renderengine::Palette::Fixup", Palette::Destruct);
    Register<ProgramBuffer, CheckProgramBuffer>("renderengine::ProgramBuffer::Fixup", ProgramBuffer::Destruct);
    Register<SamplerState, CheckSampler>("renderengine::SamplerState::Fixup", SamplerState::Destruct);
    Register<RenderTargetState, CheckRenderTarget, FixRenderTarget>("renderengine::RenderTargetState::Fixup",
                                                                    RenderTargetState::Destruct);
    Register<BlendState, CheckBlend>("renderengine::BlendState::Fixup", BlendState::Destruct);
    Register<DepthStencilState, CheckDepth>("renderengine::DepthStencilState::Fixup", DepthStencilState::Destruct);
    Register<RasterizerState, CheckRaster>("renderengine::RasterizerState::Fixup", RasterizerState::Destruct);
}

void MeshHelper::RegisterArenaReadCallbacks() {
    Register<MeshHelper, CheckMeshHelper, FixMeshHelper>("renderengine::MeshHelper::Fixup", MeshHelper::Destruct);
}

}  // namespace renderengine
