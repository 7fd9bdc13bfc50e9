#pragma once
// Visits the units of a clustered mesh whose KD-tree leaves a box can reach, one unit at a time,
// so that a caller can gather triangles unit by unit and stop between units.

#include <cstdint>

#include "ztphysics_base/collision/ClusteredMesh.h"

namespace Qe::Physics {

class ClusteredMeshBBoxQueryIterator {
public:
    // `box` is in the mesh's frame.
    ClusteredMeshBBoxQueryIterator(const zt::collision::ClusteredMesh* mesh, const zt::collision::AABBox& box);

    // True while a unit is current; takes the next leaf run when the current one is done. Runs
    // that start past the mesh's clusters are skipped.
    bool QueryRange();
    // Moves past the current unit of `unitSize` bytes (0 for a unit that could not be read ends
    // its run), into the next cluster when the offset passes this cluster's unit data.
    void NextUnit(uint32_t unitSize);

    const zt::collision::ClusteredMeshCluster& GetCluster() const { return *mMesh->GetCluster(mClusterIndex); }
    uint32_t GetClusterIndex() const { return mClusterIndex; }
    uint32_t GetUnitOffset() const { return mOffset; }
    uint32_t GetUnitsVisited() const { return mUnitsVisited; }

private:
    bool Normalize();  // past cluster ends; false when the run has left the mesh

    const zt::collision::ClusteredMesh* mMesh;
    zt::collision::KDTreeBBoxQuery mQuery;
    uint32_t mClusterIndex = 0, mOffset = 0;
    uint32_t mUnitsLeft = 0;     // units of the current leaf run still to visit
    uint32_t mUnitsVisited = 0;
    uint32_t mShift, mMask;      // unit reference: cluster << shift | offset
};

}  // namespace Qe::Physics
