#include "code/pres/sprites/SpriteManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Database.h"
#include "assets/AssetList.h"
#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/splines/SplineManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "locations/LocationManager.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Resources.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "vykrender/ScreenUtil.h"
#include "ztcore/ZtHash.h"

namespace Vyk {

namespace {

constexpr const char* kSpriteArenaFolder = "data\\content\\sprites\\";
constexpr size_t kSpriteNameLength = 64;  // formatted names: "%s.Texture", "%s_sprites"

float SpriteLength3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The unit vector of v, or zero for a zero (or non-finite) length.
void SpriteNormalise3(const float v[3], float out[3]) {
    const float len = SpriteLength3(v);
    const bool ok = len > 0.0f && std::isfinite(len);
    for (int k = 0; k < 3; ++k) out[k] = ok ? v[k] / len : 0.0f;
}

// (x, z) of v made unit length; zero when it has none.
void SpriteFlat(const float v[3], float out[2]) {
    const float len = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    const bool ok = len > 0.0f && std::isfinite(len);
    out[0] = ok ? v[0] / len : 0.0f;
    out[1] = ok ? v[2] / len : 0.0f;
}

renderengine::Texture* SpriteTextureNamed(const char* name) {
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets || !name || !*name) return nullptr;
    char key[kSpriteNameLength];
    const int n = std::snprintf(key, sizeof key, "%s.Texture", name);
    if (n < 0 || size_t(n) >= sizeof key) return nullptr;  // a name that does not fit finds nothing
    auto* record = assets->GetRegistryObject<tGameTextureAsset>(assman::cAssetID(zt::ZtHash64String(key, zt::ZTHASH64_INIT)));
    return record ? record->mTexture.get() : nullptr;
}

// The palette of a colour-indexed sheet, "%s.Palette" beside its texture; null when not there.
renderengine::Palette* SpritePaletteNamed(const char* name) {
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets || !name || !*name) return nullptr;
    return static_cast<renderengine::Palette*>(VINamedAsset(assets, name, ".Palette", kAssetType_Palette));
}

bool SpriteSimulationLocation(const char* name, float out[3]) {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const cLocationManager* locations = sim ? sim->GetLocationManager() : nullptr;
    if (!locations || !locations->IsValidLocation(name)) return false;
    const LocationVector at = locations->GetLocationPosition(name);
    out[0] = at.x, out[1] = at.y, out[2] = at.z;
    return true;
}

bool SpritesPaused() {
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    return pause && pause->IsPaused(kPAUSE_FLAG_SIM);
}

float SpriteRandom() { return float(std::rand() & 0x7FFF) / 32767.0f; }

}  // namespace

float fSign(float x) { return x == 0.0f ? 0.0f : (x > 0.0f ? 1.0f : -1.0f); }

// ---- cSprite ----

cSprite::cSprite(const Parameters& p)
    : m_location_name(p.location_name), m_spriteTemplateKey(p.spriteTemplate),
      m_spriteTemplate(p.spriteTemplate, 0), m_bFixedPosition(p.m_bFixedPosition), m_uiIndex(p.m_uiIndex) {
    for (int k = 0; k < 3; ++k) m_vPos[k] = p.m_vPos[k], m_vVel[k] = p.m_vVel[k];
    m_pSpriteTex = SpriteTextureNamed(m_spriteTemplate.textureName().get());
    static bool sReportedMissing = false;
    if (!m_pSpriteTex && !sReportedMissing) {
        const char* name = m_spriteTemplate.textureName().get();
        OSReport("Sprites: no texture \"%s.Texture\" for template 0x%016llx; such sprites are not drawn\n",
                 name ? name : "", (unsigned long long)m_spriteTemplateKey);
        sReportedMissing = true;
    }
    if (m_pSpriteTex && renderengine::IsColorIndexed(m_pSpriteTex->m_format)) {
        m_pSpritePal = SpritePaletteNamed(m_spriteTemplate.textureName().get());
        // An indexed sheet without its colours would draw as garbage: it is not drawn.
        if (!m_pSpritePal) {
            static bool sReportedNoPalette = false;
            if (!sReportedNoPalette)
                OSReport("Sprites: no palette \"%s.Palette\" for the colour-indexed \"%s\"; not drawn\n",
                         m_spriteTemplate.textureName().get(), m_spriteTemplate.textureName().get());
            sReportedNoPalette = true;
            m_pSpriteTex = nullptr;
        }
    }
    m_fTime = float(std::rand() & 0xFFFF) / 65536.0f;
    if (m_bFixedPosition) m_vPos[1] += 0.5f * float(m_spriteTemplate.sizeXY().y);
}

