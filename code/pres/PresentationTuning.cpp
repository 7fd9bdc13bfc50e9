// The level's look: the post-effect, lighting and miscellaneous tuning of the level, the sun as
// two hardware lights, the plane through the skater's hips and the frame's lighting attributes
// handed to the layered renderer.

#include <cmath>

#include "assets/VykAssetManager.h"
#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/PresentationImpl.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/wii/be/GameBackEnd.h"
#include "platform/gx/GX.h"
#include "scaffold/AttribSysUtils.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "ztcore/ZtHash.h"

namespace Vyk {

namespace {

using Render::Vector4;

Render::Deferred::tFloat2 Pair(const Attrib::Gen::Vector2Value& v) { return {float(v.x), float(v.y)}; }

renderengine::Texture* TextureNamed(const char* name) {
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets) return nullptr;
    auto* record = assets->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(zt::ZtHash64String(name, zt::ZTHASH64_INIT)));
    return record ? record->mTexture.get() : nullptr;
}

// Found, or the render utilities' default texture.
renderengine::Texture* TextureOrDefault(const char* name) {
    renderengine::Texture* t = TextureNamed(name);
    return t ? t : RenderUtil::s_pTexture;
}

}  // namespace

Render::Vector4 TuningColour(const Attrib::Gen::Vector4Value& v) { return {float(v.x), float(v.y), float(v.z), float(v.w)}; }

// Every level from 6 on has its own collection in each of the three classes; the others share the
// default one. The skater's record reads its lighting by the same table.
uint64_t Presentation::Implementation::TuningCollectionKey(int32_t level) { return SkaterProvideable::LightingCollectionKey(level); }

void Presentation::Implementation::InitAttribulatorKeys() {
    const uint64_t key = TuningCollectionKey(BE::GameBackEnd::sGameInfo.gameLevel);
    mAttribPostFX = std::make_unique<Attrib::Gen::rendering_postfx>(
        Attrib::FindCollection(Attrib::Gen::rendering_postfx::kClassKey, key), 0);
    mAttribLighting = std::make_unique<Attrib::Gen::rendering_lighting>(
        Attrib::FindCollection(Attrib::Gen::rendering_lighting::kClassKey, key), 0);
    mAttribMisc = std::make_unique<Attrib::Gen::rendering_misc>(Attrib::FindCollection(Attrib::Gen::rendering_misc::kClassKey, key), 0);
    mParticleDark = TuningColour(Lighting().ParticleDarkColor());
    mParticleLight = TuningColour(Lighting().ParticleLightColor());
}

const Attrib::Gen::rendering_lighting& Presentation::Implementation::Lighting() const {
    static const Attrib::Gen::rendering_lighting none(nullptr, 0);
    return mAttribLighting ? *mAttribLighting : none;
}

const Attrib::Gen::rendering_misc& Presentation::Implementation::Misc() const {
    static const Attrib::Gen::rendering_misc none(nullptr, 0);
    return mAttribMisc ? *mAttribMisc : none;
}

const Render::Vector4* Presentation::Implementation::GetParticleDarkColor() const { return &mParticleDark; }
const Render::Vector4* Presentation::Implementation::GetParticleLightColor() const { return &mParticleLight; }

void Presentation::Implementation::SetupSunLight() {
    const Attrib::Gen::rendering_lighting& light = Lighting();
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});

    // The sun in the game camera's view.
    const Vector4 sun = TuningColour(light.SunVector());
    const Render::ViewCamera& cam = Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1];
    float view[3];
    for (int c = 0; c < 3; ++c) view[c] = sun.x * cam.mV[0][c] + sun.y * cam.mV[1][c] + sun.z * cam.mV[2][c] + cam.mV[3][c];
    const auto byte = [](float v) { return uint8_t(std::fmin(std::fmax(v * 255.0f, 0.0f), 255.0f)); };
    const Vector4 colour = TuningColour(light.SunColor());
    GXLightObj diffuse{};
    GXInitLightColor(&diffuse, GXColor{byte(colour.x), byte(colour.y), byte(colour.z), 255});
    GXInitLightPos(&diffuse, view[0], view[1], view[2]);
    GXInitLightAttn(&diffuse, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&diffuse, GX_LIGHT0);

    // The specular light: along the half vector between the sun and the view direction.
    float h[3] = {view[0], view[1], view[2]};
    float length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (length > 0.0f) h[0] /= length, h[1] /= length, h[2] /= length;
    h[2] += 1.0f;
    length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (length > 0.0f) h[0] /= length, h[1] /= length, h[2] /= length;
    GXLightObj specular{};
    GXInitSpecularDirHA(&specular, -h[0], -h[1], -h[2], h[0], h[1], h[2]);
    GXInitLightColor(&specular, GXColor{255, 255, 255, 255});
    GXInitLightAttn(&specular, 0, 0, 1, 64, 0, -63);
    GXLoadLightObjImm(&specular, GX_LIGHT1);

    // The plane through the hips, facing away from the sun.
    const SkaterRestoreable::Vec3 hips = mSkaterRestoreable->GetHipsPos(0);
    float n[3] = {hips.x - sun.x, hips.y - sun.y, hips.z - sun.z};
    length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f) n[0] /= length, n[1] /= length, n[2] /= length;
    m_planeShadowHips = {n[0], n[1], n[2], -(n[0] * hips.x + n[1] * hips.y + n[2] * hips.z)};

    if (!m_pShadowMaskTexture) {
        m_pShadowMaskTexture = TextureNamed("shadowmask.Texture");
        if (m_pShadowMaskTexture) mDeferredMan.m_pShadowMask = m_pShadowMaskTexture;
    }
}

