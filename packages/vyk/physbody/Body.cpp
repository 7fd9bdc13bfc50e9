#include "physbody/Body.h"

#include <algorithm>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physlowlevel/IIsland.h"

namespace Vyk::Physics {

namespace {

zt::IResourceAllocator* PhysicsAllocator() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

// The inertia record the part's rigid body reads; it lives in the body's own definition memory.
zt::physics::Inertia* PartInertia(const zt::physics::Part& p) { return const_cast<zt::physics::Inertia*>(p.m_inertia); }

}  // namespace

Body::Body(const char* name) : mName(name) {}

void Body::FreeBlock(void* block) {
    PhysicsAllocator()->Free(block);
    ++sFreedBlocks;
}

Body::~Body() {
    RemoveFromIsland();
    if (mAssembly) FreeBlock(mAssembly);
    if (!mAssemblyDefinition || !mOwnsAssemblyDefinition) return;
    std::vector<zt::collision::Volume*> volumes;
    if (mOwnsVolume) {
        for (uint32_t i = 0; i < mAssemblyDefinition->m_numParts; ++i)
            if (mAssemblyDefinition->m_partDef[i].m_volume) volumes.push_back(mAssemblyDefinition->m_partDef[i].m_volume);
        std::sort(volumes.begin(), volumes.end());
        volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());  // a shared volume goes once
    }
    FreeBlock(mAssemblyDefinition);
    for (zt::collision::Volume* v : volumes) FreeBlock(v);
}

void Body::RemoveFromIsland() {
    if (mIsland) mIsland->RemoveSkaterBody(this);
}

zt::physics::Matrix44Affine Body::GetPosition(uint32_t part) const { return mAssembly->m_partList[part].GetTransform(); }

void Body::SetPosition(const zt::physics::Matrix44Affine& transform, uint32_t part) {
    zt::physics::Part& p = mAssembly->m_partList[part];
    if (mIsland) p.Activate();
    p.SetTransform(transform);
}

void Body::SetLinearDrag(float drag, int part) {
    const float rate = drag / (1.0f / 60.0f);
    const uint32_t first = part < 0 ? 0 : uint32_t(part), last = part < 0 ? mAssembly->m_numParts : first + 1;
    for (uint32_t i = first; i < last; ++i)
        if (zt::physics::Inertia* in = PartInertia(mAssembly->m_partList[i])) in->mLinearDrag = rate;
}

void Body::SetAngularDrag(float drag, int part) {
    const float rate = drag / (1.0f / 60.0f);
    const uint32_t first = part < 0 ? 0 : uint32_t(part), last = part < 0 ? mAssembly->m_numParts : first + 1;
    for (uint32_t i = first; i < last; ++i)
        if (zt::physics::Inertia* in = PartInertia(mAssembly->m_partList[i])) in->mAngularDrag = rate;
}

}  // namespace Vyk::Physics