uint32_t cSprite::FrameOf(float time, uint32_t framesU, uint32_t framesV, bool mirror) {
    const uint64_t total64 = uint64_t(framesU) * framesV;
    if (total64 == 0 || !std::isfinite(time)) return 0;
    const uint32_t total = uint32_t(std::min<uint64_t>(total64, 0xFFFFFFFFull));
    const float whole = std::floor(time);
    const float share = float(total) * (time - whole);
    uint32_t frame = share > 0.0f ? uint32_t(share) % total : 0;
    if (mirror && std::fmod(std::fabs(whole), 2.0f) == 1.0f) frame = total - frame - 1;
    return frame;
}

uint32_t cSprite::ViewRow(const float velocity[3], const float fromCamera[3]) {
    float a[2], b[2];
    SpriteFlat(velocity, a);
    SpriteFlat(fromCamera, b);
    const float d = a[0] * b[0] + a[1] * b[1];
    const float c = a[0] * b[1] - a[1] * b[0];
    const float s1 = fSign(0.7071068f * (d + c)), s2 = fSign(0.7071068f * (d - c));
    // Exactly along a diagonal (a sign of 0) counts as the positive side, so every view has a row.
    const bool p1 = s1 >= 0.0f, p2 = s2 >= 0.0f;
    if (p1 && p2) return 3;
    if (!p1 && p2) return 2;
    if (!p1 && !p2) return 1;
    return 0;
}

void cSprite::Update(float dt, const float cameraPosition[3]) {
    const uint32_t framesU = m_spriteTemplate.framesU(), framesV = m_spriteTemplate.framesV();
    const uint64_t total = uint64_t(framesU) * framesV;
    if (total && std::isfinite(dt)) {
        m_fTime += dt * float(m_spriteTemplate.frame_speed()) / float(total);
        if (!std::isfinite(m_fTime)) m_fTime = 0;
        // Only the phase and the parity of the cycle matter; keep the number small.
        if (m_fTime > 1024.0f) m_fTime -= 1024.0f;
    }
    mFrame = FrameOf(m_fTime, framesU, framesV, m_spriteTemplate.mirror() != 0);
    const float fromCamera[3] = {m_vPos[0] - cameraPosition[0], m_vPos[1] - cameraPosition[1], m_vPos[2] - cameraPosition[2]};
    m_fCameraDist = SpriteLength3(fromCamera);
    if (!framesU || !framesV) return;
    const uint32_t column = mFrame % framesU;
    const uint32_t row = m_bFixedPosition ? framesV - mFrame / framesU - 1 : ViewRow(m_vVel, fromCamera);
    m_vCurBaseUV[0] = float(m_spriteTemplate.baseUV().x) + float(column) * float(m_spriteTemplate.sizeUV().x);
    m_vCurBaseUV[1] = float(m_spriteTemplate.baseUV().y) + float(row) * float(m_spriteTemplate.sizeUV().y);
}

