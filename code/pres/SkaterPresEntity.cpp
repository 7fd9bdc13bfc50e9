#include "code/pres/SkaterPresEntity.h"

#include "didarez/WorldRender.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"
#include "thread/ThreadTypes.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"

namespace Vyk {

SkaterPresEntity::SkaterPresEntity(didarez::tInstance* const* parts, uint32_t count) {
    mParts.resize(count);
    for (uint32_t p = 0; p < count; ++p) {
        const didarez::tRModelData* model = parts[p] ? parts[p]->m_pRModel.get() : nullptr;
        if (!model) continue;
        mParts[p].resize(uint32_t(model->m_iNumMeshes));
        for (uint32_t m = 0; m < mParts[p].size(); ++m) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            const uint32_t vertices = mesh ? uint32_t(mesh->m_uiNumVerts) : 0;
            for (renderengine::VertexBuffer*& b : mParts[p][m].buffers) {
                renderengine::VertexBuffer::Parameters params;
                params.bufferSize = vertices * kSkinnedStride;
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
