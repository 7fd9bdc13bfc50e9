#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "didarez/Didarez.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/HostFiles.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::render {

using namespace renderengine;
using zt::core::arena::ArenaDictEntry;

namespace {


// The entry index of an object of the loaded arena, for printing pointers.
long EntryOf(zt::core::arena::Arena* arena, const void* p) {
    if (!p) return -1;
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0; i < arena->numUsed; ++i)
        if (dict[i].ptr.get() == p) return long(i);
    return -2;
}

void DumpObject(zt::core::arena::Arena* arena, uint32_t type, const void* o, std::string& out) {
    switch (type) {
    case Texture::kTypeId: {
        const auto& t = *static_cast<const Texture*>(o);
        Appendf(out, "  Texture format 0x%x %ux%u levels %u flags %u\n", uint32_t(t.m_format), unsigned(t.m_width),
                unsigned(t.m_height), unsigned(t.m_numMipLevels), unsigned(t.m_flags));
        break;
    }
    case Palette::kTypeId: {
        const auto& p = *static_cast<const Palette*>(o);
        Appendf(out, "  Palette format 0x%x length %u\n", uint32_t(p.m_format), unsigned(p.m_length));
        break;
    }
    case PixelBuffer::kTypeId: {
        const auto& p = *static_cast<const PixelBuffer*>(o);
        Appendf(out, "  PixelBuffer type %d %ux%u format %u compression %u\n", int32_t(uint32_t(p.m_type)),
                uint32_t(p.m_width), uint32_t(p.m_height), uint32_t(p.m_format), uint32_t(p.m_compressionType));
        break;
    }
    case VertexBuffer::kTypeId: {
        const auto& v = *static_cast<const VertexBuffer*>(o);
        Appendf(out, "  VertexBuffer type %u size %u\n", uint32_t(v.m_type), uint32_t(v.m_bufferSize));
        break;
    }
    case IndexBuffer::kTypeId: {
        const auto& b = *static_cast<const IndexBuffer*>(o);
        Appendf(out, "  IndexBuffer type %u depth %u size %u indices %u\n", uint32_t(b.m_type), uint32_t(b.m_depth),
                uint32_t(b.m_bufferSize), uint32_t(b.m_numIndices));
        break;
    }
    case VertexDescriptor::kTypeId: {
        const auto& d = *static_cast<const VertexDescriptor*>(o);
        Appendf(out, "  VertexDescriptor streams %u elements %u\n", unsigned(d.m_numStreams), unsigned(d.m_numElements));
        for (uint32_t i = 0; i < d.m_numElements; ++i) {
            const VertexDescriptor::Element& e = d.Elements()[i];
            Appendf(out, "    attr %u cnt %u type %u desc %u frac %u stride %u stream %u offset %u\n", e.attr, e.cnt,
                    e.type, e.attributeType, e.frac, e.stride, e.stream, unsigned(e.offset));
        }
        break;
    }
    case ProgramBuffer::kTypeId: {
        const auto& p = *static_cast<const ProgramBuffer*>(o);
        const char* name = zt::core::HostFunctionRegistry::NameOf(p.m_buffer.id());
        Appendf(out, "  ProgramBuffer type %d program 0x%08x %s\n", int32_t(uint32_t(p.m_type)), p.m_buffer.id(),
                name ? name : "");
        break;
    }
    case MeshHelper::kTypeId: {
        const auto& m = *static_cast<const MeshHelper*>(o);
        Appendf(out, "  MeshHelper index buffers %u vertex buffers %u ->", uint32_t(m.m_numIndexBuffers),
                uint32_t(m.m_numVertexBuffers));
        for (uint32_t i = 0; i < m.m_numIndexBuffers + m.m_numVertexBuffers; ++i)
            Appendf(out, " %ld", EntryOf(arena, m.Buffers()[i].get()));
        out += "\n";
        break;
    }
    case SamplerState::kTypeId: {
        const auto& s = *static_cast<const SamplerState*>(o);
        Appendf(out, "  SamplerState lod %g..%g bias %g wrap %u %u filter %u %u mip %u\n", double(float(s.m_minMipLevel)),
                double(float(s.m_maxMipLevel)), double(float(s.m_mipMapLodBias)), s.m_addressU, s.m_addressV,
                s.m_minFilter, s.m_magFilter, s.m_enableMipMapping);
        break;
    }
    case BlendState::kTypeId: {
        const auto& b = *static_cast<const BlendState*>(o);
        Appendf(out, "  BlendState alpha test %u type %u factors %u %u logic %u writes %u %u\n", b.m_alphaTestEnable,
                b.m_type, b.m_srcFactor, b.m_dstFactor, b.m_logicOp, b.m_colorUpdate, b.m_alphaUpdate);
        break;
    }
    case DepthStencilState::kTypeId: {
        const auto& d = *static_cast<const DepthStencilState*>(o);
        Appendf(out, "  DepthStencilState func %u test %u write %u\n", d.m_zFunc, d.m_zEnable, d.m_zWriteEnable);
        break;
    }
    case RasterizerState::kTypeId:
        Appendf(out, "  RasterizerState cull %u\n", uint32_t(static_cast<const RasterizerState*>(o)->m_cullMode));
        break;
    case RenderTargetState::kTypeId: {
        const auto& s = *static_cast<const RenderTargetState*>(o);
        Appendf(out, "  RenderTargetState colour -> %ld depth -> %ld\n", EntryOf(arena, s.m_renderTarget.get()),
                EntryOf(arena, s.m_depthStencil.get()));
        break;
    }
    case VertexProgramState::kTypeId: {
        const auto& s = *static_cast<const VertexProgramState*>(o);
        Appendf(out, "  VertexProgramState descriptor -> %ld program -> %ld\n", EntryOf(arena, s.m_vertexDescriptor.get()),
                EntryOf(arena, s.m_programBuffer.get()));
        break;
    }
    case DrawParameters::kTypeId: {
        const auto& d = *static_cast<const DrawParameters*>(o);
        Appendf(out, "  DrawParameters start %u count %u primitive 0x%x\n", uint32_t(d.m_startVertex),
                uint32_t(d.m_vertexCount), uint32_t(d.m_primitiveType));
        break;
    }
    case DrawIndexedParameters::kTypeId: {
        const auto& d = *static_cast<const DrawIndexedParameters*>(o);
        Appendf(out, "  DrawIndexedParameters base %u count %u primitive 0x%x\n", uint32_t(d.m_baseVertex),
                uint32_t(d.m_indexCount), uint32_t(d.m_primitiveType));
        break;
    }
    case ClearColorParameters::kTypeId: {
        const auto& c = *static_cast<const ClearColorParameters*>(o);
        Appendf(out, "  ClearColorParameters %u %u %u %u\n", c.m_color[0], c.m_color[1], c.m_color[2], c.m_color[3]);
        break;
    }
    case ClearDepthStencilParameters::kTypeId:
        Appendf(out, "  ClearDepthStencilParameters %g\n",
                double(float(static_cast<const ClearDepthStencilParameters*>(o)->m_depth)));
        break;
    default: break;
    }
}

