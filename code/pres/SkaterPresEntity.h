#pragma once
// The presented skater's drawable: for every part and mesh of its character's level-0 model, two
// skinned vertex buffers (24 bytes a vertex: world position and normal) that alternate, so that
// the graphics processor reads last frame's copy while this frame's is written; per part the
// table from its model's bones to the skeleton's, and per skeleton bone its inverse bind pose.
// Each copy carries the draw-sync token sent after it was last drawn; taking a copy back waits for
// that token, but no longer than a presented frame: a token still pending then is reported and
// not awaited.

#include <cstdint>
#include <vector>

#include "code/pres/PresentationEntity.h"
#include "ztcore/Resource.h"
#include "ztmath/Matrix.h"

namespace didarez {
struct tInstance;
}
namespace Zadivo {
struct HierarchyData;
}
namespace renderengine {
class VertexBuffer;
class VertexDescriptor;
}

namespace Vyk {

class SkaterPresEntity : public PresentationEntity {
public:
    using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    static constexpr uint32_t kSkinnedStride = 24;
    // Each skinned copy has room for this many vertices past its mesh's.
    static constexpr uint32_t kSlackVertices = 8;
    // The entity's box reaches this far below its models (the board's shadow and the ground).
    static constexpr float kBoundsDrop = 1.5f;

    // One buffer pair per mesh of each part's render model; parts without a model get none.
    // With a skeleton, each model bone is found in it by name (whatever the case; "Hips" for a
    // name it lacks): a bone found nowhere is reported and leaves the entity invalid.
    // The parts are level 0 of an entity of type `type` (the skater's by default).
    SkaterPresEntity(didarez::tInstance* const* parts, uint32_t count, const Zadivo::HierarchyData* skeleton = nullptr,
                     Render::eEntityType type = Render::eEntTypSkater);
    ~SkaterPresEntity() override;
    // The level's bone tables and inverse bind pose are made again for its parts; the skinned
    // copies stay those of level 0.
    void SwitchLOD(uint32_t level) override;
    SkaterPresEntity(const SkaterPresEntity&) = delete;
    SkaterPresEntity& operator=(const SkaterPresEntity&) = delete;

    // Null for a part or mesh the entity has no buffers for.
    renderengine::VertexBuffer* GetWriteBuffer(uint32_t part, uint32_t mesh) const;
    renderengine::VertexBuffer* GetReadBuffer(uint32_t part, uint32_t mesh) const;
    // One presented frame of console time: the longest a copy is waited for.
    static constexpr uint32_t kFenceWaitMicroseconds = 33333;

    // Both indices move to the other copy, which is then waited for (WaitOnFence).
    void SwapSkinningBuffers();
    // Marks the copy just drawn with the device's current token and sends a new one.
    void FinalizeSkinningBuffers();
    // Until the device has passed `token` (sent first when it is the device's current, unsent
    // one), or a frame has gone by: then false, with a report the first time. True at once while
    // the device is not started (nothing is drawing).
    bool WaitOnFence(uint16_t token);
    uint16_t GetSkinningToken(uint32_t copy) const { return m_SkinningToken[copy & 1]; }
    uint32_t GetWriteIndex() const { return mWrite; }
    uint32_t GetPendingTokens() const { return mPendingTokens; }  // waits given up so far
    uint32_t GetNumParts() const { return uint32_t(mParts.size()); }
    bool IsValid() const { return mValid; }
    // The skeleton bone of each of a part's model bones; empty for a part without bones.
    const std::vector<uint32_t>& GetBoneRemap(uint32_t part) const;
    // One per skeleton bone: identity for bones no model lists.
    const std::vector<Affine>& GetInvBindPoses() const { return m_InvBindPoseBuffer; }
    uint32_t GetFinalized() const { return mFinalized; }
    // The shadow on the skater fades out over three frames while the hips are in shadow and back
    // in over three otherwise.
    void UpdateShadowScale(bool fadeOut) {
        m_fShadowScale += fadeOut ? -1.0f / 3.0f : 1.0f / 3.0f;
        m_fShadowScale = m_fShadowScale < 0.0f ? 0.0f : m_fShadowScale > 1.0f ? 1.0f : m_fShadowScale;
    }
    float GetShadowScale() const { return m_fShadowScale; }
    // The layout of the skinned copies: position and normal (3 floats each) in stream 0, the
    // texture coordinate (two 1.15 fixed-point shorts) in stream 1, all by 16-bit indices. Null
    // when there was no memory for it.
    const renderengine::VertexDescriptor* GetVertexDescriptor() const { return mpVertexDescriptor; }

private:
    // The current level's bone remap tables and the skeleton's inverse bind pose.
    void InitSkinning();
    struct Mesh {
        renderengine::VertexBuffer* buffers[2] = {};
    };
    std::vector<std::vector<Mesh>> mParts;
    std::vector<std::vector<uint32_t>> msBoneRemapTable;
    std::vector<Affine> m_InvBindPoseBuffer;
    const Zadivo::HierarchyData* mHir = nullptr;
    bool mValid = true;
    std::vector<zt::Resource> mBlocks;
    zt::Resource mVertexDescriptorResource;
    renderengine::VertexDescriptor* mpVertexDescriptor = nullptr;
    uint32_t mWrite = 0;  // the copy written and drawn this frame
    uint16_t m_SkinningToken[2] = {};
    uint32_t mFinalized = 0;
    uint32_t mPendingTokens = 0;
    uint32_t mSwaps = 0;  // swaps whose token had passed
    float m_fShadowScale = 1.0f;
};

}  // namespace Vyk
