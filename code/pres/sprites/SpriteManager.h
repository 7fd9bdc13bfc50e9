#pragma once
// Flat, camera-facing, animated pictures in the world: sprites placed at named locations of a
// level or a challenge, and flocks of moving sprites that swarm about a point travelling along a
// spline path or walk along one as a crowd. The manager owns every sprite; a flock keeps pointers
// to its own. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "assman/AssetID.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace didarez {
struct tSplineSegment;
}
namespace renderengine {
class Texture;
class Palette;
}

namespace Vyk {

enum eSpriteCategory : int32_t { SC_LEVEL = 0, SC_CHALLENGE = 1, SC_NUM_CATEGORIES = 2 };

// -1, 0 or 1.
float fSign(float x);

class cSprite {
public:
    struct Parameters {
        // Where and what: the location's name and the template's collection key.
        std::string location_name;
        uint64_t spriteTemplate = 0;
        float m_vPos[3] = {0, 0, 0};
        float m_vVel[3] = {0, 0, 0};
        bool m_bFixedPosition = true;
        uint32_t m_uiIndex = 0;
    };
    explicit cSprite(const Parameters& p);

    void Update(float dt, const float cameraPosition[3]);
    // `cameraMatrix` is the camera's world matrix (row 0 its right axis, row 3 its position).
    void Render(const float cameraMatrix[4][4]) const;

    // The frame the animation shows, from the phase alone (step 1 of the update).
    static uint32_t FrameOf(float time, uint32_t framesU, uint32_t framesV, bool mirror);
    // The view row of a moving sprite (0..3) from its velocity and the camera-to-sprite direction.
    static uint32_t ViewRow(const float velocity[3], const float fromCamera[3]);

    const std::string& GetLocationName() const { return m_location_name; }
    const Attrib::Gen::presentation_spritetemplates& GetTemplate() const { return m_spriteTemplate; }
    const float* GetPosition() const { return m_vPos; }
    const float* GetVelocity() const { return m_vVel; }
    void SetPosition(const float p[3]) { m_vPos[0] = p[0], m_vPos[1] = p[1], m_vPos[2] = p[2]; }
    void SetVelocity(const float v[3]) { m_vVel[0] = v[0], m_vVel[1] = v[1], m_vVel[2] = v[2]; }
    bool IsFixed() const { return m_bFixedPosition; }
    uint32_t GetIndex() const { return m_uiIndex; }
    float GetCameraDistance() const { return m_fCameraDist; }
    const float* GetCurBaseUV() const { return m_vCurBaseUV; }
    uint32_t GetFrame() const { return mFrame; }
    float GetTime() const { return m_fTime; }
    void SetTime(float t) { m_fTime = t; }
    const renderengine::Texture* GetTexture() const { return m_pSpriteTex; }

private:
    std::string m_location_name;
    uint64_t m_spriteTemplateKey = 0;
    Attrib::Gen::presentation_spritetemplates m_spriteTemplate;
    float m_vPos[3], m_vVel[3];
    bool m_bFixedPosition;
    uint32_t m_uiIndex;
    renderengine::Texture* m_pSpriteTex = nullptr;
    renderengine::Palette* m_pSpritePal = nullptr;
    float m_vCurBaseUV[2] = {0, 0};
    float m_fCameraDist = 0;
    float m_fTime = 0;
    uint32_t mFrame = 0;
};

class cSpriteFlock {
public:
    enum ESPRITEFLOCK_TYPE : int32_t { ESPRITEFLOCK_SWARMSPLINE = 0, ESPRITEFLOCK_CROWDSPLINE = 1 };
    static constexpr uint32_t kMaxSprites = 100;
    struct Parameters {
        uint64_t flockCollection = 0;  // a presentation_spriteflocks collection
        const didarez::tSplineSegment* segments = nullptr;
        uint32_t numSegments = 0;
    };
    // Adds its sprites to the manager in `category`.
    cSpriteFlock(int32_t category, const Parameters& p);

    void Update();

    ESPRITEFLOCK_TYPE GetType() const { return m_eFlockType; }
    uint32_t GetNumSprites() const { return m_uiSprites; }
    const std::vector<cSprite*>& GetSprites() const { return m_spriteVector; }
    float GetParametricPos(uint32_t i) const { return i < kMaxSprites ? m_fParametricPosArray[i] : 0.0f; }
    void SetParametricPos(uint32_t i, float t) {
        if (i < kMaxSprites) m_fParametricPosArray[i] = t;
    }
    int32_t GetCategory() const { return mCategory; }
    uint64_t GetFlockCollection() const { return mFlockKey; }

