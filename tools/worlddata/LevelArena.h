#pragma once
// A level arena for the simulation's fixtures and benchmarks, written with WorldDataWriter: box
// volumes and triangle meshes, environment instances whose collision models list some of them
// (instances may share a box or a mesh), a location list, world triggers, movable objects and a painter layer, each listed in
// the table of contents so that the game asset manager registers them. Ids of the listed
// records are idBase + the offsets of LevelArena::Id.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/collision/AggregateWriter.h"

namespace corvalo::tools::worlddata {

struct LevelArenaDesc {
    struct Box {
        std::array<float, 3> half{0.5f, 0.5f, 0.5f};
        std::array<float, 3> at{0, 0, 0};
    };
    // A triangle mesh, stored as a clustered mesh and an aggregate volume naming it that carries
    // `surface` (each triangle keeps its own surface id too). Coordinates are the level's.
    struct Mesh {
        collision::TriangleSoup soup;
        uint16_t surface = 0;
        collision::MeshOptions options = {};
    };
    // The collision model lists the boxes first, then the meshes; an instance without any has no
    // collision model.
    struct Instance {
        std::string name;
        std::vector<uint32_t> boxes;       // indexes into `boxes`
        std::vector<uint32_t> meshes = {};  // indexes into `meshes`
    };
    // An empty name writes an unnamed location; sub-locations sit at `subs`, identity rotation.
    struct Location {
        std::string name;
        std::array<float, 3> at{0, 0, 0};
        std::vector<std::array<float, 3>> subs = {};
    };
    // A world trigger: its box, type and identities; with a volume, a collision model whose
    // bounding volume is that box volume (placed by `at` inside the trigger's transform, which
    // is a translation to `origin`). Ids of 0 take the defaults 0x7000 + i and idBase +
    // kTriggers + i.
    struct Trigger {
        Trigger(const char* n = "") : name(n) {}
        Trigger(std::string n) : name(std::move(n)) {}
        std::string name;
        uint32_t type = 0;
        std::array<float, 3> min{0, 0, 0}, max{0, 0, 0};
        uint64_t guid = 0, guidLocal = 0;
        bool volume = false;
        Box box;
        std::array<float, 3> origin{0, 0, 0};
    };
    uint64_t idBase = 0x5100;
    std::vector<Box> boxes;
    std::vector<Mesh> meshes;
    std::vector<Instance> instances;
    std::vector<Location> locations;  // none: no location list
    std::vector<Trigger> triggers;
    // A painter layer over one tile: its quadtree nodes (node 0 the root; children -1 for a
    // leaf) and one dictionary slot per word, each the word in big-endian order.
    struct PainterNode {
        std::array<int16_t, 4> children{-1, -1, -1, -1};
        uint16_t lookup = 0;
    };
    struct PainterLayer {
        int64_t layerGuid = 0x0000000403e38830;  // the object layer
        std::array<float, 2> centre{64, 64}, half{64, 64};
        std::vector<PainterNode> nodes{PainterNode{}};
        std::vector<uint32_t> words{8};  // "object_allowed_0"
    };
    // A movable object at `at` (identity rotation) whose placed instance, in an instance list of
    // movable-object instances, has one collision mesh per box listed (none: no collision model).
    // The instance is idBase + kDMOInstances + i; guidLocal 0 takes i + 1, the unlock key; an
    // instance id of 0 takes the default (all ones: none).
    struct DMO {
        DMO(const char* n = "") : name(n) {}
        DMO(std::string n) : name(std::move(n)) {}
        std::string name;
        std::vector<uint32_t> boxes;  // indexes into `boxes`
        std::array<float, 3> at{0, 0, 0};
        uint64_t guidLocal = 0, guidInstance = 0;
        // Grind splines its instance embeds, each straight between its points, in the object's
        // own frame; the object's splines share one spline set (one run of segments).
        std::vector<std::vector<std::array<float, 3>>> rails = {};
        // False: the object's instance lives in another arena (the level's presentation, which
        // draws its model and carries its collision) under guidInstance; only the record is
        // written here, and boxes and rails are not used.
        bool ownInstance = true;
    };
    std::vector<DMO> dmos;
    // Static grind splines, straight between their points: one spline set listed under
    // kSplineList (none: no set). Spline i has the ids (kRailGuid + i, i + 1).
    std::vector<std::vector<std::array<float, 3>>> rails;
    static constexpr uint64_t kRailGuid = 0x6A000;
    // Arenas (by id) whose objects this one's records name: the level's presentation arena for a
    // movable object whose instance lives there. They are resolved among the loaded arenas.
    std::vector<uint32_t> externalArenas;
    bool painterLayer = false;  // one default PainterLayer under kPainterLayer
    std::vector<PainterLayer> painterLayers;  // under kPainterLayers + i
};

struct LevelArena {
    // Record ids beside idBase: instances from kInstances, triggers from kTriggers, objects from
    // kDMOs and their instances from kDMOInstances; the lists themselves at the fixed offsets.
    enum Id : uint64_t {
        kInstanceList = 1, kLocationList, kTriggerList, kDMOList, kPainterLayer, kDMOInstanceList, kSplineList,
        kInstances = 0x100, kTriggers = 0x200, kDMOs = 0x300, kPainterLayers = 0x400, kDMOInstances = 0x500,
    };
    std::vector<uint8_t> file;  // empty when a mesh cannot be stored (the reason in `error`)
    std::string error;
};

// The 80 bytes of a box volume as an arena stores it: identity rotation at `at`, enabled.
std::vector<uint8_t> BoxVolumeBytes(const std::array<float, 3>& half, const std::array<float, 3>& at);

LevelArena BuildLevelArena(uint32_t arenaId, const LevelArenaDesc& desc);

// The demo level's sign-up race: the spot "demo_race_start" at (-10, 0, 16), ahead on the right of
// the start's view and clear of the demo rides, and five 2 x 2 x 2 gates spanning z 15 to 17
// (minimum corners at x = -6, 0, 6, 12, 18): the start line 0x9101, the check points 0x9102 to
// 0x9104 and the finish line 0x9105, by local id.
void AddDemoSignUpRace(LevelArenaDesc& desc);
// The demo level's sign-up film challenge: the spot "demo_film_start" at `at`, the spawn point, so
// that a started game begins beside it, and the camera's frame about it (trigger 0x9201: 5 m to
// either side and behind, 12 m ahead, short of the kicker, 3 m high); outside it the film is out
// of bounds.
void AddDemoSignUpFilm(LevelArenaDesc& desc, const std::array<float, 3>& at);

// The movable-object camera's area: the square of `half` metres about the origin (64, 32, 16,
// ... : a quadtree cell of the 128-unit tiles) painted "camera_allowed" on the camera layer, the
// rest of the four tiles around the origin "camera_not_allowed".
inline constexpr int64_t kCameraLayerGuid = 0x0000000303e38830;
std::vector<LevelArenaDesc::PainterLayer> CameraAreaLayers(float half);
// The movable objects' ground on the object layer: the quadtree cell of `size` metres (128, 64,
// 32, ... down to 2) whose low corner (x, z) is `min`, a corner of that grid, painted
// "object_allowed_0" (the first kind of ground an object and the mode's icon accept), the rest of
// its 128-unit tile "object_not_allowed"; ground outside the tile has no object layer. One tile;
// none when the cell is not one of the grid's.
inline constexpr int64_t kObjectLayerGuid = 0x0000000403e38830;
std::vector<LevelArenaDesc::PainterLayer> ObjectAreaLayers(const std::array<float, 2>& min, float size);
constexpr uint64_t kDemoRaceGate = 0x9101;  // the start line; the others follow
constexpr uint64_t kDemoFilmFrame = 0x9201;  // the sign-up film's frame: leaving it is out of bounds
constexpr float kDemoRaceGateX[5] = {-6.0f, 0.0f, 6.0f, 12.0f, 18.0f};
constexpr float kDemoRaceZ = 16.0f;  // the gates' middle line and the spot's z
constexpr std::array<float, 3> kDemoRaceSpot = {-10.0f, 0.0f, kDemoRaceZ};

// A challenge hull: one box prop (an instance named `prop` whose collision model is the box) and a
// location named `prop` on top of it, so that a test sees the hull arrive on the simulation thread.
LevelArena BuildHullArena(uint32_t arenaId, const std::string& prop, const std::array<float, 3>& at,
                          uint64_t idBase = 0x9100);
// The demo race's hull "demo_race_hull": the kicker "demo_race_kicker" beside its second check point.
LevelArena BuildDemoRaceHull();

// Spline paths for the presentation: one typed spline list of two paths, a closed square of side
// 4 at y 1 from the origin (4 segments, ids 0x51 and `loopLocal`) and a straight path from (0, 0,
// 10) to (6, 0, 10) (ids 0x52 and `crowdLocal`), and an environment instance "follower" at (7, 8,
// 9), boxed -0.5..0.5 x 0..1 x -0.5..0.5, that follows the square. Listed at idBase + 1 and + 2.
std::vector<uint8_t> BuildSplinePathArena(uint32_t arenaId, uint64_t idBase, uint64_t loopLocal, uint64_t crowdLocal);

}  // namespace corvalo::tools::worlddata
