#pragma once
// Builds the stored aggregates (simple and KD-tree mapped arrays, procedural triangle KD-trees,
// clustered meshes) from volumes or a triangle list, and reads the OBJ subset the collision
// build command takes. Every image is big-endian with offsets from the object's start, ready to
// be an arena object of its type.
#include <cstdint>
#include <string>
#include <vector>

#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::collision {

using Vec3 = zt::collision::Vector3;

// A KD-tree over entry boxes: leaves of at most `leafSize` entries, at most 31 branch levels,
// branches in depth-first order (a child after its parent), entries reordered so that every
// subtree is one run and sibling leaves are contiguous.
struct BuiltKDTree {
    struct Branch {
        uint32_t parent, axis;
        uint32_t content[2], index[2];  // zt::collision::KDTree::kBranch marks a branch child
        float extents[2];
    };
    std::vector<Branch> branches;
    std::vector<uint32_t> order;  // entry k of the tree is input entry order[k]
    zt::collision::AABBox box;
    // Bytes of the stored tree; `objectOffset` is where it will sit in its object (the branch
    // offset is written from the object's start).
    std::vector<uint8_t> Bytes(uint32_t objectOffset) const;
    uint32_t Depth() const;
};
BuiltKDTree BuildKDTree(const std::vector<zt::collision::AABBox>& boxes, uint32_t leafSize = 4);

struct SoupTriangle {
    uint32_t v[3];
    uint16_t group = 0, surface = 0;
};
struct TriangleSoup {
    std::vector<Vec3> vertices;
    std::vector<SoupTriangle> triangles;
};

// `v x y z`, `f a b c ...` (1-based or negative indices, `a/b/c` forms, polygons as fans) and
// `usemtl gG_sS` (group G, surface S, decimal); other lines are ignored. False with a reason
// (line number) on anything it cannot read.
bool ReadObj(const std::string& text, TriangleSoup& out, std::string& error);

std::vector<uint8_t> SimpleMappedArrayBytes(const std::vector<zt::collision::Volume>& volumes);
std::vector<uint8_t> KDTreeMappedArrayBytes(const std::vector<zt::collision::Volume>& volumes, uint32_t leafSize = 4);
// Triangle volumes of a soup (enabled, edge cosines -1, the soup's ids).
std::vector<zt::collision::Volume> TriangleVolumes(const TriangleSoup& soup);
// Flags: the four flag bits of each triangle (0 when shorter). The triangle id is the surface id.
std::vector<uint8_t> TriangleKDTreeBytes(const TriangleSoup& soup, const std::vector<uint8_t>& flags = {},
                                         uint32_t leafSize = 4);

struct MeshOptions {
    uint32_t compressionMode = 0;  // 0 floats, 1 16-bit offsets from a base, 2 32-bit grid steps
    float granularity = 0.01f;     // grid step of modes 1 and 2
    bool edgeCodes = true;
    bool quads = true;             // coplanar pairs sharing an edge become one unit
    uint32_t leafSize = 4;         // units per leaf
    uint16_t meshFlags = 0;        // 0x10: triangles one-sided
    bool wideReferences = false;   // tree entries keep 20 offset bits (mesh flag 0x4), else 16
};
// False with a reason when the soup cannot be stored (mode 1 cluster spans beyond 16 bits, ...).
bool ClusteredMeshBytes(const TriangleSoup& soup, const MeshOptions& options, std::vector<uint8_t>& out,
                        std::string& error);

// `corvalo-tool collision build [--kind mesh|procedural|array|simple] [--mode 0|1|2]
// [--granularity G] IN.obj OUT.arena`: the aggregate object and an aggregate volume naming it.
int RunCollisionBuild(int argc, const char* const* argv);

}  // namespace corvalo::tools::collision
