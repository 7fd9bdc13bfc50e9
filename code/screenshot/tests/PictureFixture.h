#pragma once
// Uncompressed pictures for the screenshot tests: an RGBA8 texture in the console's tiled
// layout, filled with a pattern that the seed varies, made and freed through the render memory.

#include <cstdint>

#include "code/screenshot/ScreenshotManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/Resources.h"
#include "ztcore/ResourceAllocator.h"
#include "ztcore/Resource.h"

namespace shottest {

struct Picture {
    renderengine::Texture* texture = nullptr;
    zt::Resource resource;

    Picture(uint32_t width, uint32_t height, uint32_t seed) {
        renderengine::Texture::Parameters p;
        p.type = renderengine::Texture::TYPE_2D;
        p.format = renderengine::PIXELFORMAT_RGBA8;
        p.width = width;
        p.height = height;
        p.mipLevels = 1;
        resource = Memory()->DoAllocate(renderengine::Texture::GetResourceDescriptor(p), "test picture");
        texture = renderengine::Texture::Initialize(resource, p);
        if (!texture) return;
        // Tiles of 4x4: 32 bytes of alpha-red pairs, then 32 of green-blue pairs.
        uint8_t* out = texture->GetPixelData();
        for (uint32_t ty = 0; ty < height / 4; ++ty)
            for (uint32_t tx = 0; tx < width / 4; ++tx, out += 64)
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = tx * 4 + i % 4, y = ty * 4 + i / 4;
                    out[2 * i] = 0xFF;
                    out[2 * i + 1] = uint8_t(x * 3 + seed * 40);
                    out[32 + 2 * i] = uint8_t(y * 5 + seed * 17);
                    out[32 + 2 * i + 1] = uint8_t((x ^ y) + seed * 90);
                }
    }
    ~Picture() {
        if (texture) texture->Release();
        if (resource) Memory()->DoFree(resource);
    }
    static zt::IResourceAllocator* Memory() {
        return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Render);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// The phases' frame work for tests without a graphics processor: a grab already holds its
// picture, and nothing is drawn.
inline constexpr Vyk::Screenshot::ScreenshotManager::FrameOps kHeldPictures = {
    [](Vyk::Render::ScreenGrab&, uint32_t, uint32_t, bool) { return true; },
    [](const renderengine::Texture&, float, float) {}};

}  // namespace shottest
