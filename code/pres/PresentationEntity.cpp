#include "code/pres/PresentationEntity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "vykrecipes/CharacterEntity.h"

namespace Vyk {

PresentationEntity::PresentationEntity(Character::CharacterEntity* recipe, eEntityType type) : m_EntityType(type) {
    AddRecipe(recipe);
}

PresentationEntity::PresentationEntity(didarez::tInstance* const* parts, uint32_t count, eEntityType type) : m_EntityType(type) {
    if (parts && count) AddLODModelInstances(0, parts, count);
    CalculateBoundsInfo();
}

PresentationEntity::~PresentationEntity() { Clear(); }

void PresentationEntity::AddRecipe(Character::CharacterEntity* recipe) {
    m_Recipe = recipe;
    if (recipe)
        for (uint32_t level = 0; level < kNumLODs; ++level)
            if (const uint32_t count = recipe->GetNumParts(int32_t(level)); count && recipe->GetTInstances(int32_t(level)))
                AddLODModelInstances(level, recipe->GetTInstances(int32_t(level)), count);
    CalculateBoundsInfo();
}

void PresentationEntity::AddLODModelInstances(uint32_t level, didarez::tInstance* const* instances, uint32_t count) {
    if (level >= kNumLODs || !count || !instances) return;
    // Raw memory from the render category, each instance built in place (and destroyed by Clear).
    void* memory = ::operator new[](sizeof(Render::cModelInstance) * count, dizov::kMemCategory_Render, "cModelInstance", 0);
    if (!memory) return;
    auto* models = static_cast<Render::cModelInstance*>(memory);
    uint32_t meshes = 0;
    for (uint32_t p = 0; p < count; ++p) {
        new (models + p) Render::cModelInstance();
        didarez::tRModelData* model = instances[p] ? instances[p]->m_pRModel.get() : nullptr;
        models[p].m_bSkinned = IsSkinnedType();
        models[p].Init(model);
        meshes += uint32_t(models[p].m_arrMeshContext.size());
    }
    m_vLODMdlInstances[level] = models;
    m_uiLODNumParts[level] = count;
    m_vLODParts[level].assign(instances, instances + count);
    m_vLODMeshes[level].reserve(meshes);
    m_vLODMtlSortKeys[level].reserve(meshes);
    for (uint32_t p = 0; p < count; ++p) {
        const didarez::tRModelData* model = models[p].m_model;
        for (size_t m = 0; m < models[p].m_arrMeshContext.size(); ++m) {
            Render::MeshContext& context = models[p].m_arrMeshContext[m];
            if (!context.m_pMesh && model && model->m_pMeshTable) context.m_pMesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            context.m_EntType = m_EntityType;
            m_vLODMeshes[level].push_back(&context);
        }
    }
}

void PresentationEntity::CalculateBoundsInfo() {
    m_BBMin = m_BBMax = Vec4{};
    bool first = true;
    for (uint32_t p = 0; p < m_uiLODNumParts[0]; ++p) {
        const didarez::tRModelData* model = m_vLODMdlInstances[0][p].m_model;
        if (!model) continue;
        const didarez::tAABB& box = model->m_BBox;
        const Vec4 lo{float(box.m_Min.x), float(box.m_Min.y), float(box.m_Min.z), 0.0f};
        const Vec4 hi{float(box.m_Max.x), float(box.m_Max.y), float(box.m_Max.z), 0.0f};
        if (first) {
            m_BBMin = lo, m_BBMax = hi, first = false;
            continue;
        }
        m_BBMin = {std::min(m_BBMin.x, lo.x), std::min(m_BBMin.y, lo.y), std::min(m_BBMin.z, lo.z), 0.0f};
        m_BBMax = {std::max(m_BBMax.x, hi.x), std::max(m_BBMax.y, hi.y), std::max(m_BBMax.z, hi.z), 0.0f};
    }
    const float dx = m_BBMax.x - m_BBMin.x, dy = m_BBMax.y - m_BBMin.y, dz = m_BBMax.z - m_BBMin.z;
    m_BR = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    m_localBC = {0.5f * (m_BBMin.x + m_BBMax.x), 0.5f * (m_BBMin.y + m_BBMax.y), 0.5f * (m_BBMin.z + m_BBMax.z), 1.0f};
    SetLocalToWorldMatrix(m_MatLtoW);
}

void PresentationEntity::LowerBounds(float dy) { m_BBMin.y -= dy; }

void PresentationEntity::SetLocalToWorldMatrix(const Matrix44& m) {
    m_MatLtoW = m;
    const Vec4& c = m_localBC;
    m_globalBC = {c.x * m.xAxis.x + c.y * m.yAxis.x + c.z * m.zAxis.x + m.wAxis.x,
                  c.x * m.xAxis.y + c.y * m.yAxis.y + c.z * m.zAxis.y + m.wAxis.y,
                  c.x * m.xAxis.z + c.y * m.yAxis.z + c.z * m.zAxis.z + m.wAxis.z, 1.0f};
}

void PresentationEntity::SwitchLOD(uint32_t level) {
    m_uiCurrLODLvl = std::min(level, kNumLODs - 1);
    BindConstants();
}

void PresentationEntity::Clear() {
    for (uint32_t level = 0; level < kNumLODs; ++level) {
        m_vLODMeshes[level].clear();
        m_vLODMtlSortKeys[level].clear();
        m_vLODParts[level].clear();
        if (Render::cModelInstance* models = m_vLODMdlInstances[level]) {
            for (uint32_t p = 0; p < m_uiLODNumParts[level]; ++p) models[p].~cModelInstance();
            dizov::Free(models);
        }
        m_vLODMdlInstances[level] = nullptr;
        m_uiLODNumParts[level] = 0;
    }
}

}  // namespace Vyk
