#include "tools/collision/LevelWriter.h"

#include <cmath>
#include <string>

#include "tools/collision/CollisionArenaWriter.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::collision {

namespace {

void AddQuad(TriangleSoup& soup, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint16_t surface) {
    const uint32_t base = uint32_t(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), {a, b, c, d});
    SoupTriangle t1, t2;
    t1.v[0] = base, t1.v[1] = base + 1, t1.v[2] = base + 2;
    t2.v[0] = base, t2.v[1] = base + 2, t2.v[2] = base + 3;
    t1.surface = t2.surface = surface;
    soup.triangles.push_back(t1);
    soup.triangles.push_back(t2);
}

bool AddMesh(CollisionArenaWriter& w, const TriangleSoup& soup, uint16_t surface, const MeshOptions& options) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ClusteredMeshBytes(soup, options, bytes, error)) return false;
    const uint32_t id = w.Arena().AddObject(zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH, bytes, 16);
    zt::collision::Volume v(zt::collision::VOLUMETYPEAGGREGATE);
    v.surfaceID = surface;
    w.AddAggregateVolume(v, id);
    return true;
}

}  // namespace

// Quads wind counter-clockwise seen from above, so face normals point up (or out of the wall).
TriangleSoup FlatGrid(uint32_t cells, float size, float y, uint16_t surface) {
    TriangleSoup soup;
    const float step = size / float(cells), h = size * 0.5f;
    for (uint32_t i = 0; i < cells; ++i)
        for (uint32_t k = 0; k < cells; ++k) {
            const float x0 = -h + step * float(i), z0 = -h + step * float(k);
            AddQuad(soup, Vec3(x0, y, z0), Vec3(x0, y, z0 + step), Vec3(x0 + step, y, z0 + step), Vec3(x0 + step, y, z0),
                    surface);
        }
    return soup;
}

std::vector<uint8_t> LevelArena(uint32_t arenaId, const MeshOptions& options) {
    CollisionArenaWriter w(arenaId);
    TriangleSoup floor = FlatGrid(4, 20.0f, 0.0f, kLevelFloorSurface);
    TriangleSoup ramp, wall;
    const float top = 6.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    AddQuad(ramp, Vec3(-6, top, -2), Vec3(-6, top, 2), Vec3(0, 0, 2), Vec3(0, 0, -2), kLevelRampSurface);
    AddQuad(wall, Vec3(kLevelWallX, 0, -2), Vec3(kLevelWallX, 0, 2), Vec3(kLevelWallX, 2, 2), Vec3(kLevelWallX, 2, -2),
            kLevelWallSurface);
    if (!AddMesh(w, floor, kLevelFloorSurface, options) || !AddMesh(w, ramp, kLevelRampSurface, options) ||
        !AddMesh(w, wall, kLevelWallSurface, options))
        return {};
    return w.Write();
}

std::vector<uint8_t> MeshArena(const TriangleSoup& soup, uint16_t surface, uint32_t arenaId, const MeshOptions& options) {
    CollisionArenaWriter w(arenaId);
    if (!AddMesh(w, soup, surface, options)) return {};
    return w.Write();
}

}  // namespace corvalo::tools::collision
