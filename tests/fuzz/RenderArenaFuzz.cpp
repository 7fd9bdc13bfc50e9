// Render-resource arenas: the arena loader with the render types' fix-ups. Whatever loads can be
// locked level by level, bound and released, and releasing unbinds it from the device.
#include <cstdlib>

#include "didarez/Didarez.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Device.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/render/RenderSamples.h"

using namespace renderengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::tools::arena::ConsoleStorage();  // opens the arena library
    static const bool registered = [] {
        RegisterArenaReadCallbacks();
        MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        ProgramBuffer::RegisterProgram(corvalo::tools::render::kSampleProgram, [] {});
        return true;
    }();
    (void)registered;
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    zt::core::arena::Arena* arena = loader.arena();
    for (uint32_t i = 0; i < arena->numUsed; ++i) {
        const auto& e = arena->Dict()[i];
        void* object = e.ptr.get();
        switch (uint32_t(e.typeId)) {
        case Texture::kTypeId: {
            auto* t = static_cast<Texture*>(object);
            Texture::Locked l;
            for (uint32_t level = 0; level < t->m_numMipLevels; ++level)
                if (t->Lock(LOCK_CPU_WRITE, level, 0, &l))
                    l.pixelData[TextureLevelSize(l.width, l.height, BitsPerPixel(t->m_format)) - 1] ^= 1;
            Device::SetResource(t, i % kNumTextureSlots);
            break;
        }
        case Palette::kTypeId: {
            auto* p = static_cast<Palette*>(object);
            if (p->Entries()[uint32_t(p->m_length) - 1] == 0x1234) std::abort();  // reads the last entry
            Device::SetResource(p, i % kNumTextureSlots);
            break;
        }
        case VertexBuffer::kTypeId: Device::SetResource(static_cast<VertexBuffer*>(object), i % kNumVertexStreams); break;
        case IndexBuffer::kTypeId: {
            auto* ib = static_cast<IndexBuffer*>(object);
            if (!ib->IsDisplayList())
                for (uint32_t k = 0; k < ib->m_numIndices; ++k) (void)ib->Index(k);
            Device::SetResource(ib);
            break;
        }
        default: break;
        }
    }
    loader.Unload();
    for (uint32_t s = 0; s < kNumTextureSlots; ++s)
        if (Device::BoundTexture(s) || Device::BoundPalette(s)) std::abort();
    for (uint32_t s = 0; s < kNumVertexStreams; ++s)
        if (Device::BoundVertexBuffer(s)) std::abort();
    if (Device::BoundIndexBuffer()) std::abort();
    return 0;
}