void Presentation::Implementation::UpdateAttributes() {
    if (!m_pAlphaTexture) m_pAlphaTexture = TextureNamed("alphalin.Texture");
    static const char* const kWater[2] = {"water_light1.Texture", "water.Texture"};
    for (int i = 0; i < 2; ++i)
        if (!m_pWaterTexture[i]) m_pWaterTexture[i] = TextureOrDefault(kWater[i]);
    static const char* const kCube[7] = {"env_cube_right.Texture", "env_cube_left.Texture",  "env_cube_top.Texture",
                                         "env_cube_bottom.Texture", "env_cube_front.Texture", "env_cube_back.Texture",
                                         "env_cube_mask.Texture"};
    for (int i = 0; i < 7; ++i)
        if (!m_pCubeTex[i]) m_pCubeTex[i] = TextureNamed(kCube[i]);
    static const char* const kDMOShadow[4] = {"dmoshadow0.Texture", "dmoshadow1.Texture", "dmoshadow2.Texture",
                                              "dmoshadow3.Texture"};
    for (int i = 0; i < 4; ++i)
        if (!m_pDMOShadowTexture[i]) m_pDMOShadowTexture[i] = TextureOrDefault(kDMOShadow[i]);
    if (!m_pGradientTexture) m_pGradientTexture = TextureOrDefault("gradient.Texture");
    if (!m_pGradientSquareTexture) m_pGradientSquareTexture = TextureOrDefault("gradientsquare.Texture");
    if (!m_pWhiteTexture) m_pWhiteTexture = TextureOrDefault("white.Texture");

    const Attrib::Gen::rendering_lighting& light = Lighting();
    const Attrib::Gen::rendering_misc& misc = Misc();
    // Idle movable objects pulse only while the editor is open; the phase runs on regardless.
    mDMOStrobePhase += float(misc.DMOStrobeSpeed());
    Render::Deferred::tDMOParams dmo{};
    if (mMovableObjectEditorActive) {
        const Vector4 idle = TuningColour(misc.DMOIdleColor());
        const float pulse = 0.5f + 0.5f * std::sin(mDMOStrobePhase);
        dmo.idleDMOColor = {idle.x * pulse, idle.y * pulse, idle.z * pulse, idle.w * pulse};
    } else {
        dmo.idleDMOColor = {0, 0, 0, 1};
    }
    dmo.selectedDMOColor = TuningColour(misc.DMOSelectedColor());
    dmo.rollOverDMOColor = TuningColour(misc.DMORollOverColor());
    dmo.invalidDMOPositionColor = TuningColour(misc.DMOInvalidPositionColor());
    dmo.validDMOPositionColor = TuningColour(misc.DMOValidPositionColor());
    dmo.pColorRamp = m_pGradientTexture;
    Render::Deferred::tWaterParams water{};
    water.texture[0] = m_pWaterTexture[0], water.texture[1] = m_pWaterTexture[1];
    water.color[0] = TuningColour(misc.WaterColor0()), water.color[1] = TuningColour(misc.WaterColor1());
    water.color[2] = TuningColour(misc.WaterColor2());
    water.scale[0] = float(misc.WaterScale0()), water.scale[1] = float(misc.WaterScale1());
    water.scale[2] = float(misc.WaterScale2());
    water.translate[0] = Pair(misc.WaterTranslate0()), water.translate[1] = Pair(misc.WaterTranslate1());
    const Vector4 specPower = TuningColour(light.SpecPower());
    // The visual indicators (and their pulse) are not drawn yet.
    constexpr uint8_t kIndicatorPulse = 0;
    mDeferredMan.UpdateAttributes(
        TuningColour(light.LightMapDarkColor()), TuningColour(light.LightMapMidLeftColor()), TuningColour(light.LightMapMidRightColor()),
        float(light.LightMapMidDelta()), TuningColour(light.SunColor()), TuningColour(light.SunVector()), TuningColour(light.SunPosition()),
        light.UseSingleSpecPower() != 0, float(light.SingleSpecPower()), specPower, Pair(light.SpecOffset()),
        misc.UseDetailTiling() != 0, float(misc.DetailTiling()), Pair(light.ReflectionNormalOffset()),
        mMovableObjectEditorActive, dmo, kIndicatorPulse, m_pAlphaTexture, water, m_pCubeTex,
        m_pGradientSquareTexture, m_planeShadowHips, m_matSkaterShadowViewProj, TuningColour(light.ShadowColor()), nullptr,
        {0, 0}, {0, 0}, 0.0f);
}

}  // namespace Vyk
