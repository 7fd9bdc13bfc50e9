#include "tools/level/SkateTestLevel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "tools/collision/AggregateWriter.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "tools/worlddata/LevelArena.h"
#include "ztphysics_base/collision/Volume.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::level {

namespace {

using collision::TriangleSoup;
using Vec3 = collision::Vec3;

// Two triangles a-b-c and a-c-d; the face normal follows the right hand over a, b, c.
void AddQuad(TriangleSoup& soup, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint16_t surface) {
    const uint32_t base = uint32_t(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), {a, b, c, d});
    collision::SoupTriangle t1, t2;
    t1.v[0] = base, t1.v[1] = base + 1, t1.v[2] = base + 2;
    t2.v[0] = base, t2.v[1] = base + 2, t2.v[2] = base + 3;
    t1.surface = t2.surface = surface;
    soup.triangles.push_back(t1);
    soup.triangles.push_back(t2);
}

void AddTriangle(TriangleSoup& soup, const Vec3& a, const Vec3& b, const Vec3& c, uint16_t surface) {
    const uint32_t base = uint32_t(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), {a, b, c});
    collision::SoupTriangle t;
    t.v[0] = base, t.v[1] = base + 1, t.v[2] = base + 2;
    t.surface = surface;
    soup.triangles.push_back(t);
}

// The plane in 10 m cells, so no triangle is larger than the clustered mesh handles well.
TriangleSoup Plane() {
    TriangleSoup soup;
    constexpr int kCells = 6;
    const float step = 2.0f * kSkatePlaneHalf / float(kCells);
    for (int i = 0; i < kCells; ++i)
        for (int k = 0; k < kCells; ++k) {
            const float x0 = -kSkatePlaneHalf + step * float(i), z0 = -kSkatePlaneHalf + step * float(k);
            AddQuad(soup, Vec3(x0, 0, z0), Vec3(x0, 0, z0 + step), Vec3(x0 + step, 0, z0 + step), Vec3(x0 + step, 0, z0),
                    kSkatePlaneSurface);
        }
    return soup;
}

TriangleSoup Kicker() {
    TriangleSoup soup;
    const float w = kSkateKickerHalfWidth, z0 = kSkateKickerStartZ, z1 = z0 + kSkateKickerLength;
    const float top = kSkateKickerLength * std::tan(kSkateKickerDegrees * 3.14159265358979f / 180.0f);
    const uint16_t s = kSkateKickerSurface;
    AddQuad(soup, Vec3(-w, 0, z0), Vec3(-w, top, z1), Vec3(w, top, z1), Vec3(w, 0, z0), s);  // the slope
    AddQuad(soup, Vec3(-w, 0, z1), Vec3(w, 0, z1), Vec3(w, top, z1), Vec3(-w, top, z1), s);  // the back, facing +z
    AddTriangle(soup, Vec3(w, 0, z0), Vec3(w, top, z1), Vec3(w, 0, z1), s);                  // sides
    AddTriangle(soup, Vec3(-w, 0, z0), Vec3(-w, 0, z1), Vec3(-w, top, z1), s);
    return soup;
}

TriangleSoup Ledge() {
    TriangleSoup soup;
    const float x0 = kSkateLedgeMinX, x1 = kSkateLedgeMaxX, h = kSkateLedgeHeight, z = kSkateLedgeHalfZ;
    const uint16_t s = kSkateLedgeSurface;
    AddQuad(soup, Vec3(x0, h, -z), Vec3(x0, h, z), Vec3(x1, h, z), Vec3(x1, h, -z), s);  // top
    AddQuad(soup, Vec3(x0, 0, -z), Vec3(x0, 0, z), Vec3(x0, h, z), Vec3(x0, h, -z), s);  // facing -x
    AddQuad(soup, Vec3(x1, 0, -z), Vec3(x1, h, -z), Vec3(x1, h, z), Vec3(x1, 0, z), s);  // facing +x
    AddQuad(soup, Vec3(x0, 0, -z), Vec3(x0, h, -z), Vec3(x1, h, -z), Vec3(x1, 0, -z), s);  // facing -z
    AddQuad(soup, Vec3(x0, 0, z), Vec3(x1, 0, z), Vec3(x1, h, z), Vec3(x0, h, z), s);  // facing +z
    return soup;
}

TriangleSoup Wall() {
    TriangleSoup soup;
    const float x = kSkateWallX, h = kSkateWallHeight, z = kSkateWallHalfZ;
    AddQuad(soup, Vec3(x, 0, -z), Vec3(x, h, -z), Vec3(x, h, z), Vec3(x, 0, z), kSkateWallSurface);  // facing +x
    return soup;
}

