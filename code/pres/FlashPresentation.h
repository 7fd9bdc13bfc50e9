#pragma once
// Spectators' camera flashes: short-lived camera-facing quads at random points of the flash
// zones the arenas hand over. Main thread only.

#include <cstdint>
#include <vector>

#include "ztcore/Endian.h"

namespace renderengine {
class Texture;
class Palette;
}  // namespace renderengine
namespace didarez {
struct tInstance;
}

namespace Vyk {

class FlashPresentation {
public:
    static constexpr int32_t kMaxFlashPlanes = 50;
    static constexpr uint32_t kZoneVertexStride = 16;

    struct tFlashPlane {
        float mPoint[4][3];
    };
    struct tFlash {
        float mPos[3];
        float mLifePercent;  // 0 at birth, dies at 1
    };
    // The zone mesh's vertex as the world data hold it (big-endian): position, texture pair in
    // 1/512ths.
    struct VertexInputData {
        be<float> pos[3];
        be<int16_t> uv[2];
    };
    static_assert(sizeof(VertexInputData) == kZoneVertexStride);

    // The flasheffects values; a game without the collection keeps these.
    struct tFlashEffectValues {
        float mLife = 1.0f;  // seconds
        int16_t mMaxFlashes = 10;
        int16_t mFlashesPerUpdate = 3;
        float mSize = 0.5f;
        float mOpacity = 1.0f;
    };
    // One corner of a quad written by Draw.
    struct tFlashVertex {
        float pos[3];
        float uv[2];
    };

    virtual ~FlashPresentation() = default;
    void Init();  // the texture "cameraflash", or the missing texture
    void Purge();
    void Update(float dt);
    void Draw();
    uint32_t GetUpdates() const { return mUpdates; }
    uint32_t GetDraws() const { return mDraws; }

    // The first mesh's vertex buffer of a flash zone instance. Refused (false): a 51st zone, fewer
    // than 4 vertices, a stride other than 16, a corner's texture pair missing.
    bool AddFlashZone(const uint8_t* vertices, uint32_t count, uint32_t stride);
    // A world instance is a flash zone when its render model has exactly one mesh and that mesh's
    // material is named "flash".
    static bool IsFlashZone(const didarez::tInstance* instance);
    // The zone of such an instance: its mesh's vertex buffer, count and stride.
    bool AddFlashZone(const didarez::tInstance* instance);
    void RemoveFlashZone(const didarez::tInstance*) {}  // zones go all at once, in Purge
    // Corner k takes the first vertex carrying its target pair; false when one is missing.
    static bool SortPoints(tFlashPlane& plane, const VertexInputData vertices[4]);

    void SetEffectValues(const tFlashEffectValues& values) { mAttribFlashEffects = values; }
    const tFlashEffectValues& GetEffectValues() const { return mAttribFlashEffects; }
    // The values of the first flasheffects collection; false (out unchanged) when there is none.
    static bool ReadEffectValues(tFlashEffectValues& out);
    void SetCamera(const float right[3], const float up[3]);
    int32_t GetNumFlashPlanes() const { return mNumFlashPlane; }
    const tFlashPlane& GetFlashPlane(int32_t i) const { return mFlashPlane[i]; }
    const std::vector<tFlash>& GetFlashes() const { return mFlashList; }
    // Draw's quads (four corners each, in drawing order) and their colour's alpha.
    const std::vector<tFlashVertex>& GetQuads() const { return mQuads; }
    float GetOpacity() const { return mAttribFlashEffects.mOpacity; }
    const renderengine::Texture* GetFlashTexture() const { return mFlashTexture; }

private:
    bool UpdateFlash(tFlash& flash, float dt) const;
    tFlashPlane mFlashPlane[kMaxFlashPlanes] = {};
    int32_t mNumFlashPlane = 0;
    std::vector<tFlash> mFlashList;
    std::vector<tFlashVertex> mQuads;
    const renderengine::Texture* mFlashTexture = nullptr;
    const renderengine::Palette* mFlashPalette = nullptr;
    bool mReportedDrawn = false;
    tFlashEffectValues mAttribFlashEffects;
    float mRight[3] = {1, 0, 0}, mUp[3] = {0, 1, 0};
    bool mRefusalReported = false;
    uint32_t mUpdates = 0, mDraws = 0;
};

}  // namespace Vyk
