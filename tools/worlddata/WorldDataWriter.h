#pragma once
// Lays out world data objects from plain records and adds them to an arena being built.
// References between objects are given as arena ids (as ArenaWriter hands them out, or
// kNullObjectId); an element inside another world data object is named by Element(), which
// records a sub-reference.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "didarez/ArenaDictionary.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "tools/arena/ArenaWriter.h"

namespace corvalo::tools::worlddata {

inline constexpr uint32_t kNoId = 0;  // an "if set" reference left empty

// One object's bytes: the header at 0, arrays and texts appended behind it.
class ObjectBytes {
public:
    explicit ObjectBytes(uint32_t headerSize) : mBytes(headerSize, 0) {}
    uint32_t Append(uint32_t size, uint32_t align = 4);  // zeroed; returns its offset
    uint32_t Text(const std::string& text);              // terminated; returns its offset
    void U8(uint32_t at, uint8_t v) { mBytes.at(at) = v; }
    void U16(uint32_t at, uint16_t v);
    void U32(uint32_t at, uint32_t v);
    void U64(uint32_t at, uint64_t v);
    void F32(uint32_t at, float v);
    void Raw(uint32_t at, const void* data, uint32_t size);
    uint32_t Size() const { return uint32_t(mBytes.size()); }
    std::vector<uint8_t>& Bytes() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

// ---- Plain records ----

struct TocEntry {
    std::string name;  // empty: stored as 0
    uint64_t guid = 0;
    uint32_t type = 0;
    uint32_t object = 0;
};
struct DictionaryEntry {
    std::string name;
    uint32_t type = 0;
    uint32_t object = 0;
};
// A box as m_BBox stores it (w written as 0).
struct BoxRecord {
    std::array<float, 3> min{0, 0, 0}, max{0, 0, 0};
};
struct ModelRecord {
    struct Mesh {
        uint32_t mesh = 0, material = 0;  // an object id, an element id
    };
    std::vector<Mesh> meshes;
    std::vector<std::string> boneNames;  // also the count of inverse bind-pose matrices
    uint16_t totalBones = 0;
    BoxRecord box{};
    // Row by row, one per bone name; left out (all zero matrices) when empty.
    std::vector<std::array<float, 16>> inverseBindPoses{};
};
struct MeshRecord {
    struct BlendShape {
        uint32_t item = 0;
        std::string name;
        uint64_t hash = 0;
    };
    uint32_t vertexDescriptor = 0, meshHelper = 0, indexBuffer = kNoId, vertexBuffer = kNoId, remapTable = 0;
    uint32_t numVerts = 0, numBoneMats = 0;
    bool indexed = false;
    std::array<uint32_t, 3> draw{};
    std::vector<BlendShape> blendShapes;
    BoxRecord box{};
};
struct MaterialRecord {
    struct Channel {
        std::string shaderInput;
        uint16_t flags = 0, imageChannel = 0;
        uint64_t guid = 0;
        std::string streamName;            // image channels
        std::array<float, 4> constants{};  // constant channels (flag 2)
        uint32_t stream = 0;               // what the stream slot stores; 0 in sound files
    };
    struct Material {
        uint32_t flags = 0, firstChannel = 0, numChannels = 0;
    };
    std::vector<Material> materials;
    std::vector<Channel> channels;
};
struct BlendShapeRecord {
    uint32_t vertexDescriptor = 0, meshHelper = 0;
    std::vector<uint32_t> meshes;
    std::vector<float> weights;
};
struct CollisionModelRecord {
    struct Mesh {
        uint32_t mesh = 0;
        uint32_t boneName = 0;  // stored as given
    };
    uint32_t boundingVolume = kNoId;
    std::vector<Mesh> meshes;
};
struct CollisionMaterialRecord {
    struct Named {
        int32_t value = 0;
        std::string name;
    };
    struct Material {
        int32_t audio = -1, physics = -1;  // -1: none
        std::string name;                 // empty: none
    };
    std::vector<Named> audio, physics;
    std::vector<Material> materials;
};
struct TriMeshRecord {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<uint32_t> indices;
};
struct InstanceRecord {
    uint64_t guid = 0, guidLocal = 0;
    uint32_t rmodel = kNoId, cmodel = kNoId, embedded = kNoId;
    std::string name, description, component, category;
    std::array<float, 12> transform{};  // four rows of three; all zero unless given
    BoxRecord box{};
};
struct DMORecord {
    DMORecord(uint64_t g = 0, uint64_t local = 0, uint64_t placed = 0, uint32_t stored = 0, std::string n = {})
        : guid(g), guidLocal(local), guidInstance(placed), instance(stored), name(std::move(n)) {}
    uint64_t guid = 0, guidLocal = 0, guidInstance = 0;
    uint32_t instance = 0;  // stored as given
    std::string name;
    std::array<float, 12> transform{};  // four rows of three; all zero unless given
    BoxRecord box{};
};
struct EmbeddedRecord {
    struct Item {
        uint32_t bone = 0, element = 0;
    };
    std::array<std::vector<Item>, 5> lists;  // hot points, grind, grab, typed splines, way points
};
struct RollerRecord {
    uint32_t rmodel = kNoId, cmodel = kNoId;
    std::string name, description;  // empty: none
};
struct DepthMapRecord {
    std::array<float, 8> bounds{};
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> rle;
};
struct SplineRecord {
    struct Header {
        uint64_t guid = 0, guidLocal = 0;
        uint32_t instance = 0;  // stored as given
        int32_t head = -1, tail = -1;
    };
    // A cubic piece: [t^3 t^2 t 1] times `basis` (row by row) is its point at t; `box` its bounds.
    struct Segment {
        float length = 0, distance = 0;
        int32_t spline = -1, prev = -1, next = -1;
        std::array<float, 16> basis{};
        std::array<float, 4> inverse{};
        BoxRecord box{};
    };
    // A straight piece from `a` to `b` (basis rows 0, 0, b - a, a), boxed by its two ends.
    static Segment Straight(const std::array<float, 3>& a, const std::array<float, 3>& b, int32_t spline);
    std::vector<Header> headers;
    std::vector<Segment> segments;
    // Appends one spline through `points` (two or more), straight between them, linked head to
    // tail; returns its header index.
    int32_t AddPolyline(uint64_t guid, uint64_t guidLocal, const std::vector<std::array<float, 3>>& points);
    // Typed spline paths: each header's tail moved behind its last segment, and one segment of no
    // spline appended for the last path's tail to name.
    void ClosePathRuns();
};
struct WayPointRecord {
    struct Group {
        uint64_t guid = 0;
        int32_t first = -1;
        uint32_t count = 0;
        std::string name, description;
    };
    struct Point {
        uint32_t id = 0;
        int32_t group = -1;
        std::string name, description;
    };
    std::vector<Group> groups;
    std::vector<Point> points;
};
struct NavMeshRecord {
    uint32_t sizeInEdges = 0;  // the edge and cell arrays follow from it
    uint32_t numPoints = 0;
    uint32_t quadTree = 0, dictionary = 0;
};
struct RoadsRecord {
    struct Pin {
        uint32_t lanes = 0;
        std::array<std::vector<int32_t>, 4> passages;  // per lane
    };
    struct Curve {
        std::vector<float> arcLengths;
    };
    struct Intersection {
        std::vector<Curve> passages;
        std::array<Pin, 8> pins;  // four incoming, four outgoing
    };
    struct Road {
        std::vector<Curve> segments;
        Pin origin, destination;
    };
    std::vector<Intersection> intersections;
    std::vector<Road> roads;
    uint32_t superRoads = 0;
};
struct AIPathsRecord {
    struct Path {
        std::vector<bool> nodeHasExtension;
        std::vector<uint32_t> groupBranches;  // branches per group
        bool extra = false;
    };
    std::vector<Path> paths;
};
struct PainterDictionaryRecord {
    int32_t type = 0;
    std::vector<std::vector<uint8_t>> slots;
};
struct TriggerRecord {
    uint64_t guid = 0;
    uint32_t cmodel = kNoId;
    std::string name;
    uint64_t guidLocal = 0;
    uint32_t triggerType = 0;
    std::array<float, 3> boxMin{0, 0, 0}, boxMax{0, 0, 0};            // m_BBox (w written as 0)
    std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // four rows of three
};
struct LocationRecord {
    struct Location {
        int32_t firstSub = -1;
        uint32_t numSubs = 0;
        std::string name, description;
        std::array<float, 12> transform{};  // four rows of three; all zero unless given
    };
    struct Sub {
        std::string name, description;
        std::array<float, 12> transform{};  // four rows of three
    };
    std::vector<Location> locations;
    std::vector<Sub> subs;
};

class WorldDataWriter {
public:
    explicit WorldDataWriter(uint32_t arenaId, uint32_t base = 0x00400000u) : mArena(arenaId, base), mBase(base) {}
    arena::ArenaWriter& Arena() { return mArena; }

