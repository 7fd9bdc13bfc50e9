#pragma once
// How the UI runtime's drawing reaches the screen. The base integration fills the runtime's host
// table with immediate drawing: each request is drawn when the runtime makes it. The game's
// integration owns the front-end renderer instead: it keeps the runtime's matrix and colour
// transform, turns each unit and string into a packet of the renderer, adds the photos and the
// 3D character, and draws the whole frame once the movies have been walked.
//
// Rendering units are the shapes of the movies' geometry (vykovoint/OvoGeometry.h), handles of
// the loading integration's table; each draws its triangles through the kept vertex matrix in
// its colour times the kept colour transform, on the 1280 x 720 stage whose full-screen
// rectangle (-107..1173 by 0..720) covers the frame. Masks are drawn into the depth buffer.
// Small handles (1 to kMaxRenderingUnits) are flat quads a test registers (AddRenderingUnit) in
// the frame's 640 x 480 units. Strings are the string integration's text objects
// (VykOvoString.h), drawn under the kept matrix and colour transform.

#include <array>
#include <cstdint>

#include "code/be/cac/CACManager.h"
#include "code/be/cac/CaCSkater.h"
#include "dizov/tRGBA.h"
#include "ovo/OvoCXForm.h"
#include "vykovoint/OvoGeometry.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRenderInfo.h"
#include "vykrender/render/deferred/DeferredManFE.h"

namespace renderengine {
class Texture;
}

namespace Vyk::FE {

// A host rendering unit: a quad at (x, y) of width by height screen units, in `colour`
// (0xRRGGBBAA), textured when `texture` is set.
struct tRenderingUnit {
    float x = 0, y = 0, width = 0, height = 0;
    uint32_t colour = 0xFFFFFFFFu;
    const renderengine::Texture* texture = nullptr;
};

class OvoRenderingIntegration {
public:
    static constexpr uint32_t kMaxRenderingUnits = 64;

    virtual ~OvoRenderingIntegration() = default;
    // The immediate drawing into the table's matrix, colour-transform, unit and string slots, and
    // the string integration's text objects.
    static void ApplyRenderingCallbacks(OvoUserFunctions& table);
    static uint32_t AddRenderingUnit(const tRenderingUnit& unit);  // its id from 1; 0 when full
    static void ClearRenderingUnits();
    static void clearToDepth() {}  // nothing: the menus keep the depth they find

    static constexpr float kStageWidth = 1280.0f, kStageHeight = 720.0f;
    static constexpr float kStageLeft = -107.0f, kStageRight = 1173.0f;  // the full-screen rectangle
    static constexpr float kFirstMaskDepth = -110.0f, kMaskDepthStep = 0.0861f, kMaskResetDepth = -108.0f;
    static constexpr float kMaskedContentDepth = -109.0f;
    static float GetStageWidth() { return kStageWidth; }
    static float GetStageHeight() { return kStageHeight; }
    static void SetBackgroundColour(uint32_t colour);  // 0xAARRGGBB
    // One quad over the whole stage at `depth`, in `colour`.
    static void drawFullScreenRect(float depth, const dizov::tRGBA& colour);
    // The stage-to-frame matrix the units are drawn with, in the orthographic screen camera.
    static const float (&StageToScreen())[4][4];
    // Solid and textured triangles on the device (the units' draw target).
    static void DeviceDrawSolid(uint32_t count, const float (*vertices)[4], const dizov::tRGBA& colour);
    static void DeviceDrawTextured(const tOvoTextureInfo& info, const float (*vertices)[4], const float (*uvs)[2],
                                   const dizov::tRGBA& colour, bool wrap);

    static dizov::tRGBA ColourScale, ColourTranslate, BackgroundColour;
    static float Depth;
    static int32_t maskCount;

    static void SetVertexMatrix(const OvoMath::Mat44_t& matrix);
    static void SetColourTransform(const OvoCXForm& transform);
    static void DrawRenderingUnit(uint32_t unit, const OvoRenderInfo& info);  // unknown ids draw nothing
    static void DrawString(void* text, const OvoRenderInfo& info);

    static OvoMath::Mat44_t sVertexMatrix;  // main thread, as the runtime draws
    static OvoCXForm sColourTransform;

private:
    static std::array<tRenderingUnit, kMaxRenderingUnits> sUnits;
    static uint32_t sUnitCount;
};

// A lit mesh of the 3D character, as the character's set-up hands it to the menus.
struct tCharacterMesh {
    const Render::Deferred::CommonPacketComponent* geometry = nullptr;
    renderengine::VertexBuffer* uvBuffer = nullptr;
    renderengine::Texture* diffuse = nullptr;
    renderengine::Texture* specular = nullptr;
};

// The character's lighting in the menus.
struct tCharacterLighting {
    Render::Vector4 sunColor{1, 1, 1, 1}, sunSpecularColor{1, 1, 1, 1}, sunPosition{-100, 100, 100, 1};
    Render::Vector4 skyColor{0.3f, 0.5f, 0.9f, 1}, floorColor{0.4f, 0.3f, 0.2f, 1};
    Render::Vector4 rimColor{1, 1, 1, 1}, rimPosition{0, 0, -1, 0};
    float sunSpecularAmount = 0.5f, sunSpecularPower = 32.0f, shadowScale = 1.0f;
    float position[3] = {0, 0, 0};
};

class VykOvoRenderingIntegration : public OvoRenderingIntegration {
public:
    static constexpr uint32_t kRenderUnload3DCharacter = 1;  // Render's flag: drop the character now
    static constexpr float kRotationSpeed = 0.025f;          // radians an update
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr const char* kFontTextureName = "tradebld.Texture";

