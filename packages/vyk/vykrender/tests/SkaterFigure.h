#pragma once
// The skater figure of the level builder (tools/level/tests/fixtures/figure.xml), posed by a
// blend of two clips of the animation writer and skinned here through the bone remap table and
// the inverse bind poses, ready for skater packets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Zadivo/Animatable.h"
#include "Zadivo/tests/BlendFixture.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "vykrender/ModelInstance.h"
#include "vykrender/SkinningUtil.h"
#include "vykrender/render/deferred/Packets.h"

namespace vykrender_test {

namespace figure_detail {

using zadivo_test::kRigBones;
using zadivo_test::Name30;
using zadivo_test::Name36;
using zadivo_test::Rig;
namespace abin = corvalo::tools::abin;
using namespace Vyk::Render::Deferred;

// Each rig bone's rest offset from its parent (root, pelvis, spine, head, arm_l, arm_r, leg_l,
// leg_r): the joints of the figure's bind positions.
constexpr float kOffsets[kRigBones][3] = {{0, 0, 0},        {0, 1, 0},        {0, 0.2f, 0},   {0, 0.5f, 0},
                                          {0.28f, 0.45f, 0}, {-0.28f, 0.45f, 0}, {0.12f, 0, 0}, {-0.12f, 0, 0}};

// A clip of one held pose: bone b at its rest offset, turned by `turns[b]` radians about the
// axis `axes[b]` (0 x, 2 z).
inline abin::Clip Held(const char* name, const float (&turns)[kRigBones], const int (&axes)[kRigBones]) {
    abin::Clip c;
    c.name = name, c.codec = abin::kCodecVBR, c.frames = 2.0f, c.fps = 30.0f, c.loops = true;
    for (uint32_t part = 0; part < 2; ++part) {
        abin::KeyedPart k;
        k.hierarchyPart = part, k.firstBone = 4 * part, k.nbBones = 4, k.nbFrames = 2;
        for (uint32_t f = 0; f < 2; ++f)
            for (uint32_t b = k.firstBone; b < k.firstBone + 4; ++b) {
                abin::KeyBone key;
                std::memcpy(key.trans, kOffsets[b], sizeof key.trans);
                key.quat[axes[b]] = std::sin(0.5f * turns[b]);
                key.quat[3] = std::cos(0.5f * turns[b]);
                k.keys.push_back(key);
            }
        c.parts.push_back(abin::EncodeVBR(k));
    }
    return c;
}

// "wave" raises the left arm to the side; "stride" swings the legs apart and the right arm out.
// The skater's pose is "mix", halfway between them.
inline void Clips(abin::AbinWriter& w) {
    constexpr float kPi = 3.14159265f;
    w.Add(Held("wave", {0, 0, 0, 0, 0.75f * kPi, 0, 0, 0}, {0, 0, 0, 0, 2, 2, 0, 0}));
    w.Add(Held("stride", {0, 0, 0, 0.3f, 0, -0.5f * kPi, 0.7f, -0.7f}, {0, 0, 0, 2, 2, 2, 0, 0}));
    abin::BlendVolume line;
    line.anims = {0, 1}, line.heights = {1.0f, 1.0f}, line.normals = {{-1.0f, 0.0f}, {1.0f, 0.0f}};
    line.rows = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    w.Add(abin::Node{abin::NodeKind::BlendSpace, "mix", {"wave", "stride"}, {}, {}, false}, {{"set", {"lean"}, {line}}});
}

// q = p A for a point (w 1) or a direction (w 0) and a row-vector affine matrix.
inline void Apply(const float p[3], float w, const float a[4][3], float q[3]) {
    for (int j = 0; j < 3; ++j) q[j] = p[0] * a[0][j] + p[1] * a[1][j] + p[2] * a[2][j] + w * a[3][j];
}
inline void Multiply(const float a[4][3], const float b[4][3], float out[4][3]) {
    for (int i = 0; i < 4; ++i) Apply(a[i], i == 3 ? 1.0f : 0.0f, b, out[i]);
}

}  // namespace figure_detail

// The figure: its arena, its skinned vertices in one buffer (position, normal and coordinates,
// 32 bytes a vertex) and what a packet draws them with; every block is freed with it.
class SkaterFigure {
public:
    SkaterFigure() = default;
    SkaterFigure(const SkaterFigure&) = delete;
    SkaterFigure& operator=(const SkaterFigure&) = delete;
    ~SkaterFigure() {
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
    }
    // The figure's skinned vertices in the world: position and normal, six floats each.
    std::vector<float> SkinnedFigure(const float at[3]) {
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        std::vector<float> out;
        std::string error;
        std::string description;
        EXPECT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_LEVEL_FIXTURES) + "/figure.xml", description));
        EXPECT_TRUE(corvalo::tools::level::BuildLevel(description, CORVALO_LEVEL_FIXTURES, files, error)) << error;
        if (const char* why = models.Place(files.models.data(), files.models.size())) ADD_FAILURE() << why;
        if (const char* why = models.Fixup()) ADD_FAILURE() << why;
        auto* toc = static_cast<didarez::tTableOfContents*>(models.arena()->IdToObject(files.modelToc));
        didarez::tRModelData* model = nullptr;
        for (uint32_t i = 0; toc && i < toc->m_uiItemsCount; ++i)
            if (uint64_t(toc->m_pArray.get()[i].m_uiGuid) ==
                corvalo::tools::level::LevelObjectKey("figure", "figure", "Model"))
                model = static_cast<didarez::tRModelData*>(toc->m_pArray.get()[i].m_pObject.get());
        EXPECT_NE(model, nullptr);
        if (!model) return out;

        // The pose: the blend space halfway, evaluated by the pose command system.
        figure_detail::Rig rig(figure_detail::Clips, figure_detail::Rig::Fetch::Real);
        EXPECT_TRUE(rig.ok);
        if (!rig.ok) return out;
        UCOM::Object owner;
        Zadivo::Animatable anim(&owner, Zadivo::TRANSIENT);
        EXPECT_TRUE(anim.Init(&rig.playback, rig.Bind(), 6144, 4, 3, 7));
        EXPECT_TRUE(anim.PlayAnim(figure_detail::Name36("mix"), 1.0f, 0.0f));
        anim.AddSettableAtt(figure_detail::Name30("lean"), 0.5f, false);
        anim.SetAttributes();
        anim.AddTime(1.0f / 60.0f);
        anim.ProcessTreeAttrs();
        rig.acs->BeginCommandSet();
        EXPECT_EQ(anim.EvalCurrAnim(), 0u);
        rig.acs->EndCommandSet();
        rig.acs->Sync();
        const AnimCmdSys::Matrix* pose = anim.GetPoseBuffer().Get();
        const Zadivo::HierarchyData& hierarchy = *rig.db.GetHierarchy();
        // Half of each clip: the left arm up by 3/8 of a turn, the right one out by 1/8.
        EXPECT_NEAR(pose[4].yAxis.x, -std::sin(0.375f * 3.14159265f), 1e-3f);
        EXPECT_NEAR(pose[5].yAxis.x, std::sin(0.25f * 3.14159265f), 1e-3f);

        // The model's bones by name in the hierarchy ("Hips" as the fallback, as the skater's
        // set-up passes), and the inverse bind poses by hierarchy bone.
        uint32_t count = 0;
        int32_t* remap = Vyk::RenderUtil::RemapBones(*model, &count, hierarchy, "Hips");
        EXPECT_EQ(count, 7u);
        EXPECT_NE(remap, nullptr);
        if (!remap) return out;
        EXPECT_EQ(std::vector<int32_t>(remap, remap + count), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
        Vyk::Render::cModelInstance instance;
        instance.Init(model);
        Vyk::RenderUtil::tAffineMatrix inverse[zadivo_test::kRigBones];
        Vyk::RenderUtil::FillInvBPBuffer(&instance, 1, hierarchy, inverse, zadivo_test::kRigBones, "Hips");
        float skin[zadivo_test::kRigBones][4][3];
        for (uint32_t b = 0; b < zadivo_test::kRigBones; ++b) {
            const float posed[4][3] = {{pose[b].xAxis.x, pose[b].xAxis.y, pose[b].xAxis.z},
                                       {pose[b].yAxis.x, pose[b].yAxis.y, pose[b].yAxis.z},
                                       {pose[b].zAxis.x, pose[b].zAxis.y, pose[b].zAxis.z},
                                       {pose[b].wAxis.x + at[0], pose[b].wAxis.y + at[1], pose[b].wAxis.z + at[2]}};
            figure_detail::Multiply(inverse[b].m, posed, skin[b]);
        }

        // Each vertex blended over its two bones by weight.
        const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[0].m_pMesh.get();
        const auto* helper = static_cast<const renderengine::MeshHelper*>(mesh->m_pMeshHelper.get());
        const auto* v = reinterpret_cast<const zt::core::be<float>*>(
            static_cast<renderengine::VertexBuffer*>(mesh->m_pVertexBuffer.get())->Data());
        const auto* w = reinterpret_cast<const zt::core::be<float>*>(
            static_cast<renderengine::VertexBuffer*>(helper->Buffers()[1].get())->Data());
        for (uint32_t i = 0; i < mesh->m_uiNumVerts; ++i) {
            const float p[3] = {v[10 * i], v[10 * i + 1], v[10 * i + 2]}, n[3] = {v[10 * i + 3], v[10 * i + 4], v[10 * i + 5]};
            float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0};
            for (int k = 0; k < 2; ++k) {
                const float weight = w[4 * i + 2 * k + 1];
                const int32_t bone = remap[uint32_t(float(w[4 * i + 2 * k]))];
                if (weight == 0 || bone < 0) continue;
                float q[3], m[3];
                figure_detail::Apply(p, 1, skin[bone], q);
                figure_detail::Apply(n, 0, skin[bone], m);
                for (int j = 0; j < 3; ++j) sp[j] += weight * q[j], sn[j] += weight * m[j];
            }
            const float len = std::sqrt(sn[0] * sn[0] + sn[1] * sn[1] + sn[2] * sn[2]);
            out.insert(out.end(), {sp[0], sp[1], sp[2], sn[0] / len, sn[1] / len, sn[2] / len});
            uv.insert(uv.end(), {float(v[10 * i + 6]), float(v[10 * i + 7])});
        }
        dizov::Free(remap);
        return out;
    }

    // One buffer of the skinned vertices: position, normal and coordinates, 32 bytes a vertex.
    void Upload(const std::vector<float>& vertices) {
        using namespace renderengine;
        VertexDescriptor::Parameters dp;
        const uint32_t types[3] = {ELEMENTTYPE_POS, ELEMENTTYPE_NRM, ELEMENTTYPE_TEX0};
        const uint32_t formats[3] = {VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT2};
        const uint32_t offsets[3] = {0, 12, 24};
        for (int i = 0; i < 3; ++i) {
            dp.elements[i].type = types[i], dp.elements[i].format = formats[i];
            dp.elements[i].offset = offsets[i], dp.elements[i].stride = 32;
        }
        zt::Resource block = AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(dp));
        blocks.push_back(block);
        descriptor = VertexDescriptor::Initialize(block, dp);
        std::vector<float> interleaved;
        for (size_t i = 0; i < vertices.size() / 6; ++i) {
            interleaved.insert(interleaved.end(), vertices.begin() + 6 * i, vertices.begin() + 6 * i + 6);
            interleaved.insert(interleaved.end(), uv.begin() + 2 * i, uv.begin() + 2 * i + 2);
        }
        vb = Buffer(interleaved);
        draw.m_startVertex = 0, draw.m_vertexCount = uint32_t(vertices.size() / 6);
        draw.m_primitiveType = PRIMITIVETYPE_TRIANGLES;
    }
    renderengine::VertexBuffer* Buffer(const std::vector<float>& floats) {
        renderengine::VertexBuffer::Parameters p;
        p.bufferSize = uint32_t(floats.size() * 4);
        zt::Resource block = renderengine::AllocateRenderResource(renderengine::VertexBuffer::GetResourceDescriptor(p));
        blocks.push_back(block);
        renderengine::VertexBuffer* b = renderengine::VertexBuffer::Initialize(block, p);
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        auto* out = reinterpret_cast<zt::core::be<float>*>(b->Data());
        for (size_t i = 0; i < floats.size(); ++i) out[i] = floats[i];
        DCFlushRange(b->Data(), p.bufferSize);
        return b;
    }
    void Fill(Vyk::Render::Deferred::CommonPacketComponent& p) {
        p.m_pVB = vb, p.m_pIB = nullptr, p.m_pVertexDescriptor = descriptor, p.m_bIsIndexed = false;
        p.m_DrawParams.m_pDrawParameters = &draw;
    }

    corvalo::tools::level::LevelFiles files;
    corvalo::tools::arena::ArenaFileLoader models;
    std::vector<zt::Resource> blocks;
    std::vector<float> uv;
    renderengine::VertexDescriptor* descriptor = nullptr;
    renderengine::VertexBuffer* vb = nullptr;
    renderengine::DrawParameters draw{};
};


}  // namespace vykrender_test
