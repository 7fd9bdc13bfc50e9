#include "code/pres/PVSCullingSystem.h"

#include "code/wii/be/GameBackEnd.h"
#include "didarez/Didarez.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykrender/GraphicsMan.h"

namespace Vyk {

namespace {

// The spillway's three sets: the pool, the channel and the far basin.
constexpr PVSCullingSystem::VisibleSetInfo kSpillwaySets[] = {
    {{{-50, -50, -50}, {50, 50, 70}}, {{{-100, -150, 120}, {300, 150, 800}}, {}, {}}, 1},
    {{{-100, -150, 110}, {100, 150, 270}},
     {{{-150, -50, -100}, {180, 50, 75}}, {{-100, -150, 300}, {300, 150, 800}}, {}},
     2},
    {{{-100, -150, 300}, {300, 150, 800}}, {{{-150, -50, -100}, {180, 50, 300}}, {}, {}}, 1},
};
constexpr int32_t kNumSpillwaySets = int32_t(sizeof kSpillwaySets / sizeof kSpillwaySets[0]);

bool Holds(const PVSCullingSystem::Box& b, const float p[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(p[k] >= b.min[k] && p[k] <= b.max[k])) return false;
    return true;
}

bool Inside(const PVSCullingSystem::Box& inner, const PVSCullingSystem::Box& outer) {
    for (int k = 0; k < 3; ++k)
        if (!(inner.min[k] >= outer.min[k] && inner.max[k] <= outer.max[k])) return false;
    return true;
}

}  // namespace

void CameraToWorldOfView(const float v[4][4], float out[4][4]) {
    // The view maps p to p R + t; its inverse maps q to (q - t) R^T: R^T, then -t R^T.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i][j] = v[j][i];
        out[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) out[3][j] = -(v[3][0] * v[j][0] + v[3][1] * v[j][1] + v[3][2] * v[j][2]);
    out[3][3] = 1.0f;
}

void CameraPositionOfView(const float v[4][4], float out[3]) {
    float m[4][4];
    CameraToWorldOfView(v, m);
    for (int k = 0; k < 3; ++k) out[k] = m[3][k];
}

PVSCullingSystem::PVSCullingSystem(int32_t level) {
    if (level != BE::eLevel_Spillway) return;
    m_VisibleSet = new (dizov::kMemCategory_Render, "PVSCullingSystem_Volumes", 0) VisibleSetInfo[kNumSpillwaySets];
    if (!m_VisibleSet) return;  // no sets: nothing is culled by them
    for (int32_t i = 0; i < kNumSpillwaySets; ++i) m_VisibleSet[i] = kSpillwaySets[i];
    m_NumberOfVisibleSet = kNumSpillwaySets;
    OSReport("Presentation: level %d culls with %d visibility sets\n", int(level), int(m_NumberOfVisibleSet));
}

PVSCullingSystem::~PVSCullingSystem() {
    if (m_VisibleSet) dizov::Free(m_VisibleSet);
}

void PVSCullingSystem::Update() {
    if (!Render::GfxMan) {
        m_CurrentVisibleSetIndex = -1;
        return;
    }
    float camera[3];
    CameraPositionOfView(Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1].mV, camera);
    Update(camera);
}

void PVSCullingSystem::Update(const float camera[3]) {
    m_CurrentVisibleSetIndex = -1;
    for (int32_t i = 0; i < m_NumberOfVisibleSet; ++i)
        if (Holds(m_VisibleSet[i].cameraBox, camera)) {
            m_CurrentVisibleSetIndex = i;
            return;
        }
}

bool PVSCullingSystem::CullBoundingBox(const Box& box) const {
    if (m_CurrentVisibleSetIndex < 0) return false;
    const VisibleSetInfo& set = m_VisibleSet[m_CurrentVisibleSetIndex];
    for (int32_t v = 0; v < set.numberOfCullingVolumes; ++v)
        if (Inside(box, set.cullingVolumes[v])) return true;
    return false;
}

bool PVSCullingSystem::CullBoundingBox(const didarez::tAABB& b) const {
    const Box box{{b.m_Min.x, b.m_Min.y, b.m_Min.z}, {b.m_Max.x, b.m_Max.y, b.m_Max.z}};
    return CullBoundingBox(box);
}

}  // namespace Vyk
