#include "code/pres/SkaterPresEntity.h"

#include "ZadivoFormat/DataFormat.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "thread/ThreadTypes.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "vykrender/ModelInstance.h"
#include "vykrender/SkinningUtil.h"

namespace Vyk {

SkaterPresEntity::SkaterPresEntity(didarez::tInstance* const* parts, uint32_t count, const Zadivo::HierarchyData* skeleton,
                                   Render::eEntityType type)
    : PresentationEntity(parts, count, type), mHir(skeleton) {
    mParts.resize(count);
    InitSkinning();
    LowerBounds(kBoundsDrop);
    {
        using namespace renderengine;
        VertexDescriptor::Parameters layout;
        const struct {
            uint32_t type, format, offset;
            uint8_t stream, frac;
        } elements[3] = {{ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0, 0, 0},
                         {ELEMENTTYPE_NRM, VERTEXFORMAT_FLOAT3, 12, 0, 0},
                         {ELEMENTTYPE_TEX0, VERTEXFORMAT_SHORT2, 0, 1, 15}};
        for (uint32_t i = 0; i < 3; ++i) {
            VertexDescriptor::ParameterElement& e = layout.elements[i];
            e.attributeType = ATTRIBUTETYPE_INDEX16;
            e.type = elements[i].type, e.format = elements[i].format, e.offset = elements[i].offset;
            e.stream = elements[i].stream, e.frac = elements[i].frac;
        }
        mVertexDescriptorResource = AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(layout));
        mpVertexDescriptor = VertexDescriptor::Initialize(mVertexDescriptorResource, layout);
        if (!mpVertexDescriptor) OSReport("SkaterPresEntity: no memory for the skinned vertex layout\n");
    }
    for (uint32_t p = 0; p < count; ++p) {
        const didarez::tRModelData* model = parts[p] ? parts[p]->m_pRModel.get() : nullptr;
        if (!model) continue;
        mParts[p].resize(uint32_t(model->m_iNumMeshes));
        for (uint32_t m = 0; m < mParts[p].size(); ++m) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            const uint32_t vertices = mesh ? uint32_t(mesh->m_uiNumVerts) : 0;
            for (renderengine::VertexBuffer*& b : mParts[p][m].buffers) {
                renderengine::VertexBuffer::Parameters params;
                params.bufferSize = vertices ? (vertices + kSlackVertices) * kSkinnedStride : 0;
                if (!params.bufferSize) continue;
                zt::Resource block = renderengine::AllocateRenderResource(renderengine::VertexBuffer::GetResourceDescriptor(params));
                b = renderengine::VertexBuffer::Initialize(block, params);
                if (b) mBlocks.push_back(block);
                else OSReport("SkaterPresEntity: no memory for the skinned vertices of part %u mesh %u\n", p, m);
            }
        }
    }
    // Neither copy has been drawn: each gets a token of its own, passed once the device reaches it.
    if (renderengine::Device::GetState() == renderengine::Device::STATE_START)
        for (uint16_t& token : m_SkinningToken) {
            token = renderengine::Device::TokenGetCurrent();
            renderengine::Device::TokenSendNew();
        }
}

void SkaterPresEntity::InitSkinning() {
    const uint32_t count = GetNumLODParts(GetCurrentLOD());
    didarez::tInstance* const* parts = GetLODParts(GetCurrentLOD());
    msBoneRemapTable.assign(count, {});
    m_InvBindPoseBuffer.clear();
    mValid = true;
    if (!mHir) return;
    std::vector<Render::cModelInstance> instances(count);
    for (uint32_t p = 0; p < count; ++p) {
        didarez::tRModelData* model = parts[p] ? parts[p]->m_pRModel.get() : nullptr;
        instances[p].m_model = model;
        if (!model) continue;
        uint32_t bones = 0;
        int32_t* table = RenderUtil::RemapBones(*model, &bones, *mHir, "Hips");
        for (uint32_t b = 0; b < bones && table; ++b) {
            if (table[b] < 0) {
                const didarez::tStringPtr* names = model->m_pBoneNameTable.get();
                const char* name = names ? names[b].Get() : nullptr;
                OSReport("SkaterPresEntity: part %u's bone %s is not in the skeleton; the skater is not drawn\n", p,
                         name ? name : "(unnamed)");
                mValid = false;
                break;
            }
            msBoneRemapTable[p].push_back(uint32_t(table[b]));
        }
        if (table) dizov::Free(table);
    }
    std::vector<RenderUtil::tAffineMatrix> ibp(uint32_t(mHir->mNbBones));
    RenderUtil::FillInvBPBuffer(instances.data(), count, *mHir, ibp.data(), uint32_t(ibp.size()), "Hips");
    m_InvBindPoseBuffer.resize(ibp.size());
    for (size_t b = 0; b < ibp.size(); ++b) {
        const auto& m = ibp[b].m;
        m_InvBindPoseBuffer[b] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]},
                                  {m[2][0], m[2][1], m[2][2]}, {m[3][0], m[3][1], m[3][2]}};
    }
}