// A closed box over [lo, hi] with outward faces.
TriangleSoup Box(const Vec3& lo, const Vec3& hi, uint16_t s) {
    TriangleSoup soup;
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    AddQuad(soup, Vec3(x0, y1, z0), Vec3(x0, y1, z1), Vec3(x1, y1, z1), Vec3(x1, y1, z0), s);  // top
    AddQuad(soup, Vec3(x0, y0, z0), Vec3(x1, y0, z0), Vec3(x1, y0, z1), Vec3(x0, y0, z1), s);  // bottom
    AddQuad(soup, Vec3(x0, y0, z0), Vec3(x0, y0, z1), Vec3(x0, y1, z1), Vec3(x0, y1, z0), s);  // facing -x
    AddQuad(soup, Vec3(x1, y0, z0), Vec3(x1, y1, z0), Vec3(x1, y1, z1), Vec3(x1, y0, z1), s);  // facing +x
    AddQuad(soup, Vec3(x0, y0, z0), Vec3(x0, y1, z0), Vec3(x1, y1, z0), Vec3(x1, y0, z0), s);  // facing -z
    AddQuad(soup, Vec3(x0, y0, z1), Vec3(x1, y0, z1), Vec3(x1, y1, z1), Vec3(x0, y1, z1), s);  // facing +z
    return soup;
}

// The rail's collision: a thin box standing under its top line, open at its two ends. A board
// leaves the rail over its end, its trucks running off the top face; an end cap there would meet
// the front truck as it passes the end and take a third of the speed in a step.
TriangleSoup Rail() {
    TriangleSoup soup;
    const float x0 = -kSkateRailHalfX, x1 = kSkateRailHalfX, y1 = kSkateRailHeight;
    const float z0 = kSkateRailZ - kSkateRailHalfWidth, z1 = kSkateRailZ + kSkateRailHalfWidth;
    const uint16_t s = kSkateRailSurface;
    AddQuad(soup, Vec3(x0, y1, z0), Vec3(x0, y1, z1), Vec3(x1, y1, z1), Vec3(x1, y1, z0), s);  // top
    AddQuad(soup, Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1), s);      // bottom
    AddQuad(soup, Vec3(x0, 0, z0), Vec3(x0, y1, z0), Vec3(x1, y1, z0), Vec3(x1, 0, z0), s);    // facing -z
    AddQuad(soup, Vec3(x0, 0, z1), Vec3(x1, 0, z1), Vec3(x1, y1, z1), Vec3(x0, y1, z1), s);    // facing +z
    return soup;
}

// A park piece from its OBJ: faces that share a corner share its vertex, so the mesh knows which
// triangles meet along an edge (the wheels roll over the kicker's curve without catching on it).
// Empty when the text cannot be read.
TriangleSoup ParkPieceSoup(const ParkPiece& piece) {
    TriangleSoup read, soup;
    std::string error;
    const char* text = ParkPieceSource(piece.file);
    if (!text || !collision::ReadObj(text, read, error)) return {};
    std::map<std::tuple<float, float, float>, uint32_t> welded;
    const auto vertex = [&](uint32_t i) {
        const Vec3& p = read.vertices[i];
        const auto [at, added] = welded.try_emplace({p.x, p.y, p.z}, uint32_t(soup.vertices.size()));
        if (added) soup.vertices.push_back(p);
        return at->second;
    };
    for (collision::SoupTriangle t : read.triangles) {
        for (uint32_t& v : t.v) v = vertex(v);
        if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) continue;
        t.surface = piece.surface;
        soup.triangles.push_back(t);
    }
    return soup;
}

// The pieces in the order of kSkatePieceNames.
std::array<TriangleSoup, kSkateMeshCount> Pieces() { return {Plane(), Kicker(), Ledge(), Wall(), Rail()}; }

// The test level's pieces, then, with `park`, the park's, each its own instance; false when a
// mesh cannot be made.
bool AddPieces(worlddata::LevelArenaDesc& desc, bool park) {
    const std::array<TriangleSoup, kSkateMeshCount> pieces = Pieces();
    for (uint32_t i = 0; i < kSkateMeshCount; ++i) {
        if (pieces[i].triangles.empty()) return false;
        desc.meshes.push_back({pieces[i], kSkatePieceSurfaces[i]});
        desc.instances.push_back({kSkatePieceNames[i], {}, {uint32_t(desc.meshes.size() - 1)}});
    }
    for (uint32_t i = 0; park && i < kParkPieceCount; ++i) {
        TriangleSoup soup = ParkPieceSoup(kParkPieces[i]);
        if (soup.triangles.empty()) return false;
        desc.meshes.push_back({std::move(soup), kParkPieces[i].surface});
        desc.instances.push_back({kParkPieces[i].name, {}, {uint32_t(desc.meshes.size() - 1)}});
    }
    for (const auto& spline : kSkateSplines) desc.rails.push_back({spline[0], spline[1]});
    if (park) desc.rails.push_back({kParkHandrail[0], kParkHandrail[1]});
    return true;
}

