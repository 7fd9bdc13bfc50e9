#include "vykrender/ModelInstance.h"

#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"

namespace Vyk::Render {

cModelInstance::~cModelInstance() {
    dizov::Free(m_matrices);
    dizov::Free(m_meshRemapDepth);
    dizov::Free(m_meshRemapTables);
}

void cModelInstance::Init(didarez::tRModelData* model) {
    m_model = model;
    dizov::Free(m_matrices);
    m_matrices = nullptr;
    m_numMatrices = 0;
    if (!model) {
        m_arrMeshContext.clear();
        return;
    }
    const uint32_t bones = model->m_iNumTotalBones;
    if (bones) {
        m_matrices = new (dizov::kMemCategory_Render, "boneArray", 0) tBoneMatrix[bones];
        if (m_matrices) m_numMatrices = bones;
    }
    m_arrMeshContext.resize(model->m_iNumMeshes);
    SetMatricesToIdentity();
    Resolve();
}

void cModelInstance::SetMatricesToIdentity() {
    if (!m_model || !m_matrices || !m_model->m_pMeshTable) return;
    const didarez::tRModelData::tMeshData* meshes = m_model->m_pMeshTable.get();
    const uint32_t numMeshes = m_model->m_iNumMeshes;
    uint32_t next = 0;
    for (uint32_t i = 0; i < numMeshes && next < m_numMatrices; ++i) {
        const didarez::tRMeshData* mesh = meshes[i].m_pMesh.get();
        if (!mesh) continue;
        const uint32_t want = mesh->m_uiNumBoneMats;
        for (uint32_t k = 0; k < want && next < m_numMatrices; ++k, ++next)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m_matrices[next].m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

}  // namespace Vyk::Render
