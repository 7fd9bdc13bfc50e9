#include "code/pres/skinning/SkinMesh.h"

#include <cstring>

#include "code/pres/SkaterPresEntity.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/Resources.h"
#include "vykrender/RenderUtil.h"

namespace Vyk::Render::Skinning {

namespace {

constexpr uint32_t kSourceElements = 5;
constexpr uint32_t kReadOnly = 0;  // a lock without write flags

int16_t S16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
uint32_t Stride(const renderengine::VertexDescriptor* d) {
    return d && d->m_numElements ? d->Elements()[0].stride : 0;
}

void PutF32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (24 - 8 * i));
}

}  // namespace

bool SkinMesh(const didarez::tRMeshData* mesh, SkaterPresEntity* entity, const Affine* bones, uint32_t boneCount,
              const uint32_t* remap, uint32_t remapCount, const Affine& world, uint16_t part, uint16_t meshIndex) {
    if (!mesh || !entity || !bones || boneCount == 0) return false;
    auto* source = static_cast<renderengine::VertexBuffer*>(mesh->m_pVertexBuffer.get());
    auto* table = static_cast<renderengine::IndexBuffer*>(mesh->m_pRemapTable.get());
    const auto* layout = static_cast<const renderengine::VertexDescriptor*>(mesh->m_pVertexDescriptor.get());
    const uint32_t inStride = Stride(layout);
    if (!source || inStride < 20) return true;  // not the skinning layout
    const uint32_t count = uint32_t(source->m_bufferSize) / inStride;
    const uint32_t outStride = RenderUtil::s_SkinVertexDescriptor ? Stride(RenderUtil::s_SkinVertexDescriptor)
                                                                  : SkaterPresEntity::kSkinnedStride;
    const uint64_t outSize = uint64_t(count) * outStride;

    // Locks in order; one that fails gives back the ones taken before it.
    renderengine::IndexBuffer::Locked remapLock{};
    if (!table || !table->Lock(kReadOnly, &remapLock)) return false;
    renderengine::VertexBuffer* target = entity->GetWriteBuffer(part, meshIndex);
    renderengine::VertexBuffer::BatchIterator out{};
    if (!target || outStride < 24 || outSize > uint32_t(target->m_bufferSize) ||
        !target->Lock(renderengine::LOCK_CPU_WRITE, &out, 0, uint32_t(outSize))) {
        table->Unlock(remapLock);
        return false;
    }
    renderengine::VertexBuffer::BatchIterator in{};
    if (!source->Lock(kReadOnly, &in, 0, 0)) {
        target->Unlock(out);
        table->Unlock(remapLock);
        return false;
    }
    if (layout->m_numElements == kSourceElements) {
        const uint32_t tableEntries = table->m_numIndices;
        auto boneOf = [&](uint8_t slot) -> const Affine& {
            // Slot -> model bone (the mesh's table) -> skeleton bone (the caller's) -> matrix.
            if (slot >= tableEntries) return bones[0];
            const uint32_t modelBone = table->Index(slot);
            if (!remap || modelBone >= remapCount) return bones[0];
            const uint32_t bone = remap[modelBone];
            return bone < boneCount ? bones[bone] : bones[0];
        };
        for (uint32_t v = 0; v < count; ++v) {
            const uint8_t* s = in.m_lockedBuffer + size_t(v) * inStride;
            float w[3] = {s[12] / 256.0f, s[13] / 256.0f, s[14] / 256.0f};
            const Affine* m[3] = {&boneOf(s[16]), &boneOf(s[17]), &boneOf(s[18])};
            const float sum = w[0] + w[1] + w[2];
            if (sum > 0.0f) {
                for (float& x : w) x /= sum;
            } else {
                w[0] = 1.0f, w[1] = w[2] = 0.0f, m[0] = &bones[0];
            }
            float b[12];
            const float* rows[3] = {&m[0]->xAxis.x, &m[1]->xAxis.x, &m[2]->xAxis.x};
            for (int k = 0; k < 12; ++k) b[k] = w[0] * rows[0][k] + w[1] * rows[1][k] + w[2] * rows[2][k];
            const float p[3] = {S16(s) / 8192.0f, S16(s + 2) / 8192.0f, S16(s + 4) / 8192.0f};
            const float n[3] = {S16(s + 6) / 32768.0f, S16(s + 8) / 32768.0f, S16(s + 10) / 32768.0f};
            float pb[3], nb[3];
            for (int j = 0; j < 3; ++j) {
                pb[j] = p[0] * b[j] + p[1] * b[3 + j] + p[2] * b[6 + j] + b[9 + j];
                nb[j] = n[0] * b[j] + n[1] * b[3 + j] + n[2] * b[6 + j];
            }
            uint8_t* d = out.m_lockedBuffer + size_t(v) * outStride;
            const float* wr[4] = {&world.xAxis.x, &world.yAxis.x, &world.zAxis.x, &world.wAxis.x};
            for (int j = 0; j < 3; ++j) {
                PutF32(d + 4 * j, pb[0] * wr[0][j] + pb[1] * wr[1][j] + pb[2] * wr[2][j] + wr[3][j]);
                PutF32(d + 12 + 4 * j, nb[0] * wr[0][j] + nb[1] * wr[1][j] + nb[2] * wr[2][j]);
            }
        }
    }
    source->Unlock(in);
    target->Unlock(out);
    table->Unlock(remapLock);
    return true;
}

}  // namespace Vyk::Render::Skinning
