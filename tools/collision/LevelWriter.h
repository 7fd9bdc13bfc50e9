#pragma once
// Collision levels for physics-world tests, fuzzing and benchmarks: a floor, a 30-degree ramp and
// a wall, each a clustered mesh with its own surface id, and dense flat grids.
#include <cstdint>
#include <vector>

#include "tools/collision/AggregateWriter.h"

namespace corvalo::tools::collision {

// Surface ids the test level writes (the units' surface ids, also set on the aggregate volumes).
inline constexpr uint16_t kLevelFloorSurface = 0x11, kLevelRampSurface = 0x22, kLevelWallSurface = 0x33;

// The test level's shape: floor y = 0 over x, z in [-10, 10]; a ramp rising at 30 degrees from
// x = 0 (y = 0) to x = -6 over z in [-2, 2]; a wall facing -x at x = 4, z in [-2, 2], y in [0, 2].
inline constexpr float kLevelWallX = 4.0f;

// A square of `cells` x `cells` quads (two triangles each) of side `size` at height y, centred on
// the origin, all with surface `surface`.
TriangleSoup FlatGrid(uint32_t cells, float size, float y, uint16_t surface);

// One arena: three clustered meshes (ids 0, 2, 4) each named by an aggregate volume (ids 1, 3, 5).
std::vector<uint8_t> LevelArena(uint32_t arenaId = 0x00C05000u, const MeshOptions& options = {});
// One clustered mesh (id 0) and its aggregate volume (id 1); empty when the soup cannot be stored.
std::vector<uint8_t> MeshArena(const TriangleSoup& soup, uint16_t surface, uint32_t arenaId = 0x00C06000u,
                               const MeshOptions& options = {});

}  // namespace corvalo::tools::collision