void SkaterPresEntity::SwitchLOD(uint32_t level) {
    PresentationEntity::SwitchLOD(level);
    InitSkinning();
}

void SkaterPresEntity::SwapSkinningBuffers() {
    mWrite = (mWrite + 1) % 2;
    const bool passed = WaitOnFence(m_SkinningToken[mWrite]);
    if (passed && ++mSwaps == 2 && renderengine::Device::GetState() == renderengine::Device::STATE_START)
        OSReport("SkaterPresEntity: both skinned copies taken back after their tokens, the last %u\n",
                 unsigned(m_SkinningToken[mWrite]));
}

void SkaterPresEntity::FinalizeSkinningBuffers() {
    ++mFinalized;
    if (renderengine::Device::GetState() != renderengine::Device::STATE_START) return;
    m_SkinningToken[mWrite] = renderengine::Device::TokenGetCurrent();
    renderengine::Device::TokenSendNew();
}

bool SkaterPresEntity::WaitOnFence(uint16_t token) {
    using renderengine::Device;
    if (Device::GetState() != Device::STATE_START) return true;
    if (token == Device::TokenGetCurrent()) Device::TokenSendNew();
    const OSTime start = OSGetTime();
    while (!Device::TokenQueryDone(token)) {
        // The device copies a draw's vertices into its command stream when the draw is issued,
        // so writing a copy it has not passed yet cannot tear what it shows: past a frame the
        // wait is given up rather than hanging the game on a token that never comes.
        if (OSGetTime() - start >= OSMicrosecondsToTicks(OSTime(kFenceWaitMicroseconds))) {
            if (mPendingTokens++ == 0)
                OSReport("SkaterPresEntity: skinning token %u still pending a frame after its copy was drawn; "
                         "the copy is written without waiting\n",
                         unsigned(token));
            return false;
        }
        Qe::Thread::ThreadSleep(0);
    }
    return true;
}

SkaterPresEntity::~SkaterPresEntity() {
    for (const auto& part : mParts)
        for (const Mesh& m : part)
            for (renderengine::VertexBuffer* b : m.buffers)
                if (b) b->Release();
    for (const zt::Resource& r : mBlocks) renderengine::FreeRenderResource(r);
    if (mVertexDescriptorResource.m_baseResources[0]) renderengine::FreeRenderResource(mVertexDescriptorResource);
}

const std::vector<uint32_t>& SkaterPresEntity::GetBoneRemap(uint32_t part) const {
    static const std::vector<uint32_t> none;
    return part < msBoneRemapTable.size() ? msBoneRemapTable[part] : none;
}

renderengine::VertexBuffer* SkaterPresEntity::GetWriteBuffer(uint32_t part, uint32_t mesh) const {
    if (part >= mParts.size() || mesh >= mParts[part].size()) return nullptr;
    return mParts[part][mesh].buffers[mWrite];
}

renderengine::VertexBuffer* SkaterPresEntity::GetReadBuffer(uint32_t part, uint32_t mesh) const {
    if (part >= mParts.size() || mesh >= mParts[part].size()) return nullptr;
    return mParts[part][mesh].buffers[mWrite];  // the copy written this frame is the one drawn
}

}  // namespace Vyk
