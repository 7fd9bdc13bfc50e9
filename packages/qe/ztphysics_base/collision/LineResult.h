#pragma once
// What the queries hand back: a found volume with the transform it is placed with, and a line
// hit. Host records: their sizes come from the query descriptors, never from constants.

#include <cstdint>

#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::collision {

struct VolRef {
    const Volume* volume;
    Matrix44Affine* tm;           // null (world space) or &tmContents
    Matrix44Affine tmContents;    // copy of the parent transform
    AABBox bBox;                  // world box (box queries)
    uint32_t tag;                 // member-index path below the top-level input
    uint8_t numTagBits;
    const Volume* input;          // the top-level input this reference was found under
};

struct VolumeLineSegIntersectResult {
    const Volume* v;      // the input volume that holds the hit
    Vector3 position;     // world
    Vector3 normal;       // unit, out of the volume
    Vector3 volParam;     // per type
    float lineParam;      // 0 at the start, 1 at the end
    VolRef vRef;          // the primitive hit
};

enum QueryResultsSet : uint32_t {
    ALLLINEINTERSECTIONS = 0,
    ANYLINEINTERSECTION = 1,
    NEARESTLINEINTERSECTION = 2,
};

}  // namespace zt::collision
