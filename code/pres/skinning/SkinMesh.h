#pragma once
// Skinning of one skater mesh on the main processor: each source vertex (fixed-point position and
// normal, three weights and three bone slots) is blended through up to three bone matrices, moved
// by the skater's world transform and written as six floats into the entity's write copy.

#include <cstdint>

#include "ztmath/Matrix.h"

namespace didarez {
struct tRMeshData;
}

namespace Vyk {
class SkaterPresEntity;
}

namespace Vyk::Render::Skinning {

using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

// `bones` holds `boneCount` skinning matrices (bind pose already taken out); `remap` maps the
// model's bones (the mesh remap table's entries) to them. A slot, a remap entry or a bone past
// its table, and a vertex whose weights sum to 0, take bone 0. False when a buffer cannot be
// locked or the write copy is too small; true otherwise, also for a mesh whose layout is not the
// skinning layout (nothing is written then).
bool SkinMesh(const didarez::tRMeshData* mesh, SkaterPresEntity* entity, const Affine* bones, uint32_t boneCount,
              const uint32_t* remap, uint32_t remapCount, const Affine& world, uint16_t part, uint16_t meshIndex);

}  // namespace Vyk::Render::Skinning