    // The steering terms for sprite i over the snapshot (n = the flock's sprites; a flock of one
    // has no others, so cohesion and alignment are 0). Separation pushes away from the sprites
    // closer than SpriteSeparationScale x the sprite's size.
    void Cohesion(uint32_t i, float out[3]) const;
    void Alignment(uint32_t i, float out[3]) const;
    void Separation(uint32_t i, float spriteSize, float out[3]) const;
    void Target(uint32_t i, const float target[3], float out[3]) const;
    void ClampVelocity(float v[3]) const;

private:
    void MeanOfOthers(const float (&v)[kMaxSprites][3], uint32_t i, float weight, float out[3]) const;
    ESPRITEFLOCK_TYPE m_eFlockType = ESPRITEFLOCK_CROWDSPLINE;
    int32_t mCategory = SC_LEVEL;
    uint64_t mFlockKey = 0;
    uint32_t m_uiSprites = 0;
    float m_fParametricPosArray[kMaxSprites] = {};
    std::vector<cSprite*> m_spriteVector;
    float m_vPosArray[kMaxSprites][3] = {};
    float m_vVelArray[kMaxSprites][3] = {};
    const didarez::tSplineSegment* m_pSplineSegments = nullptr;
    uint32_t m_uiNumSplineSegments = 0;
    Attrib::Gen::presentation_flocking m_FlockTypeAttributes;
    Attrib::Gen::presentation_spriteflocks m_FlockAttributes;
    // The attribute values read once (the weights: target, cohesion, alignment).
    float mWeights[3] = {0, 0, 0};
    float mSeparationScale = 0, mRadius = 0, mSpeedMax = 0, mSpeed = 0;
};

// The two flocking collections of presentation_flocking, by name.
inline constexpr const char* kSwarmFlockingCollection = "swarm";
inline constexpr const char* kCrowdFlockingCollection = "crowd";

class cSpriteManager {
public:
    static constexpr uint32_t kSpritesInPlace = 100;
    static constexpr uint32_t kFlocksInPlace = 10;
    cSpriteManager();
    ~cSpriteManager();
    cSpriteManager(const cSpriteManager&) = delete;
    cSpriteManager& operator=(const cSpriteManager&) = delete;

    void Clear();
    void Clear(int32_t category);
    cSprite* AddSprite(int32_t category, const cSprite::Parameters& p);
    void AddSpriteFlock(int32_t category, const cSpriteFlock::Parameters& p);
    void AddCollectionSprites(int32_t category, uint64_t collectionKey);  // a presentation_sprites collection
    void AddLevelSprites(int32_t level);
    // Loads "data\content\sprites\" + name (its id through `outId`, loaded or skipped); false when
    // the name does not fit or there is no asset manager.
    bool LoadSpriteTexture(const char* fileName, assman::cAssetID* outId = nullptr);
    void UnloadSpriteTexture(const char* fileName);
    void UnloadSpriteTexture(assman::cAssetID id);

    void Update(const float cameraPosition[3], float dt);
    void UpdateFlocks();
    void UpdateSprites(float dt, const float cameraPosition[3]);
    void RenderSprites(const float cameraToWorld[4][4]);

    // Formats "data\content\sprites\NAME" and the level's collection name "<level>_sprites" (lower
    // case); false, with `out` empty, when the result does not fit.
    static bool SpriteArenaPath(const char* fileName, char* out, size_t size);
    static bool LevelSpritesName(const char* levelName, char* out, size_t size);

    // Where named locations are: the simulation's location manager unless a lookup is installed
    // (tests place sprites without a world). False for a name that is no location.
    using LocationLookup = bool (*)(const char* name, float out[3]);
    static void SetLocationLookup(LocationLookup lookup) { sLocationLookup = lookup; }

    const std::vector<cSprite*>& GetSprites(int32_t category) const { return m_spriteVectors[Index(category)]; }
    const std::vector<cSpriteFlock*>& GetFlocks(int32_t category) const { return m_spriteFlockVectors[Index(category)]; }
    uint32_t GetUpdates() const { return mUpdates; }
    uint32_t GetRenders() const { return mRenders; }
    uint32_t GetSpritesDrawn() const { return mDrawn; }
    const float* GetLastCameraPosition() const { return mCamera; }
    int32_t GetLoadedTextures() const { return mLoadedTextures; }

private:
    void ClearCategory(int32_t category);
    static inline LocationLookup sLocationLookup = nullptr;
    static int32_t Index(int32_t category) { return category == SC_CHALLENGE ? 1 : 0; }
    std::vector<cSprite*> m_spriteVectors[SC_NUM_CATEGORIES];
    std::vector<cSpriteFlock*> m_spriteFlockVectors[SC_NUM_CATEGORIES];
    int32_t mLoadedTextures = 0;
    uint32_t mUpdates = 0, mRenders = 0, mDrawn = 0;
    bool mReportedDraw = false;
    float mCamera[3] = {};
};

}  // namespace Vyk
