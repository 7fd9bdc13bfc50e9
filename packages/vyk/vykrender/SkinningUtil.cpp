#include "vykrender/SkinningUtil.h"

#include "ZadivoFormat/DataFormat.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/Resources.h"
#include "vykrender/ModelInstance.h"

namespace Vyk::RenderUtil {

namespace {

int32_t FindByName(const char* name, const Zadivo::HierarchyData& hierarchy) {
    if (!name) return -1;
    Util::FastString<30> packed;
    if (!packed.Assign(name)) return -1;  // a longer name would match its first 30 characters
    return hierarchy.GetBone(packed);
}

}  // namespace

bool CreateVertexBuffer(renderengine::VertexBuffer** out, const renderengine::VertexDescriptor& descriptor,
                        uint32_t vertexCount) {
    using renderengine::VertexBuffer;
    VertexBuffer::Parameters p;
    p.type = 1;
    p.bufferSize = descriptor.m_numElements ? vertexCount * descriptor.Elements()[0].stride : 0;
    const zt::Resource block = renderengine::AllocateRenderResource(VertexBuffer::GetResourceDescriptor(p));
    *out = VertexBuffer::Initialize(block, p);
    return true;
}

int32_t FindHierarchyBone(const didarez::tRModelData& model, uint32_t i, const Zadivo::HierarchyData& hierarchy,
                          const char* fallback) {
    const didarez::tStringPtr* names = model.m_pBoneNameTable.get();
    int32_t bone = names && i < model.m_iNumBones ? FindByName(names[i].Get(), hierarchy) : -1;
    if (bone < 0) bone = FindByName(fallback, hierarchy);
    return bone;
}

int32_t* RemapBones(const didarez::tRModelData& model, uint32_t* count, const Zadivo::HierarchyData& hierarchy,
                    const char* fallback) {
    const uint32_t n = model.m_iNumBones;
    *count = n;
    if (n == 0) return nullptr;
    auto* table = new (dizov::kMemCategory_Render, "boneRemap", 0) int32_t[n];
    if (!table) {
        *count = 0;
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) table[i] = FindHierarchyBone(model, i, hierarchy, fallback);
    return table;
}

void FillInvBPBuffer(const Vyk::Render::cModelInstance* instances, uint32_t instanceCount,
                     const Zadivo::HierarchyData& hierarchy, tAffineMatrix* out, uint32_t outCount,
                     const char* fallback) {
    const uint32_t bones = hierarchy.mNbBones < outCount ? uint32_t(hierarchy.mNbBones) : outCount;
    for (uint32_t b = 0; b < bones; ++b)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) out[b].m[r][c] = r == c ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < instanceCount; ++i) {
        const didarez::tRModelData* model = instances[i].m_model;
        if (!model || !model->m_pIBPMatrices) continue;
        const didarez::tMatrix44* ibp = model->m_pIBPMatrices.get();
        const uint32_t n = model->m_iNumBones;
        for (uint32_t k = 0; k < n; ++k) {
            const int32_t bone = FindHierarchyBone(*model, k, hierarchy, fallback);
            if (bone < 0 || uint32_t(bone) >= bones) continue;
            for (int r = 0; r < 4; ++r) {
                out[bone].m[r][0] = ibp[k].row[r].x;
                out[bone].m[r][1] = ibp[k].row[r].y;
                out[bone].m[r][2] = ibp[k].row[r].z;
            }
        }
    }
}

}  // namespace Vyk::RenderUtil