std::vector<uint8_t> WorldArena(uint32_t arenaId, bool park) {
    worlddata::LevelArenaDesc desc;
    desc.idBase = uint64_t(arenaId) << 16;  // instance guids of their own beside other levels
    if (!AddPieces(desc, park)) return {};
    desc.locations = {{kSkateSpawnLocator, kSkateSpawnAt}};
    return worlddata::BuildLevelArena(arenaId, desc).file;
}

bool AddMesh(collision::CollisionArenaWriter& w, const TriangleSoup& soup, uint16_t surface) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!collision::ClusteredMeshBytes(soup, {}, bytes, error)) return false;
    const uint32_t id = w.Arena().AddObject(zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH, bytes, 16);
    zt::collision::Volume v(zt::collision::VOLUMETYPEAGGREGATE);
    v.surfaceID = surface;
    w.AddAggregateVolume(v, id);
    return true;
}

}  // namespace

const char* ParkPieceSource(const char* file) {
    struct Source {
        const char* file;
        const char* text;
    };
    static constexpr Source kSources[] = {
#include "generated/ParkPieceSources.inc"
    };
    for (const Source& s : kSources)
        if (file && std::strcmp(s.file, file) == 0) return s.text;
    return nullptr;
}

std::vector<uint8_t> SkateTestCollisionArena(uint32_t arenaId) {
    collision::CollisionArenaWriter w(arenaId);
    const std::array<TriangleSoup, kSkateMeshCount> pieces = Pieces();
    for (uint32_t i = 0; i < kSkateMeshCount; ++i)
        if (pieces[i].triangles.empty() || !AddMesh(w, pieces[i], kSkatePieceSurfaces[i])) return {};
    return w.Write();
}

std::vector<uint8_t> SkateTestWorldArena(uint32_t arenaId) { return WorldArena(arenaId, false); }

std::vector<uint8_t> SkateParkWorldArena(uint32_t arenaId) { return WorldArena(arenaId, true); }

bool AddSkateDemoPieces(worlddata::LevelArenaDesc& desc) {
    if (!AddPieces(desc, true)) return false;
    desc.meshes.push_back({Box(Vec3(kDemoBenchMinX, 0, kDemoBenchMinZ), Vec3(kDemoBenchMaxX, kDemoBenchHeight, kDemoBenchMaxZ),
                               kDemoBenchSurface),
                           kDemoBenchSurface});
    desc.instances.push_back({kDemoBenchName, {}, {uint32_t(desc.meshes.size() - 1)}});
    for (uint32_t i = 0; i < kDemoParkWalls.size(); ++i) {
        const std::array<float, 4>& b = kDemoParkWalls[i];
        desc.meshes.push_back({Box(Vec3(b[0], 0, b[1]), Vec3(b[2], kDemoParkWallHeight, b[3]), kDemoParkWallSurface),
                               kDemoParkWallSurface});
        desc.instances.push_back({kDemoParkWallNames[i], {}, {uint32_t(desc.meshes.size() - 1)}});
    }
    desc.rails.push_back({{kDemoBenchMinX, kDemoBenchHeight, kDemoBenchMinZ}, {kDemoBenchMaxX, kDemoBenchHeight, kDemoBenchMinZ}});
    return true;
}

std::vector<uint8_t> SkateDemoWorldArena(uint32_t arenaId) {
    worlddata::LevelArenaDesc desc;
    desc.idBase = uint64_t(arenaId) << 16;
    if (!AddSkateDemoPieces(desc)) return {};
    desc.locations = {{kSkateSpawnLocator, kSkateSpawnAt}};
    return worlddata::BuildLevelArena(arenaId, desc).file;
}

int RunSkateTestLevel(int argc, const char* const* argv) {
    if (argc != 2) {
        std::fputs("usage: corvalo-tool skatelevel OUTDIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t> collisionArena = SkateTestCollisionArena(), worldArena = SkateTestWorldArena();
    if (collisionArena.empty() || worldArena.empty()) {
        std::fputs("skatelevel: the level could not be built\n", stderr);
        return 1;
    }
    if (!WriteHostFile(dir + "/skate_test_collision.arena", collisionArena) ||
        !WriteHostFile(dir + "/skate_test_world.arena", worldArena)) {
        std::fprintf(stderr, "skatelevel: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

}  // namespace corvalo::tools::level