void cSprite::Render(const float cameraMatrix[4][4]) const {
    if (!m_pSpriteTex) return;
    float origin[2] = {m_vCurBaseUV[0], m_vCurBaseUV[1]};
    float extent[2] = {float(m_spriteTemplate.sizeUV().x), float(m_spriteTemplate.sizeUV().y)};
    // A moving sprite heading against the camera's right axis is mirrored.
    if (!m_bFixedPosition && m_vVel[0] * cameraMatrix[0][0] + m_vVel[2] * cameraMatrix[0][2] < 0.0f) {
        origin[0] += extent[0];
        extent[0] = -extent[0];
    }
    const float size[2] = {float(m_spriteTemplate.sizeXY().x), float(m_spriteTemplate.sizeXY().y)};
    RenderUtil::RenderCameraAlignedQuad(cameraMatrix, m_vPos, size, origin, extent, m_pSpriteTex, m_pSpritePal);
}

// ---- cSpriteFlock ----

cSpriteFlock::cSpriteFlock(int32_t category, const Parameters& p)
    : mCategory(category), mFlockKey(p.flockCollection), m_pSplineSegments(p.segments),
      m_uiNumSplineSegments(p.segments ? p.numSegments : 0),
      m_FlockTypeAttributes(0, 0), m_FlockAttributes(p.flockCollection, 0) {
    const uint32_t wanted = m_FlockAttributes.num_sprites();
    m_uiSprites = std::min(wanted, kMaxSprites);
    static bool sReportedClamp = false;  // once a run: every level load would repeat it
    if (wanted > kMaxSprites && !sReportedClamp) {
        sReportedClamp = true;
        OSReport("Sprites: flock 0x%016llx asks for %u sprites; %u are made\n", (unsigned long long)mFlockKey, wanted,
                 kMaxSprites);
    }
    const bool swarm = m_FlockAttributes.swarm() != 0;
    m_eFlockType = swarm ? ESPRITEFLOCK_SWARMSPLINE : ESPRITEFLOCK_CROWDSPLINE;
    m_FlockTypeAttributes = Attrib::Gen::presentation_flocking(
        Attrib::StringToKey(swarm ? kSwarmFlockingCollection : kCrowdFlockingCollection), 0);
    mWeights[0] = m_FlockTypeAttributes.Weight0();
    mWeights[1] = m_FlockTypeAttributes.Weight1();
    mWeights[2] = m_FlockTypeAttributes.Weight2();
    mSeparationScale = m_FlockTypeAttributes.SpriteSeparationScale();
    mRadius = m_FlockAttributes.radius();
    mSpeedMax = m_FlockAttributes.sprite_speed_max();
    mSpeed = m_FlockAttributes.speed();
    if (!std::isfinite(mSpeed)) mSpeed = 0;

    m_fParametricPosArray[0] = SpriteRandom();
    float centre[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
    cSplineManager::GetSplinePositionAndTangent(m_pSplineSegments, m_uiNumSplineSegments, m_fParametricPosArray[0],
                                                centre, tangent);
    const uint64_t templateKey = m_FlockAttributes.spriteTemplate();
    cSpriteManager* manager = dizov::SingletonHolder<cSpriteManager>::Get();
    if (!templateKey || !manager) return;
    for (uint32_t i = 0; i < m_uiSprites; ++i) {
        cSprite::Parameters sp;
        sp.spriteTemplate = templateKey;
        sp.m_bFixedPosition = false;
        sp.m_uiIndex = i;
        if (swarm) {
            float r[3];
            for (float& c : r) c = SpriteRandom();
            float dir[3];
            SpriteNormalise3(r, dir);
            for (int k = 0; k < 3; ++k) sp.m_vPos[k] = centre[k] + mRadius * dir[k];
        } else {
            m_fParametricPosArray[i] = SpriteRandom();
            float t[3];
            cSplineManager::GetSplinePositionAndTangent(m_pSplineSegments, m_uiNumSplineSegments, m_fParametricPosArray[i],
                                                        sp.m_vPos, t);
        }
        if (cSprite* s = manager->AddSprite(category, sp)) m_spriteVector.push_back(s);
    }
}

void cSpriteFlock::Cohesion(uint32_t i, float out[3]) const { MeanOfOthers(m_vPosArray, i, mWeights[1], out); }

void cSpriteFlock::Alignment(uint32_t i, float out[3]) const { MeanOfOthers(m_vVelArray, i, mWeights[2], out); }

// (the mean of v_j - v_i over the others) x weight; 0 without others.
void cSpriteFlock::MeanOfOthers(const float (&v)[kMaxSprites][3], uint32_t i, float weight, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    const uint32_t n = uint32_t(std::min<size_t>(m_spriteVector.size(), m_uiSprites));
    if (n < 2 || i >= n) return;
    for (uint32_t j = 0; j < n; ++j)
        if (j != i)
            for (int k = 0; k < 3; ++k) out[k] += v[j][k] - v[i][k];
    for (int k = 0; k < 3; ++k) out[k] = out[k] / float(n - 1) * weight;
}

void cSpriteFlock::Separation(uint32_t i, float spriteSize, float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    const uint32_t n = uint32_t(std::min<size_t>(m_spriteVector.size(), m_uiSprites));
    if (i >= n) return;
    const float reach = mSeparationScale * spriteSize;
    for (uint32_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const float d[3] = {m_vPosArray[j][0] - m_vPosArray[i][0], m_vPosArray[j][1] - m_vPosArray[i][1],
                            m_vPosArray[j][2] - m_vPosArray[i][2]};
        // Away from each close neighbour: a sum toward them would pull the swarm into one point.
        if (SpriteLength3(d) < reach)
            for (int k = 0; k < 3; ++k) out[k] -= d[k];
    }
}

void cSpriteFlock::Target(uint32_t i, const float target[3], float out[3]) const {
    out[0] = out[1] = out[2] = 0;
    if (i >= kMaxSprites) return;
    const float d[3] = {target[0] - m_vPosArray[i][0], target[1] - m_vPosArray[i][1], target[2] - m_vPosArray[i][2]};
    float u[3];
    SpriteNormalise3(d, u);
    for (int k = 0; k < 3; ++k) out[k] = (u[k] - m_vVelArray[i][k]) * mWeights[0];
}

void cSpriteFlock::ClampVelocity(float v[3]) const {
    const float len = SpriteLength3(v);
    if (!std::isfinite(len)) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    if (len > mSpeedMax && len > 0.0f) {
        const float scale = std::max(mSpeedMax, 0.0f) / len;
        for (int k = 0; k < 3; ++k) v[k] *= scale;
    }
}

void cSpriteFlock::Update() {
    const uint32_t n = uint32_t(std::min<size_t>(m_spriteVector.size(), kMaxSprites));
    for (uint32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            m_vPosArray[i][k] = m_spriteVector[i]->GetPosition()[k];
            m_vVelArray[i][k] = m_spriteVector[i]->GetVelocity()[k];
        }
    float target[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
    cSplineManager::GetSplinePositionAndTangent(m_pSplineSegments, m_uiNumSplineSegments, m_fParametricPosArray[0],
                                                target, tangent);
    for (uint32_t i = 0; i < n; ++i) {
        cSprite* s = m_spriteVector[i];
        const Attrib::Gen::Vector2Value& sizeXY = s->GetTemplate().sizeXY();
        if (m_eFlockType == ESPRITEFLOCK_SWARMSPLINE) {
            const float size = std::sqrt(float(sizeXY.x) * float(sizeXY.x) + float(sizeXY.y) * float(sizeXY.y));
            float c[3], a[3], sep[3], t[3];
            Cohesion(i, c);
            Alignment(i, a);
            Separation(i, size, sep);
            Target(i, target, t);
            float v[3];
            for (int k = 0; k < 3; ++k) v[k] = m_vVelArray[i][k] + c[k] + a[k] + sep[k] + t[k];
            ClampVelocity(v);
            float p[3];
            for (int k = 0; k < 3; ++k) p[k] = m_vPosArray[i][k] + v[k];
            s->SetVelocity(v);
            s->SetPosition(p);
        } else {
            float p[3] = {0, 0, 0}, t[3] = {0, 0, 0};
            cSplineManager::GetSplinePositionAndTangent(m_pSplineSegments, m_uiNumSplineSegments, m_fParametricPosArray[i],
                                                        p, t);
            p[1] += 0.5f * float(sizeXY.y);
            s->SetPosition(p);
            s->SetVelocity(t);
        }
    }
    for (uint32_t i = 0; i < m_uiSprites; ++i) {
        const float t = m_fParametricPosArray[i] + mSpeed;
        m_fParametricPosArray[i] = std::isfinite(t) ? t - std::floor(t) : 0.0f;
    }
}

// ---- cSpriteManager ----

cSpriteManager::cSpriteManager() {
    for (auto& v : m_spriteVectors) v.reserve(kSpritesInPlace);
    for (auto& v : m_spriteFlockVectors) v.reserve(kFlocksInPlace);
}

cSpriteManager::~cSpriteManager() {
    for (int32_t c = 0; c < SC_NUM_CATEGORIES; ++c) ClearCategory(c);
}

void cSpriteManager::Clear() {
    CallTrace("cSpriteManager::Clear");
    for (int32_t c = 0; c < SC_NUM_CATEGORIES; ++c) ClearCategory(c);
}

void cSpriteManager::Clear(int32_t category) {
    CallTrace("cSpriteManager::ClearCategory");
    ClearCategory(category);
}

void cSpriteManager::ClearCategory(int32_t category) {
    const int32_t c = Index(category);
    for (cSpriteFlock* f : m_spriteFlockVectors[c]) delete f;
    m_spriteFlockVectors[c].clear();
    for (cSprite* s : m_spriteVectors[c]) delete s;
    m_spriteVectors[c].clear();
}

cSprite* cSpriteManager::AddSprite(int32_t category, const cSprite::Parameters& p) {
    cSprite* s = new cSprite(p);
    m_spriteVectors[Index(category)].push_back(s);
    return s;
}

void cSpriteManager::AddSpriteFlock(int32_t category, const cSpriteFlock::Parameters& p) {
    m_spriteFlockVectors[Index(category)].push_back(new cSpriteFlock(category, p));
}

void cSpriteManager::AddCollectionSprites(int32_t category, uint64_t collectionKey) {
    CallTrace("cSpriteManager::AddCollectionSprites");
    Attrib::Gen::presentation_sprites sprites(collectionKey, 0);
    if (!sprites.GetCollectionPtr()) return;
    const LocationLookup locate = sLocationLookup ? sLocationLookup : &SpriteSimulationLocation;
    const uint32_t count = sprites.Num_sprites();
    for (uint32_t i = 0; i < count; ++i) {
        SpriteData entry{};
        if (!sprites.sprites(entry, i)) continue;
        const char* location = entry.location_name.get();
        if (uint64_t(entry.spriteTemplate) == 0 || !location || !*location) continue;
        cSprite::Parameters p;
        if (!locate(location, p.m_vPos)) {
            OSReport("Sprites: sprite %u of 0x%016llx stands at \"%s\", which is no location; not placed\n", i,
                     (unsigned long long)collectionKey, location);
            continue;
        }
        p.location_name = location;
        p.spriteTemplate = entry.spriteTemplate;
        p.m_bFixedPosition = true;
        p.m_uiIndex = i;
        AddSprite(category, p);
    }
}

bool cSpriteManager::LevelSpritesName(const char* levelName, char* out, size_t size) {
    if (!out || !size) return false;
    out[0] = '\0';
    if (!levelName) return false;
    const int n = std::snprintf(out, size, "%s_sprites", levelName);
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    for (char* c = out; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    return true;
}

void cSpriteManager::AddLevelSprites(int32_t level) {
    CallTrace("cSpriteManager::AddLevelSprites");
    char name[kSpriteNameLength];
    if (!LevelSpritesName(BE::GameBackEnd::GetLevelName(level), name, sizeof name)) return;
    AddCollectionSprites(SC_LEVEL, Attrib::StringToKey(name));
    OSReport("Sprites: level %d places %u sprites from \"%s\"\n", level, unsigned(m_spriteVectors[0].size()), name);
}

bool cSpriteManager::SpriteArenaPath(const char* fileName, char* out, size_t size) {
    if (!out || !size) return false;
    out[0] = '\0';
    if (!fileName || !*fileName) return false;
    const int n = std::snprintf(out, size, "%s%s", kSpriteArenaFolder, fileName);
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool cSpriteManager::LoadSpriteTexture(const char* fileName, assman::cAssetID* outId) {
    CallTrace("cSpriteManager::LoadSpriteTexture");
    char path[160];
    if (outId) *outId = assman::kNullAssetID;
    if (!SpriteArenaPath(fileName, path, sizeof path)) return false;
    cGameAssetManager* assets = GetGameAssetManager();
    if (!assets) return false;
    // The id names the arena whether or not it loaded (the loader reports one it skipped), so
    // the unload that goes with it always has its id.
    const assman::cAssetID id = assets->LoadTextureArena(path);
    if (outId) *outId = id;
    if (assets->GetAsset(id))
        ++mLoadedTextures;
    else
        OSReport("Sprites: the sprite textures \"%s\" did not load\n", path);
    return true;
}

void cSpriteManager::UnloadSpriteTexture(assman::cAssetID id) {
    CallTrace("cSpriteManager::UnloadSpriteTexture");
    cGameAssetManager* assets = GetGameAssetManager();
    if (id == assman::kNullAssetID || !assets) return;
    const bool loaded = assets->GetAsset(id) != nullptr;
    assets->UnloadTextureArena(id);
    if (loaded && mLoadedTextures > 0) --mLoadedTextures;
}

void cSpriteManager::UnloadSpriteTexture(const char* fileName) {
    char path[160];
    if (!SpriteArenaPath(fileName, path, sizeof path)) return;
    cGameAssetManager* assets = GetGameAssetManager();
    const assman::cAssetID id = assman::FilenameToAssetID(path);
    if (!assets || !assets->GetAsset(id)) return;
    UnloadSpriteTexture(id);
}

void cSpriteManager::UpdateFlocks() {
    for (const auto& flocks : m_spriteFlockVectors)
        for (cSpriteFlock* f : flocks) f->Update();
}

void cSpriteManager::UpdateSprites(float dt, const float cameraPosition[3]) {
    for (auto& sprites : m_spriteVectors) {
        for (cSprite* s : sprites) s->Update(dt, cameraPosition);
        // Farthest first: drawn back to front.
        std::stable_sort(sprites.begin(), sprites.end(),
                         [](const cSprite* a, const cSprite* b) { return a->GetCameraDistance() > b->GetCameraDistance(); });
    }
}

void cSpriteManager::Update(const float cameraPosition[3], float dt) {
    CallTrace("cSpriteManager::Update");
    for (int k = 0; k < 3; ++k) mCamera[k] = cameraPosition[k];
    if (++mUpdates == 1)
        OSReport("Sprites: first update, camera at (%.2f %.2f %.2f)\n", mCamera[0], mCamera[1], mCamera[2]);
    if (SpritesPaused()) return;
    UpdateFlocks();
    UpdateSprites(dt, cameraPosition);
}

void cSpriteManager::RenderSprites(const float cameraToWorld[4][4]) {
    CallTrace("cSpriteManager::RenderSprites");
    if (++mRenders == 1) OSReport("Sprites: first draw from the renderer\n");
    mDrawn = 0;
    for (const auto& sprites : m_spriteVectors)
        for (const cSprite* s : sprites) {
            s->Render(cameraToWorld);
            mDrawn += s->GetTexture() != nullptr;
        }
    if (mDrawn && !mReportedDraw) {
        OSReport("Sprites: first sprites drawn: %u (%u level, %u challenge; %u flocks)\n", mDrawn,
                 unsigned(m_spriteVectors[0].size()), unsigned(m_spriteVectors[1].size()),
                 unsigned(m_spriteFlockVectors[0].size() + m_spriteFlockVectors[1].size()));
        mReportedDraw = true;
    }
}

}  // namespace Vyk
