// The skater's CPU skinning: vertices skinned per millisecond through three blended bones and the
// world transform, and the share of a 30 Hz frame (33.3 ms) that a 5,000-vertex skater takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "code/pres/SkaterPresEntity.h"
#include "code/pres/skinning/SkinMesh.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/Resources.h"
#include "tools/arena/ArenaLoader.h"
#include "ztcore/ResourceAllocator.h"

namespace {

constexpr uint32_t kVertices = 4096, kBones = 32, kSkaterVertices = 5000;
constexpr double kFrameMs = 1000.0 / 30.0;

template <typename T> T* Make(const typename T::Parameters& p) {
    return T::Initialize(renderengine::AllocateRenderResource(T::GetResourceDescriptor(p)), p);
}
template <typename T> T* Raw() {
    zt::Resource r = renderengine::AllocateRenderResource(zt::ResourceDescriptor(uint32_t(sizeof(T)), 8));
    return r.m_baseResources[0] ? new (r.m_baseResources[0]) T() : nullptr;
}

struct Scene {
    didarez::tRMeshData* mesh = nullptr;
    Vyk::SkaterPresEntity* entity = nullptr;
    Vyk::Render::Skinning::Affine bones[kBones];
    uint32_t remap[kBones];
};

// A mesh of random vertices in the skinning layout, each weighted over three of 32 bones.
Scene& Built() {
    static Scene s = [] {
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage());
        Scene scene;
        std::mt19937 random(5);
        renderengine::VertexDescriptor::Parameters dp;
        for (uint32_t i = 0; i < 5; ++i) {
            dp.elements[i].type = renderengine::ELEMENTTYPE_POS + i;
            dp.elements[i].format = renderengine::VERTEXFORMAT_SHORT3;
            dp.elements[i].offset = 4 * i;
            dp.elements[i].stride = 20;
        }
        renderengine::VertexBuffer::Parameters vp;
        vp.bufferSize = kVertices * 20;
        auto* vb = Make<renderengine::VertexBuffer>(vp);
        for (uint32_t v = 0; v < kVertices; ++v) {
            uint8_t* d = vb->Data() + v * 20;
            for (int k = 0; k < 12; ++k) d[k] = uint8_t(random());
            d[12] = 100, d[13] = 100, d[14] = 56;
            for (int k = 16; k < 19; ++k) d[k] = uint8_t(random() % kBones);
        }
        renderengine::IndexBuffer::Parameters ip;
        ip.m_depth = 16, ip.m_bufferSize = kBones * 2, ip.n_numIndices = kBones;
        auto* table = Make<renderengine::IndexBuffer>(ip);
        for (uint32_t i = 0; i < kBones; ++i) table->Data()[2 * i] = 0, table->Data()[2 * i + 1] = uint8_t(i);
        scene.mesh = Raw<didarez::tRMeshData>();
        scene.mesh->m_pVertexDescriptor.set(Make<renderengine::VertexDescriptor>(dp));
        scene.mesh->m_pVertexBuffer.set(vb);
        scene.mesh->m_pRemapTable.set(table);
        scene.mesh->m_uiNumVerts = kVertices;
        auto* parts = Raw<didarez::tRModelData::tMeshData>();
        parts->m_pMesh.set(scene.mesh);
        auto* model = Raw<didarez::tRModelData>();
        model->m_iNumMeshes = 1;
        model->m_pMeshTable.set(parts);
        auto* instance = Raw<didarez::tInstance>();
        instance->m_pRModel.set(model);
        scene.entity = new Vyk::SkaterPresEntity(&instance, 1);
        for (uint32_t i = 0; i < kBones; ++i) {
            scene.bones[i] = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
            scene.bones[i].wAxis = {float(i), 0.5f, -float(i)};
            scene.remap[i] = i;
        }
        return scene;
    }();
    return s;
}

void BM_SkinMesh(benchmark::State& state) {
    Scene& s = Built();
    Vyk::Render::Skinning::Affine world = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    world.wAxis = {3, 0, -10};
    uint64_t n = 0;
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ok &= Vyk::Render::Skinning::SkinMesh(s.mesh, s.entity, s.bones, kBones, s.remap, kBones, world, 0, 0);
        n += kVertices;
    }
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    const double perMs = ms.count() > 0 ? double(n) / ms.count() : 0.0;
    if (!ok) state.SkipWithError("SkinMesh failed");
    state.counters["vertices_per_ms"] = perMs;
    state.counters["skater_share_of_frame"] = perMs > 0 ? (kSkaterVertices / perMs) / kFrameMs : 0.0;
}
BENCHMARK(BM_SkinMesh);

}  // namespace