    // The game's: the character-done callback is FinalizeSkaters' and the UI font texture is
    // the registry's "tradebld.Texture" (none without the font manager).
    VykOvoRenderingIntegration();
    // Creates and starts the front-end renderer; the font texture is the UI text's.
    VykOvoRenderingIntegration(void (*skaterDone)(), const renderengine::Texture* fontTexture);
    ~VykOvoRenderingIntegration() override;
    VykOvoRenderingIntegration(const VykOvoRenderingIntegration&) = delete;
    VykOvoRenderingIntegration& operator=(const VykOvoRenderingIntegration&) = delete;

    // The texture of that name in the game asset manager's registry; null when absent.
    static const renderengine::Texture* RegistryTexture(const char* name);

    // The immediate drawing goes to the renderer, which replays it; the runtime's table then
    // defers matrices, colour transforms, units and strings into packets.
    void ApplyRenderingCallbacks(OvoUserFunctions& table);
    // One skater packet per mesh, seen by camera 7; false when the renderer is full.
    bool Render3DCharacter(const tCharacterMesh* meshes, uint32_t count, const tCharacterLighting& lighting);
    // The preview itself: its parts (the board's "dozoz" parts alone in the board states, the
    // others otherwise) skinned with its pose under the preview's position and turns, one lit
    // packet per drawn mesh; the number of packets. Nothing while the editor, the character
    // assets or the preview's animation are not ready.
    uint32_t Render3DCharacter();
    // A photo at (x, y, width, height) showing the centred fractions of `texture`.
    bool RenderPhoto(int32_t x, int32_t y, int32_t width, int32_t height, float xFraction, float yFraction,
                     const renderengine::Texture* texture);
    // The UI render pass: purge, camera 8, the character dropped when asked, the visible HUD
    // levels of the six in-game HUDs and the root movie walked into packets, then drawn.
    void Render(uint32_t milliseconds);
    // The same pass with another walk of the movies (`walk` makes their packets).
    void Render(uint32_t flags, void (*walk)(void* context), void* context);
    // The levels the pass draws, one OvoRender each in this order: the visible ones of the six
    // in-game HUD levels (OvoIntegration::kHUDLevelNames; visibility by `visible`, the front
    // end's HUD manager when null), then the root movie's 0x1.
    static uint32_t RenderMask(bool (*visible)(const char* name) = nullptr);

    Render::Deferred::DeferredManFE& Renderer() { return mRenderer; }
    static VykOvoRenderingIntegration* sInstance;  // the one that defers, while it lives

    static void DeferredSetVertexMatrix(const OvoMath::Mat44_t& matrix);
    static void DeferredSetColourTransform(const OvoCXForm& transform);
    static void DeferredDrawRenderingUnit(uint32_t unit, const OvoRenderInfo& info);
    static void DeferredDrawString(void* text, const OvoRenderInfo& info);
    // "Photo" draws a saved picture or thumbnail; "3DCharacter" the customisation preview (lit,
    // when the manager is loaded and the preview's animation plays); other names draw nothing.
    static void CustomControlRender(const char* name, const char* second, void* userData, const char* parameters,
                                    const OvoRenderInfo& info);
    // Once per control per runtime update: the preview's entity, its turn requests and its
    // easing towards the target position and rotations. Always 1.
    static int CustomControlUpdate(void* userData);

    // A "Photo" control's parameters ("__x=10&__y=20&__w=800&__h=400&__thumb=3"; other keys
    // skipped; defaults 0, 0, 640, 480, -1) and the centred part of the picture it shows on a
    // display of that shape.
    struct tPhotoParameters {
        int32_t x = 0, y = 0, width = 640, height = 480, thumbnail = -1;
        float uScale = 1.0f, vScale = 1.0f;
    };
    static tPhotoParameters ParsePhotoParameters(const char* parameters, bool widescreen);

    // ---- The customisation preview ----
    // Starts the customisation manager and the preview character, the renderer's screen grab
    // and the default state (widescreen or full-screen), snapped.
    void Load3DCharacter();
    void Unload3DCharacterOnNextFrame() { mUnloadCharacterOnNextFrame = 1; }
    static void SetCACState(int32_t state, bool snap);
    static void UpdateIdleAnimation(int32_t state);
    static void PlayAnimation(int32_t state);
    static void PlayGestureAnimation(int32_t gesture);
    static void UpdatePositionAndRotation();
    static void FlushSkaterPres();
    static void OnSkaterRenderingDone() { FinalizeSkaters(); }
    static void FinalizeSkaters();
    static void SetupCharLight();

    static CaCSkater* mCaCSkater;
    static SkaterPresEntity* m_RenderedSkater;  // the entity skinned this frame, finalised once drawn
    static float mPosition[3], mTargetPosition[3], mRotationOffset[3];
    static float mRotationX, mRotationY, mTargetRotationX, mTargetRotationY;
    static uint8_t mRotateLeft, mRotateRight;
    static float mRotationSpeed;
    static uint8_t mIsRenderingSkater;
    static uint8_t mUnloadCharacterOnNextFrame;

private:
    void Defer(uint32_t unit, void* text, const OvoRenderInfo& info);
    void UnloadCharacter();

    Render::Deferred::DeferredManFE mRenderer;
    OvoMath::Mat44_t mDeferredVertexMatrix;
    OvoCXForm mDeferredColourTransform;
    bool mCharacterLoaded = false;
};

}  // namespace Vyk::FE
