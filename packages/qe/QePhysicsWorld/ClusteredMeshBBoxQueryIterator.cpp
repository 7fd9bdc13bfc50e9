#include "QePhysicsWorld/ClusteredMeshBBoxQueryIterator.h"

namespace Qe::Physics {

// The reference width comes from the mesh's own flag, as in its line and box walks: a width
// chosen from the cluster capacity would split references the mesh did not write that way.
ClusteredMeshBBoxQueryIterator::ClusteredMeshBBoxQueryIterator(const zt::collision::ClusteredMesh* mesh,
                                                               const zt::collision::AABBox& box)
    : mMesh(mesh), mQuery(mesh->mKDTree.get(), box, true), mShift(mesh->ReferenceShift()),
      mMask((1u << mShift) - 1) {}

bool ClusteredMeshBBoxQueryIterator::Normalize() {
    const uint32_t n = mMesh->mNumClusters;
    while (mClusterIndex < n && mOffset >= uint32_t(mMesh->GetCluster(mClusterIndex)->unitDataSize))
        ++mClusterIndex, mOffset = 0;
    return mClusterIndex < n;
}

bool ClusteredMeshBBoxQueryIterator::QueryRange() {
    for (;;) {
        if (mUnitsLeft > 0) {
            if (Normalize()) return true;
            mUnitsLeft = 0;
        }
        uint32_t ref, count;
        if (!mQuery.GetNext(ref, count)) return false;
        mClusterIndex = ref >> mShift, mOffset = ref & mMask, mUnitsLeft = count;
    }
}

void ClusteredMeshBBoxQueryIterator::NextUnit(uint32_t unitSize) {
    if (unitSize == 0) {
        mUnitsLeft = 0;
        return;
    }
    mOffset += unitSize;
    ++mUnitsVisited;
    if (mUnitsLeft > 0) --mUnitsLeft;
    Normalize();
}

}  // namespace Qe::Physics
