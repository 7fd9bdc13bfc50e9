#pragma once
// The drawable form of a character model: one model instance per part at each of its three
// levels of detail, the meshes of the current level (every mesh context carrying the entity's
// type), the bounds over the level-0 parts and the local-to-world matrix the render passes use.
// The skater entity (SkaterPresEntity) adds its skinning on top.

#include <cstdint>
#include <vector>

#include "scaffold/RefCounter.h"
#include "vykrender/ModelInstance.h"
#include "ztcore/PooledString.h"
#include "ztmath/Matrix.h"

namespace didarez {
struct tInstance;
}
namespace Character {
class CharacterEntity;
}

namespace Vyk {

// Shared by reference count (AddRef, Release; the last Release deletes it) or owned outright.
class PresentationEntity : public RefCounter {
public:
    static constexpr uint32_t kNumLODs = 3;
    using eEntityType = Render::eEntityType;
    struct Vec4 {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    };
    // A material's sort key for one mesh of a level; the renderer orders a level's meshes by it.
    struct SortKey {
        uint32_t mKey = 0;
        Render::MeshContext* mpMshCntxt = nullptr;
    };

    // Every level the recipe has parts for (none without a recipe), then the bounds.
    PresentationEntity(Character::CharacterEntity* recipe, eEntityType type);
    // Level 0 from `parts` alone (a recipe's level-0 instances), the others empty.
    PresentationEntity(didarez::tInstance* const* parts, uint32_t count, eEntityType type);
    virtual ~PresentationEntity();
    PresentationEntity(const PresentationEntity&) = delete;
    PresentationEntity& operator=(const PresentationEntity&) = delete;

    // The level drawn from now on (past the last level: the last).
    virtual void SwitchLOD(uint32_t level);
    virtual void BindConstants() {}
    virtual bool IsEnabled() const { return true; }
    // Every level emptied: no parts, no meshes.
    void Clear();

    eEntityType GetEntityType() const { return m_EntityType; }
    bool IsSkinnedType() const { return (uint32_t(m_EntityType) & 2u) != 0; }
    uint32_t GetCurrentLOD() const { return m_uiCurrLODLvl; }
    uint32_t GetNumLODParts(uint32_t level) const { return level < kNumLODs ? m_uiLODNumParts[level] : 0; }
    didarez::tInstance* const* GetLODParts(uint32_t level) const { return level < kNumLODs ? m_vLODParts[level].data() : nullptr; }
    const Render::cModelInstance* GetLODModelInstances(uint32_t level) const { return level < kNumLODs ? m_vLODMdlInstances[level] : nullptr; }
    // The current level's meshes, part by part then mesh by mesh; no culling is applied.
    const std::vector<Render::MeshContext*>& GetMeshList() const { return m_vLODMeshes[m_uiCurrLODLvl]; }
    const std::vector<Render::MeshContext*>& GetCulledMeshList() const { return GetMeshList(); }
    // The current level's sort keys: room for each of its meshes, filled by the renderer.
    std::vector<SortKey>& GetMtlSrtKeyList() { return m_vLODMtlSortKeys[m_uiCurrLODLvl]; }
    const std::vector<SortKey>& GetMtlSrtKeyList() const { return m_vLODMtlSortKeys[m_uiCurrLODLvl]; }

    // What the render passes keep on the entity and the entity itself never sets: the sun matrix
    // rows the shaders take (zero until given), the shadow visibility bits and each level's
    // technique name.
    const Vec4& GetSunMatX() const { return m_SunMatX; }
    const Vec4& GetSunMatZ() const { return m_SunMatZ; }
    void SetSunRows(const Vec4& x, const Vec4& z) { m_SunMatX = x, m_SunMatZ = z; }
    uint8_t GetShadowVisibleBits() const { return m_ShadowVisibleBits; }
    void SetShadowVisibleBits(uint8_t bits) { m_ShadowVisibleBits = bits; }
    const char* GetTechnique(uint32_t level) const { return level < kNumLODs ? m_TechniqueHash[level].c_str() : ""; }
    void SetTechnique(uint32_t level, const char* name) {
        if (level < kNumLODs) m_TechniqueHash[level] = Util::PooledString(name);
    }

    // The box over the level-0 parts' models (empty, all zero, without parts), its centre (w 1)
    // and half its diagonal.
    const Vec4& GetBoundsMin() const { return m_BBMin; }
    const Vec4& GetBoundsMax() const { return m_BBMax; }
    const Vec4& GetLocalBoundsCenter() const { return m_localBC; }
    float GetBoundingRadius() const { return m_BR; }
    const Vec4& GetBoundsCenter() const { return m_globalBC; }  // in the world

    using Matrix44 = zt::math::fpu::Matrix44AffineTemplate<float>;
    const Matrix44& GetLocalToWorldMatrix() const { return m_MatLtoW; }
    // Also moves the bounds centre into the world.
    void SetLocalToWorldMatrix(const Matrix44& m);
    Vec4 GetPosition() const { return {m_MatLtoW.wAxis.x, m_MatLtoW.wAxis.y, m_MatLtoW.wAxis.z, 1.0f}; }

protected:
    void AddRecipe(Character::CharacterEntity* recipe);
    void AddLODModelInstances(uint32_t level, didarez::tInstance* const* instances, uint32_t count);
    void CalculateBoundsInfo();
    // The bottom of the box moved by `dy` (the skater's reaches below its models).
    void LowerBounds(float dy);

private:
    eEntityType m_EntityType;
    Character::CharacterEntity* m_Recipe = nullptr;  // not owned
    uint32_t m_uiCurrLODLvl = 0;
    uint32_t m_uiLODNumParts[kNumLODs] = {};
    std::vector<didarez::tInstance*> m_vLODParts[kNumLODs];
    Render::cModelInstance* m_vLODMdlInstances[kNumLODs] = {};  // owned arrays
    std::vector<Render::MeshContext*> m_vLODMeshes[kNumLODs];
    std::vector<SortKey> m_vLODMtlSortKeys[kNumLODs];
    Vec4 m_BBMin, m_BBMax, m_localBC{0.0f, 0.0f, 0.0f, 1.0f}, m_globalBC{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_SunMatX, m_SunMatZ;
    uint8_t m_ShadowVisibleBits = 0;
    float m_BR = 0.0f;
    Util::PooledString m_TechniqueHash[kNumLODs];
    Matrix44 m_MatLtoW = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
};

}  // namespace Vyk