    // An element of an object added here (its kind's array index), as a sub-reference id.
    uint32_t Element(uint32_t object, uint32_t index);
    // A prepared object (for broken fixtures): its bytes as given.
    uint32_t AddBytes(uint32_t type, std::vector<uint8_t> bytes, uint32_t elementArray = 0, uint32_t elementSize = 0);

    uint32_t AddTableOfContents(const std::vector<TocEntry>& entries, const std::vector<std::array<uint32_t, 2>>& typeMap);
    uint32_t AddDictionary(const std::vector<DictionaryEntry>& entries, uint8_t flags, uint32_t hashSeed = 0, uint8_t version = 1);
    uint32_t AddVersion(uint32_t version, uint32_t revision);
    uint32_t AddStats(const std::vector<int32_t>& stats);
    uint32_t AddLion(uint32_t dummy);
    uint32_t AddModel(const ModelRecord& r);
    uint32_t AddMesh(const MeshRecord& r);
    uint32_t AddMaterials(const MaterialRecord& r);
    uint32_t AddBlendShape(const BlendShapeRecord& r);
    uint32_t AddCollisionModel(const CollisionModelRecord& r);
    uint32_t AddCollisionMaterials(const CollisionMaterialRecord& r);
    uint32_t AddCollisionBezier(const didarez::tCollisionBezier& patch);
    uint32_t AddTriMesh(const TriMeshRecord& r);
    uint32_t AddInstances(uint32_t typeId, const std::vector<InstanceRecord>& r);
    uint32_t AddDMOs(uint32_t typeId, const std::vector<DMORecord>& r);
    uint32_t AddEmbedded(uint32_t typeId, const EmbeddedRecord& r);
    uint32_t AddHotPoints(const std::vector<didarez::tHotPoint>& points);
    uint32_t AddRollers(const std::vector<RollerRecord>& r);
    uint32_t AddMassive(const std::vector<didarez::tMassiveData::tEntity>& entities);
    uint32_t AddDepthMap(const DepthMapRecord& r);
    uint32_t AddSplines(const SplineRecord& r);
    uint32_t AddTypedSplines(uint32_t typeId, const SplineRecord& r);
    uint32_t AddWayPoints(const WayPointRecord& r);
    uint32_t AddNavMesh(const NavMeshRecord& r);
    uint32_t AddRoads(const RoadsRecord& r);
    uint32_t AddAIPaths(const AIPathsRecord& r);
    uint32_t AddPainterLayer(uint32_t quadTree, uint32_t dictionary, int64_t layerType);
    // The root cell's centre and half extents go in the first two 16-byte slots.
    uint32_t AddQuadTree(const std::vector<didarez::tWorldPainterQuadTreeData::tNode>& nodes,
                         std::array<float, 2> centre = {0, 0}, std::array<float, 2> half = {0, 0});
    uint32_t AddPainterDictionary(const PainterDictionaryRecord& r);
    uint32_t AddTriggers(uint32_t typeId, const std::vector<TriggerRecord>& r);
    uint32_t AddLocations(const LocationRecord& r);

    // The arena file; dictionaries that move their names get them as addresses as written.
    std::vector<uint8_t> Write(arena::ArenaWriter::Layout* layout = nullptr) const;

private:
    uint32_t Add(uint32_t type, ObjectBytes& bytes, uint32_t elementArray = 0, uint32_t elementSize = 0);
    uint32_t AddSplineSet(uint32_t type, uint32_t setAt, ObjectBytes& o, const SplineRecord& r);

    struct Elements {
        uint32_t object, array, size;
    };
    struct MovedNames {
        uint32_t object, count;
    };
    arena::ArenaWriter mArena;
    uint32_t mBase;
    std::vector<Elements> mElements;
    std::vector<MovedNames> mMovedNames;
};

// Loads an arena file through the arena loader and prints every world data object field by
// field, references as (target entry, offset); false, with the reason in `out`, when the file
// is not an arena or its fix-up refused it.
bool DumpWorldData(const uint8_t* data, size_t size, std::string& out);
int RunWorldData(int argc, const char* const* argv);

}  // namespace corvalo::tools::worlddata
