// The visual indicators and the 3D compass: the challenges' enabled markers become arrows and
// boxes each first stage, drawn with the indicator models the ribbon arena registered, and a
// two-piece compass in the corner turns towards the current objective.

#include "code/pres/PresentationImpl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/assets/GameAssetManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/main/VykAppMan.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykrender/GraphicsMan.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "ztcore/ZtHash.h"
#include "ztphysics_base/collision/Volume.h"

namespace Vyk {

namespace {

using Affine = Presentation::Implementation::VIAffine;
using Vec3 = Presentation::Implementation::VIVec3;
using Render::Deferred::Hud3DPacket;
using Render::Deferred::VIPacket;
namespace Chal = Challenge;

constexpr float kVIPi = 3.14159265358979f;
constexpr uint32_t kVIPrefixLength = 5;

// The ribbon instances that are indicator models and their posts, by type, told by the first five
// characters of their names. Sign-up and obstacle models are their own posts.
constexpr const char* kVIAssetNameHeader[Presentation::Implementation::kVITypes] = {"poi00", "oi000", "rg000",
                                                                                   "sg000", "cb000", "ftld0"};
constexpr const char* kVIPostAssetNameHeader[Presentation::Implementation::kVITypes] = {"poi00", "oi000", "post2",
                                                                                       "post3", "post0", "post1"};

// The markers' colours by kind (RGBA).
constexpr GXColor kVIColors[Chal::eVykChallengeIndicators_Max] = {
    {255, 255, 255, 255}, {0, 255, 0, 255},   {100, 0, 0, 199},     {255, 255, 255, 255}, {255, 128, 0, 255},
    {0, 255, 0, 255},     {128, 128, 128, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},     {128, 128, 128, 255},
    {255, 0, 0, 255},     {128, 0, 64, 255},  {0, 209, 255, 255},   {0, 0, 255, 255},     {255, 255, 255, 255},
};

Vec3 VIRead(const didarez::tVector3& v) { return {float(v.x), float(v.y), float(v.z)}; }
Vec3 VIRead(const didarez::tVector4& v) { return {float(v.x), float(v.y), float(v.z)}; }
Affine VIRead(const didarez::tAffine& m) { return {VIRead(m.xAxis), VIRead(m.yAxis), VIRead(m.zAxis), VIRead(m.wAxis)}; }
Vec3 VIScaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float VIDistance(const Vec3& a, const Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The direction of `v` on the ground, of unit length; false when it has no length there (looking
// straight up or down, a target right below) or is not a number.
bool VIFlatten(const Vec3& v, Vec3& out) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    out = {v.x / length, 0.0f, v.z / length};
    return true;
}

// A colour's alpha times `factor`, truncated, kept within a byte.
GXColor VIFaded(GXColor c, float factor) {
    float a = float(c.a) * factor;
    if (!(a >= 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    c.a = uint8_t(a);
    return c;
}

GXColor VIColorOf(Chal::eVykChallengeIndicators kind) {
    return kind >= 0 && kind < Chal::eVykChallengeIndicators_Max ? kVIColors[kind] : kVIColors[0];
}

// Sign-up and teleporter markers: full up to 20 units from the camera, a tenth beyond 60,
// linear between.
float VIDistanceFade(float distance) {
    float f = 1.0f - 0.9f * (distance - 20.0f) / 40.0f;
    if (distance <= 20.0f) f = 1.0f;
    if (distance > 60.0f) f = 0.1f;
    if (!(f >= 0.0f)) f = 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// A trigger's box: its first collision volume in the world and that volume's half extents; false
// when the trigger has none.
bool VITriggerBox(const didarez::tTriggerInstance& trigger, Affine& transform, Vec3& size) {
    const zt::collision::Volume* volume = TriggerVolumeUtils::GetTriggerBoundingVolume(trigger);
    if (!volume) return false;
    const Affine parent = VIRead(trigger.m_TransformMatrix);
    transform = zt::collision::ComposeWithParent(*volume, &parent);
    if (volume->Type() == zt::collision::VOLUMETYPEBOX)
        size = {float(volume->boxData.hx), float(volume->boxData.hy), float(volume->boxData.hz)};
    else
        size = {float(volume->radius), float(volume->radius), float(volume->radius)};
    return true;
}

}  // namespace

// A registry asset named "<name><suffix>" (FNV-1 64 of it); null when the name does not fit or
// nothing of that type is registered under it.
void* VINamedAsset(cGameAssetManager* assets, const char* name, const char* suffix, assman::cAssetType type) {
    char key[64];
    const int n = std::snprintf(key, sizeof key, "%s%s", name, suffix);
    if (!assets || n < 0 || size_t(n) >= sizeof key) return nullptr;
    const assman::cAssetID id(zt::ZtHash64String(key, zt::ZTHASH64_INIT));
    assman::cAsset* asset = assets->GetRegistry() ? assets->GetRegistry()->GetAsset(id) : nullptr;
    return asset && asset->mAssetType == type ? asset->mAssetData : nullptr;
}

// ---- the lists ----

void Presentation::Implementation::AddVIArrowInstance(eVIInstanceType type, const VIAffine& transform, GXColor colour) {
    if (m_vVIArrowInstances.capacity() < kVIListCapacity) m_vVIArrowInstances.reserve(kVIListCapacity);
    tVIArrowInstance a;
    a.m_Type = type;
    a.m_TransformMatrix = transform;
    a.m_Color = colour;
    m_vVIArrowInstances.push_back(a);
    ++m_uiVIArrowInstances;
}

void Presentation::Implementation::AddVIBoxInstance(eVIInstanceType type, const VIAffine& transform, const VIVec3& size,
                                                    GXColor colour, int postCount) {
    if (m_vVIBoxInstances.capacity() < kVIListCapacity) m_vVIBoxInstances.reserve(kVIListCapacity);
    tVIBoxInstance b;
    b.m_Type = type;
    b.m_TransformMatrix = transform;
    b.m_Size = size;
    b.m_Color = colour;
    b.m_PostCount = postCount;
    m_vVIBoxInstances.push_back(b);
    ++m_uiVIBoxInstances;
}

void Presentation::Implementation::ClearVIInstances() {
    m_vVIArrowInstances.clear();
    m_vVIBoxInstances.clear();
    m_uiVIArrowInstances = m_uiVIBoxInstances = 0;
}

// ---- the models ----

void Presentation::Implementation::RegisterVIModel(assman::cAssetID id, const didarez::tInstance* instance) {
    const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
    const char* name = instance ? instance->m_Name.Get() : nullptr;
    if (!model || uint32_t(model->m_iNumMeshes) == 0 || !name) return;
    for (uint32_t i = 0; i < kVITypes; ++i)
        if (std::strncmp(name, kVIAssetNameHeader[i], kVIPrefixLength) == 0) {
            mVIAssetID[i] = id;
            mVIModel[i] = instance;
            if (uint64_t(mVIPostAssetID[i]) == uint64_t(assman::kInvalidAssetID)) {
                mVIPostAssetID[i] = id;
                mVIPostModel[i] = instance;
            }
            break;
        }
    for (uint32_t j = 0; j < kVITypes; ++j)
        if (std::strncmp(name, kVIPostAssetNameHeader[j], kVIPrefixLength) == 0) {
            mVIPostAssetID[j] = id;
            mVIPostModel[j] = instance;
            break;
        }
}

void Presentation::Implementation::ForgetVIModel(const didarez::tInstance* instance) {
    if (!instance) return;
    for (uint32_t i = 0; i < kVITypes; ++i) {
        if (mVIModel[i] == instance) mVIModel[i] = nullptr;
        if (mVIPostModel[i] == instance) mVIPostModel[i] = nullptr;
    }
}

// ---- the markers ----

Presentation::Implementation::VIAffine Presentation::Implementation::VIFacing(const VIVec3& cameraForward) {
    VIVec3 n;
    if (VIFlatten(VIScaled(cameraForward, -1.0f), n)) mVIFacing = n;
    else n = mVIFacing;
    return {{n.z, 0.0f, -n.x}, {0.0f, 1.0f, 0.0f}, n, {0.0f, 0.0f, 0.0f}};
}

void Presentation::Implementation::UpdateVIInstances(float dt) {
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const VIAffine camera = mCameraRestoreable ? mCameraRestoreable->GetCameraMatrix()
                                               : zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    UpdateVIInstances(dt, camera, challenges ? challenges->VisualIndicatorManager : nullptr,
                      double(OSGetTime()) / double(kOSTimerClock));
}

void Presentation::Implementation::UpdateVIInstances(float dt, const VIAffine& camera,
                                                     const Challenge::cVisualIndicatorManager* indicators,
                                                     double seconds) {
    if (std::isfinite(dt)) m_fVIAlphaAnimation -= 0.5f * dt;
    if (m_fVIAlphaAnimation < 0.0f) m_fVIAlphaAnimation += 1.0f;
    if (m_fVIAlphaAnimation > 1.0f) m_fVIAlphaAnimation -= 1.0f;
    if (!(m_fVIAlphaAnimation >= 0.0f && m_fVIAlphaAnimation <= 1.0f)) m_fVIAlphaAnimation = 0.0f;
    const double turn = std::isfinite(seconds) ? seconds - std::floor(seconds) : 0.0;
    const float pulse = 0.5f + 0.5f * float(std::sin(2.0 * double(kVIPi) * turn));
    const float boxAlpha = 0.2f + 0.15f * pulse, obstacleAlpha = 0.4f + 0.3f * pulse;
    ClearVIInstances();
    if (!indicators) return;
    const VIAffine facing = VIFacing(camera.zAxis);
    indicators->ForEachLocation([&](uint32_t, const Chal::cLocationItem& item) {
        AddLocationMarker(item, camera.wAxis, facing, obstacleAlpha);
    });
    indicators->ForEachTrigger([&](float, const Chal::cTriggerItem& item) { AddTriggerMarker(item, obstacleAlpha, boxAlpha); });
}

void Presentation::Implementation::AddLocationMarker(const Challenge::cLocationItem& item, const VIVec3& eye,
                                                     const VIAffine& facing, float obstacleAlpha) {
    if (!item.Enabled) return;
    VIAffine m = facing;
    m.wAxis = item.Transform.wAxis;
    switch (item.IndicatorData) {
        case Chal::eVykChallengeIndicators_Signup_Mazzo:
        case Chal::eVykChallengeIndicators_Signup_QRT:
        case Chal::eVykChallengeIndicators_Signup_Tutorial:
        case Chal::eVykChallengeIndicators_Teleporter: {
            // Far markers grow with the distance, so they keep their size on the screen.
            const float distance = VIDistance(eye, m.wAxis);
            float scale = distance > 40.0f ? distance / 40.0f : 1.0f;
            if (item.IndicatorData == Chal::eVykChallengeIndicators_Teleporter) scale *= 0.7f;
            m.xAxis = VIScaled(m.xAxis, scale), m.yAxis = VIScaled(m.yAxis, scale), m.zAxis = VIScaled(m.zAxis, scale);
            AddVIArrowInstance(kVIInstanceType_SignUp, m, VIFaded(VIColorOf(item.IndicatorData), VIDistanceFade(distance)));
            break;
        }
        case Chal::eVykChallengeIndicators_Obstacle:
            AddVIArrowInstance(kVIInstanceType_Obstacle, m, VIFaded(VIColorOf(item.IndicatorData), obstacleAlpha));
            break;
        default:
            break;
    }
}

void Presentation::Implementation::AddTriggerMarker(const Challenge::cTriggerItem& item, float obstacleAlpha, float boxAlpha) {
    if (!item.Enabled || !item.TriggerData) return;
    const didarez::tTriggerInstance& trigger = *item.TriggerData;
    const GXColor colour = VIColorOf(item.IndicatorData);
    VIAffine box;
    VIVec3 size;
    switch (item.IndicatorData) {
        case Chal::eVykChallengeIndicators_Obstacle:
            AddVIArrowInstance(kVIInstanceType_Obstacle, VIRead(trigger.m_TransformMatrix), VIFaded(colour, obstacleAlpha));
            break;
        case Chal::eVykChallengeIndicators_RaceNextGate:
        case Chal::eVykChallengeIndicators_RaceGates:
        case Chal::eVykChallengeIndicators_RaceFinish:
            if (VITriggerBox(trigger, box, size))
                AddVIBoxInstance(kVIInstanceType_RaceGate, box, size, VIFaded(colour, obstacleAlpha), 2);
            break;
        case Chal::eVykChallengeIndicators_SpotNextGates:
        case Chal::eVykChallengeIndicators_SpotGates:
        case Chal::eVykChallengeIndicators_SpotFinish:
            if (VITriggerBox(trigger, box, size)) AddVIBoxInstance(kVIInstanceType_SpotGate, box, size, VIFaded(colour, boxAlpha), 4);
            break;
        case Chal::eVykChallengeIndicators_ChallengeBoundary:
            if (VITriggerBox(trigger, box, size))
                AddVIBoxInstance(kVIInstanceType_ChallengeBoundary, box, size, VIFaded(colour, boxAlpha), 4);
            break;
        default:
            break;
    }
}

bool Presentation::Implementation::VIShown(bool inReplay, bool inCutscene, bool cutsceneSignUps, bool cutsceneTriggers,
                                           bool movableObjectEditor, bool& arrows, bool& boxes) {
    arrows = boxes = !inReplay;
    if (inCutscene) arrows = arrows && cutsceneSignUps, boxes = boxes && cutsceneTriggers;
    if (movableObjectEditor) arrows = false;
    return arrows || boxes;
}

bool Presentation::Implementation::InCutscene(bool* showSignUp, bool* showTriggers) {
    const Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* nis = simulation ? simulation->GetNISManager() : nullptr;
    if (!nis || !nis->IsInNIS()) return false;
    if (showSignUp) *showSignUp = nis->ShowsSignUpInNIS();
    if (showTriggers) *showTriggers = nis->ShowsTriggerVolumeInNIS();
    return true;
}

uint32_t Presentation::Implementation::RenderVIInstances(float dt) {
    bool signUps = false, triggers = false, arrows = false, boxes = false;
    const bool cutscene = InCutscene(&signUps, &triggers);
    if (!VIShown(mTimeController && mTimeController->IsInReplay(), cutscene, signUps, triggers, mMovableObjectEditorActive,
                 arrows, boxes))
        return 0;
    UpdateVIInstances(dt);
    if (!arrows) m_vVIArrowInstances.clear(), m_uiVIArrowInstances = 0;
    if (!boxes) m_vVIBoxInstances.clear(), m_uiVIBoxInstances = 0;
    const uint32_t filed = DrawVIInstances();
    if (filed && !mReportedFirstVI) {
        const VIVec3 at = m_uiVIArrowInstances ? m_vVIArrowInstances[0].m_TransformMatrix.wAxis : VIVec3{0, 0, 0};
        OSReport("Presentation: first indicators drawn: %u arrows, %u boxes, %u meshes, the first arrow at (%.2f %.2f %.2f)\n",
                 m_uiVIArrowInstances, m_uiVIBoxInstances, filed, at.x, at.y, at.z);
        mReportedFirstVI = true;
    }
    return filed;
}

uint32_t Presentation::Implementation::DrawVIInstances() {
    uint32_t filed = 0;
    for (const tVIArrowInstance& a : m_vVIArrowInstances)
        if (a.m_Type >= 0 && a.m_Type < kVIInstanceType_Max && mVIModel[a.m_Type])
            filed += RenderVIModel(mVIModel[a.m_Type], a.m_TransformMatrix, a.m_Color);
    for (const tVIBoxInstance& b : m_vVIBoxInstances) {
        if (b.m_Type < 0 || b.m_Type >= kVIInstanceType_Max) continue;
        const didarez::tInstance* model = mVIModel[b.m_Type];
        const didarez::tInstance* post = mVIPostModel[b.m_Type];
        if (!model || !post || !model->m_pRModel.get()) continue;
        // The model stands on y 0: it is stretched from its floor, centred across.
        const didarez::tAABB& bounds = model->m_pRModel.get()->m_BBox;
        const VIVec3 lo = VIRead(bounds.m_Min), hi = VIRead(bounds.m_Max);
        const VIVec3 half{0.5f * (hi.x - lo.x), 0.5f * hi.y, 0.5f * (hi.z - lo.z)};
        // A flat or broken model box has nothing to stretch.
        if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f) || !std::isfinite(half.x + half.y + half.z)) continue;
        const VIVec3 scale{b.m_Size.x / half.x, b.m_Size.y / half.y, b.m_Size.z / half.z};
        const bool four = b.m_PostCount == 4;
        VIAffine t = b.m_TransformMatrix;
        t.xAxis = VIScaled(t.xAxis, scale.x);
        t.yAxis = VIScaled(t.yAxis, scale.y);
        if (four) t.zAxis = VIScaled(t.zAxis, scale.z);
        t.wAxis.y -= b.m_Size.y;
        filed += RenderVIModel(model, t, b.m_Color);
        const VIVec3 corners[4] = {{half.x, 0, half.z}, {-half.x, 0, half.z}, {-half.x, 0, -half.z}, {half.x, 0, -half.z}};
        const VIVec3 ends[2] = {{half.x, 0, 0}, {-half.x, 0, 0}};
        const VIVec3* offsets = four ? corners : ends;
        const int posts = b.m_PostCount < 0 ? 0 : (four ? 4 : (b.m_PostCount < 2 ? b.m_PostCount : 2));
        for (int i = 0; i < posts; ++i) {
            VIAffine p = b.m_TransformMatrix;
            p.yAxis = VIScaled(p.yAxis, scale.y);
            p.wAxis = zt::math::fpu::TransformPoint(offsets[i], t);
            filed += RenderVIModel(post, p, b.m_Color);
        }
    }
    return filed;
}

uint32_t Presentation::Implementation::RenderVIModel(const didarez::tInstance* instance, const VIAffine& transform,
                                                     GXColor colour) {
    const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
    if (!model || !model->m_pMeshTable.get()) return 0;
    // Blended: sorted back to front by the translation's depth, clamped as the world's keys.
    float vp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (Render::GfxMan) GameViewProjection(vp);
    didarez::tAABB at;
    at.m_Min.x = at.m_Max.x = transform.wAxis.x;
    at.m_Min.y = at.m_Max.y = transform.wAxis.y;
    at.m_Min.z = at.m_Max.z = transform.wAxis.z;
    const int32_t key = SortKey(at, vp);
    uint32_t filed = 0;
    for (uint32_t k = 0; k < uint32_t(model->m_iNumMeshes); ++k) {
        const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[k];
        const didarez::tRMeshData* mesh = part.m_pMesh.get();
        if (!mesh) continue;
        VIPacket* p = mDeferredMan.CreateVIPacket();
        if (!p) break;
        *p = VIPacket{};
        FillMeshCommon(*p, *mesh);
        renderengine::Texture* diffuse = nullptr;
        if (const didarez::tRMaterial* material = part.m_pMaterial.get();
            material && uint32_t(material->m_uiNumChannels) > 2 && !material->m_pChannels.get()[2].HasConstants())
            diffuse = static_cast<renderengine::Texture*>(material->m_pChannels.get()[2].m_Image.m_pStream.get());
        p->m_pDiffuseTexture = diffuse ? diffuse : RenderUtil::s_pTexture;
        p->m_Color = {colour.r, colour.g, colour.b, colour.a};
        const VIVec3 rows[4] = {transform.xAxis, transform.yAxis, transform.zAxis, transform.wAxis};
        for (int r = 0; r < 4; ++r) {
            p->m_transform[r][0] = rows[r].x, p->m_transform[r][1] = rows[r].y, p->m_transform[r][2] = rows[r].z;
            p->m_transform[r][3] = r == 3 ? 1.0f : 0.0f;
        }
        p->m_key = key;
        ++filed;
    }
    return filed;
}

// ---- the compass ----

float Presentation::Implementation::CompassAngle(const VIVec3& d, const VIVec3& f) {
    float sine = d.z * f.x - d.x * f.z;  // (d x f) . (0, 1, 0)
    if (sine == 0.0f) sine = 0.0f;       // no negative zero: opposite directions turn by +pi
    return std::atan2(sine, d.x * f.x + d.z * f.z);
}

void Presentation::Implementation::FindCompassTextures() {
    cGameAssetManager* assets = GetGameAssetManager();
    static const char* const kNames[2] = {"compass_arrow", "compass_circle"};
    for (int i = 0; i < 2; ++i) {
        const auto* record = static_cast<const tGameTextureAsset*>(VINamedAsset(assets, kNames[i], ".Texture", kAssetType_Texture));
        m_pCompassTexture[i] = record ? record->mTexture.get() : nullptr;
        m_pCompassPalette[i] = static_cast<renderengine::Palette*>(VINamedAsset(assets, kNames[i], ".Palette", kAssetType_Palette));
    }
    if (m_pCompassTexture[0] && m_pCompassTexture[1])
        OSReport("Presentation: compass textures found: needle %ux%u, dial %ux%u\n", unsigned(m_pCompassTexture[0]->m_width),
                 unsigned(m_pCompassTexture[0]->m_height), unsigned(m_pCompassTexture[1]->m_width),
                 unsigned(m_pCompassTexture[1]->m_height));
}

bool Presentation::Implementation::UpdateHud3DCompass(float) {
    // Without a profile the settings' default holds: the compass is on.
    const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
    if (profile && !profile->mSettingsData.mCompass) return false;
    if (FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get())
        if (const HUD::IHUDComponent* signUp = fe->GetHUDManager()->GetComponent("SignUpHUD"); signUp && signUp->IsVisible())
            return false;
    if (!m_pCompassTexture[0]) FindCompassTextures();
    if (!mSkaterRestoreable || !mCameraRestoreable) return false;
    const int32_t local = mSkaterRestoreable->GetLocalPlayerIndex();
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    return UpdateHud3DCompass(mCameraRestoreable->GetCameraMatrix(), challenges ? challenges->VisualIndicatorManager : nullptr,
                              mSkaterRestoreable->GetHipsPos(local < 0 ? 0 : local));
}

bool Presentation::Implementation::UpdateHud3DCompass(const VIAffine& camera,
                                                      const Challenge::cVisualIndicatorManager* indicators,
                                                      const VIVec3& hips) {
    CompassPick pick{hips, hips};
    if (indicators) {
        indicators->ForEachLocation([&](uint32_t, const Chal::cLocationItem& item) { pick.Location(item); });
        indicators->ForEachTrigger([&](float, const Chal::cTriggerItem& item) { pick.Trigger(item); });
    }
    return TurnCompass(camera, hips, pick);
}

void Presentation::Implementation::CompassPick::Location(const Challenge::cLocationItem& item) {
    if (item.Enabled && item.IndicatorData == Chal::eVykChallengeIndicators_Obstacle) Add(item.Transform.wAxis);
}

void Presentation::Implementation::CompassPick::Trigger(const Challenge::cTriggerItem& item) {
    if (!item.Enabled || !item.TriggerData) return;
    const didarez::tTriggerInstance& trigger = *item.TriggerData;
    VIAffine box = VIRead(trigger.m_TransformMatrix);
    VIVec3 size;
    switch (item.IndicatorData) {
        case Chal::eVykChallengeIndicators_Obstacle:
            Add(box.wAxis);
            break;
        case Chal::eVykChallengeIndicators_RaceNextGate:
        case Chal::eVykChallengeIndicators_SpotNextGates:
            // The next gate is the objective: what was averaged so far is dropped.
            VITriggerBox(trigger, box, size);
            target = box.wAxis;
            gate = true;
            sum = {0, 0, 0};
            averaged = 0;
            break;
        case Chal::eVykChallengeIndicators_RaceFinish:
        case Chal::eVykChallengeIndicators_SpotFinish:
            VITriggerBox(trigger, box, size);
            finish = box.wAxis;
            break;
        default:
            break;
    }
}

bool Presentation::Implementation::TurnCompass(const VIAffine& camera, const VIVec3& hips, const CompassPick& pick) {
    VIVec3 target = pick.averaged ? VIScaled(pick.sum, 1.0f / float(pick.averaged)) : pick.target;
    const auto same = [](const VIVec3& a, const VIVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (!pick.gate && same(target, hips)) {
        if (same(pick.finish, hips)) return false;
        target = pick.finish;
    }
    m_vCompassTarget = target;
    // Straight above or below the camera, or with the camera looking straight down, the flat
    // headings keep their last values.
    VIVec3 d, f;
    if (VIFlatten({target.x - camera.wAxis.x, 0.0f, target.z - camera.wAxis.z}, d)) mCompassToTarget = d;
    if (VIFlatten(camera.zAxis, f)) mCompassForward = f;
    const float angle = CompassAngle(mCompassToTarget, mCompassForward);
    float current = m_fCompassAngle;
    if (angle - current > kVIPi) current += 2.0f * kVIPi;
    else if (angle - current < -kVIPi) current -= 2.0f * kVIPi;
    current = 0.9f * current + 0.1f * angle;
    if (current > kVIPi) current -= 2.0f * kVIPi;
    if (current < -kVIPi) current += 2.0f * kVIPi;
    m_fCompassAngle = std::isfinite(current) ? current : 0.0f;
    return true;
}

uint32_t Presentation::Implementation::RenderHud3DInstances(float dt) {
    if (InCutscene(nullptr, nullptr) || (mTimeController && mTimeController->IsInReplay()) || mMovableObjectEditorActive)
        return 0;
    const bool shown = UpdateHud3DCompass(dt);
    if (std::isfinite(dt)) m_fCompassAlpha += (shown ? 3.0f : -3.0f) * dt;
    // Ten frames of 0.1 leave a rounding hair above 0: that is faded out.
    if (!(m_fCompassAlpha > 1e-5f)) m_fCompassAlpha = 0.0f;
    if (m_fCompassAlpha > 1.0f) m_fCompassAlpha = 1.0f;
    if (m_fCompassAlpha == 0.0f) return 0;
    const uint32_t filed = DrawHud3DCompass(VYKApp && VYKApp->IsWideScreen());
    if (filed && !mReportedFirstCompass) {
        OSReport("Presentation: first compass drawn, towards (%.2f %.2f %.2f)\n", m_vCompassTarget.x, m_vCompassTarget.y,
                 m_vCompassTarget.z);
        mReportedFirstCompass = true;
    }
    return filed;
}

uint32_t Presentation::Implementation::DrawHud3DCompass(bool wideScreen) {
    uint32_t filed = 0;
    // The dial first, then the needle over it; a piece whose texture is missing is left out.
    for (int piece : {1, 0}) {
        if (!m_pCompassTexture[piece]) continue;
        Hud3DPacket* p = mDeferredMan.CreateHud3DPacket();
        if (!p) break;
        *p = Hud3DPacket{};
        p->SetViewportParams(wideScreen ? 492.0f : 468.0f, 63.5f, 120.0f, 120.0f, 0.0f, 1.0f);
        p->m_ShapeType = Render::Deferred::kShapeType_Plane;
        p->m_Color = {1.0f, 1.0f, 1.0f, m_fCompassAlpha};
        p->m_pDiffuseTexture = m_pCompassTexture[piece];
        p->m_pDiffusePalette = m_pCompassPalette[piece];
        // Row vectors: scaled, turned about z (the needle by the heading), tilted back about x.
        const float h = piece == 0 ? m_fCompassAngle : 0.0f, tilt = kVIPi / 3.0f, k = 1.643f;
        const float turn[3][3] = {{std::cos(h), std::sin(h), 0}, {-std::sin(h), std::cos(h), 0}, {0, 0, 1}};
        const float back[3][3] = {{1, 0, 0}, {0, std::cos(tilt), std::sin(tilt)}, {0, -std::sin(tilt), std::cos(tilt)}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int j = 0; j < 3; ++j) sum += turn[r][j] * back[j][c];
                p->m_Matrix[r][c] = k * sum;
            }
        p->m_Matrix[3][3] = 1.0f;
        ++filed;
    }
    return filed;
}

}  // namespace Vyk