int Usage() {
    std::fputs("usage: corvalo-tool render texture IN.png OUT.rg2 --name N --format FMT [--mips]\n"
               "       (C4 and C8 write the image's colours as the texture's palette, without mips)\n"
               "       corvalo-tool render dump FILE\n",
               stderr);
    return 2;
}

int MakeTexture(int argc, const char* const* argv) {
    if (argc < 4) return Usage();
    std::string in = argv[2], outPath = argv[3], name, formatName;
    bool mips = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mips")) mips = true;
        else if (!std::strcmp(argv[i], "--name") && i + 1 < argc) name = argv[++i];
        else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) formatName = argv[++i];
        else return Usage();
    }
    uint32_t format = 0;
    if (name.empty() || !ParsePixelFormat(formatName, &format)) return Usage();
    tpl::Image image;
    std::string error;
    if (!tpl::ReadPng(in, image, error, 1024)) {
        std::fprintf(stderr, "render: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    TextureRecord texture;
    // A colour-indexed format brings its palette, listed under the texture's name.
    const bool indexed = renderengine::IsColorIndexed(format);
    std::vector<uint16_t> palette;
    if (indexed && mips) return Usage();
    const bool encoded = indexed ? EncodeIndexedTexture(format, image.width, image.height, image.rgba, texture, palette, error)
                                 : EncodeTexture(format, image.width, image.height, image.rgba, mips, texture, error);
    if (!encoded) {
        std::fprintf(stderr, "render: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    RenderResourceWriter w(0x52470000u | (uint32_t(TextureKey(name)) & 0xFFFF));
    const uint32_t id = w.AddTexture(texture);
    if (indexed) w.AddTextureTable({{name, id}}, {{name, w.AddPalette(renderengine::PIXELFORMAT_RGB5A3, palette)}});
    else w.AddTextureTable({{name, id}});
    const std::vector<uint8_t> bytes = w.Write();
    std::FILE* f = std::fopen(outPath.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) {
        std::fprintf(stderr, "render: cannot write %s\n", outPath.c_str());
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "render: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

bool DumpRenderArena(const uint8_t* data, size_t size, std::string& out) {
    if (!arena::ConsoleStorage()) {
        out = "no console memory";
        return false;
    }
    renderengine::RegisterArenaReadCallbacks();
    renderengine::MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    arena::ArenaFileLoader loader;
    if (const char* why = loader.Place(data, size)) {
        out = why;
        return false;
    }
    if (const char* why = loader.Fixup()) {
        out = why;
        return false;
    }
    zt::core::arena::Arena* a = loader.arena();
    out.clear();
    Appendf(out, "arena 0x%08x: %u entries\n", uint32_t(a->id), uint32_t(a->numUsed));
    ArenaDictEntry* dict = a->Dict();
    for (uint32_t i = 0; i < a->numUsed; ++i) {
        const uint32_t type = dict[i].typeId;
        Appendf(out, "entry %u: type 0x%x, %u bytes\n", i, type, uint32_t(dict[i].size));
        if (const void* o = dict[i].ptr.get()) DumpObject(a, type, o, out);
        if (type == didarez::ZTOBJECTTYPE_TABLEOFCONTENTS) {
            const auto& toc = *static_cast<const didarez::tTableOfContents*>(dict[i].ptr.get());
            for (uint32_t k = 0; k < toc.m_uiItemsCount; ++k) {
                const didarez::tTableOfContents::tTOCEntry& e = toc.m_pArray.get()[k];
                Appendf(out, "  %016" PRIx64 " %s type 0x%x -> %ld\n", uint64_t(e.m_uiGuid),
                        e.m_Name.Get() ? e.m_Name.Get() : "", uint32_t(e.m_Type), EntryOf(a, e.m_pObject.get()));
            }
        }
    }
    return true;
}

int RunRender(int argc, const char* const* argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "texture")) return MakeTexture(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) return Usage();
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(argv[2], bytes)) {
        std::fprintf(stderr, "render: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string out;
    if (!DumpRenderArena(bytes.data(), bytes.size(), out)) {
        std::fprintf(stderr, "render: %s: %s\n", argv[2], out.c_str());
        return 1;
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace corvalo::tools::render
