#pragma once
// The skate test level the skater physics' tests, benchmarks and the demo disc ride on: a flat
// 60 m plane, a 20-degree kicker, a box ledge, a wall and a round grind rail, each a clustered
// mesh with its own surface id; the park's pieces (below) join them in the park level and the
// demo disc's. The level itself is a world arena: one environment instance per piece whose
// collision model lists that piece's mesh, and a location list holding the free-skate spawn
// point, so the sim world registers it like any level.
//
// Layout (metres, y up): the plane y = 0 over x, z in [-30, 30]; the kicker rises along +z from
// z = 5 to z = 8 over x in [-1, 1], 3 m long at 20 degrees, with a vertical back; the ledge is a
// box 0.4 m high over x in [4, 4.5], z in [-2, 2]; the wall faces +x at x = -10, z in [-5, 5],
// 2 m high; the rail runs along x at z = -25 over x in [-3, 3], its top 0.35 m up, its collision a
// box 4 cm thick under that line, open at its ends. The spawn locator stands at (0, 0, -10) facing
// +z. One spline set holds the grind splines: the rail's top line and the ledge's top edge at x = 4.
#include <array>
#include <cstdint>
#include <vector>

namespace corvalo::tools::worlddata {
struct LevelArenaDesc;
}

namespace corvalo::tools::level {

inline constexpr const char* kSkateSpawnLocator = "freeskate_spawn_locator";
inline constexpr float kSkatePlaneHalf = 30.0f;
inline constexpr float kSkateKickerDegrees = 20.0f;
inline constexpr float kSkateKickerStartZ = 5.0f, kSkateKickerLength = 3.0f, kSkateKickerHalfWidth = 1.0f;
inline constexpr float kSkateLedgeHeight = 0.4f, kSkateLedgeMinX = 4.0f, kSkateLedgeMaxX = 4.5f, kSkateLedgeHalfZ = 2.0f;
inline constexpr float kSkateWallX = -10.0f, kSkateWallHeight = 2.0f, kSkateWallHalfZ = 5.0f;
inline constexpr float kSkateRailZ = -25.0f, kSkateRailHalfX = 3.0f, kSkateRailHeight = 0.35f, kSkateRailHalfWidth = 0.02f;
inline constexpr std::array<float, 3> kSkateSpawnAt = {0.0f, 0.0f, -10.0f};

// Surface ids: audio type in bits 0-6, physics surface type in bits 7-11 (the kicker is rough,
// the rest smooth; the rail sounds of round solid metal).
inline constexpr uint16_t kSkatePlaneSurface = 0x081, kSkateKickerSurface = 0x102, kSkateLedgeSurface = 0x083,
                          kSkateWallSurface = 0x084, kSkateRailSurface = 0x08B;
// The park's pieces beside them, each one OBJ file in tools/disc/level/ in world space that both
// this collision and the demo level's model (demo_level.xml) are read from, ridden towards -x in
// lanes clear of the other pieces' lines: a kicker with a curved foot (z = -9, foot at x = -15), a
// gap (z = -14), a manual pad (z = -19), stairs with a handrail down their middle (z = -24), and a
// quarter pipe along x = -27..-29.5 that ends every lane.
struct ParkPiece {
    const char* name;  // its environment instance
    const char* file;  // under tools/disc/level/
    uint16_t surface;
};
inline constexpr uint32_t kParkPieceCount = 6;
inline constexpr std::array<ParkPiece, kParkPieceCount> kParkPieces = {{
    {"park_kicker", "park_kicker.obj", kSkateLedgeSurface},
    {"park_gap", "park_gap.obj", kSkateLedgeSurface},
    {"park_manual_pad", "park_manual_pad.obj", kSkateLedgeSurface},
    {"park_stairs", "park_stairs.obj", kSkateLedgeSurface},
    {"park_handrail", "park_handrail.obj", kSkateRailSurface},
    {"park_quarter_pipe", "park_quarter_pipe.obj", kSkateLedgeSurface},
}};
// Where the rides meet the pieces (metres): the kicker's foot and lip, the gap's lip and the far
// end of its landing, the pad's flat top, the stairs' platform from the bank's crest to its edge
// and their last step, and the
// quarter pipe's foot and top.
inline constexpr float kParkLaneKickerZ = -9.0f, kParkKickerFootX = -15.0f, kParkKickerLipX = -17.59f,
                       kParkKickerHeight = 0.75f;
inline constexpr float kParkLaneGapZ = -14.0f, kParkGapLipX = -15.52f, kParkGapLandingEndX = -18.68f, kParkGapHeight = 0.5f;
inline constexpr float kParkLanePadZ = -19.0f, kParkPadStartX = -14.68f, kParkPadEndX = -22.68f, kParkPadHeight = 0.12f;
inline constexpr float kParkLaneStairsZ = -24.0f, kParkStairsTopX = -15.53f, kParkStairsEdgeX = -18.0f,
                       kParkStairsBottomX = -21.0f, kParkStairsHeight = 0.6f;
inline constexpr float kParkQuarterPipeFootX = -26.97f, kParkQuarterPipeHeight = 1.63f, kParkQuarterPipeMinZ = -27.0f,
                       kParkQuarterPipeMaxZ = -7.0f;
// The handrail's top line, its grind spline.
inline constexpr std::array<std::array<float, 3>, 2> kParkHandrail = {{{-18.0f, 0.9f, -24.0f}, {-21.4f, 0.39f, -24.0f}}};
// The OBJ text of a park piece's file, as built in from tools/disc/level/; null for another name.
const char* ParkPieceSource(const char* file);

inline constexpr uint32_t kSkateMeshCount = 5;  // plane, kicker, ledge, wall, rail
// The environment instances placing the pieces, in that order.
inline constexpr std::array<const char*, kSkateMeshCount> kSkatePieceNames = {"skate_plane", "skate_kicker",
                                                                             "skate_ledge", "skate_wall", "skate_rail"};
inline constexpr std::array<uint16_t, kSkateMeshCount> kSkatePieceSurfaces = {
    kSkatePlaneSurface, kSkateKickerSurface, kSkateLedgeSurface, kSkateWallSurface, kSkateRailSurface};
// The grind splines (straight, two points each) in their set's order: the rail, the ledge edge.
inline constexpr uint32_t kSkateSplineCount = 2;
inline constexpr std::array<std::array<std::array<float, 3>, 2>, kSkateSplineCount> kSkateSplines = {{
    {{{-kSkateRailHalfX, kSkateRailHeight, kSkateRailZ}, {kSkateRailHalfX, kSkateRailHeight, kSkateRailZ}}},
    {{{kSkateLedgeMinX, kSkateLedgeHeight, -kSkateLedgeHalfZ}, {kSkateLedgeMinX, kSkateLedgeHeight, kSkateLedgeHalfZ}}},
}};

// The pieces alone, for the collision tools: clustered meshes at ids 0, 2, 4, 6, ..., each named by
// an aggregate volume at the next id. Empty when a mesh cannot be stored.
std::vector<uint8_t> SkateTestCollisionArena(uint32_t arenaId = 0x00C07000u);
// The level: the pieces placed by environment instances, the spawn locator and the grind
// splines (listed as the spline set idBase + LevelArena::kSplineList, idBase = arenaId << 16).
// Empty when a mesh cannot be stored.
std::vector<uint8_t> SkateTestWorldArena(uint32_t arenaId = 0x00C07100u);
// The same level with the park's pieces beside its own, for the rides of those pieces (the test
// level's other rides, such as the grind scenario's, cross the park's corner): the park's
// instances follow the test level's in kParkPieces' order, and the handrail's spline its two.
std::vector<uint8_t> SkateParkWorldArena(uint32_t arenaId = 0x00C07200u);

// The demo disc's level adds the park's pieces and a bench to the pieces: a box 0.45 m high over x in [-6.25, -3.75],
// z in [10, 10.5], with a grind spline along its top edge on the -z side.
inline constexpr float kDemoBenchMinX = -6.25f, kDemoBenchMaxX = -3.75f, kDemoBenchMinZ = 10.0f, kDemoBenchMaxZ = 10.5f,
                       kDemoBenchHeight = 0.45f;
inline constexpr uint16_t kDemoBenchSurface = 0x083;
inline constexpr const char* kDemoBenchName = "skate_bench";
// The demo park is walled in: four boxes 1.5 m high and 0.5 m thick standing on the plane's
// edges (their outer faces on x, z = +-30), so a skater cannot ride off the plane.
inline constexpr float kDemoParkWallHeight = 1.5f, kDemoParkWallThickness = 0.5f;
inline constexpr uint16_t kDemoParkWallSurface = 0x084;
inline constexpr std::array<const char*, 4> kDemoParkWallNames = {"park_wall_north", "park_wall_south", "park_wall_east",
                                                                   "park_wall_west"};
// The walls' boxes in that order (+z, -z, +x, -x): {min x, min z, max x, max z}.
inline constexpr std::array<std::array<float, 4>, 4> kDemoParkWalls = {{
    {-kSkatePlaneHalf, kSkatePlaneHalf - kDemoParkWallThickness, kSkatePlaneHalf, kSkatePlaneHalf},
    {-kSkatePlaneHalf, -kSkatePlaneHalf, kSkatePlaneHalf, -kSkatePlaneHalf + kDemoParkWallThickness},
    {kSkatePlaneHalf - kDemoParkWallThickness, -kSkatePlaneHalf, kSkatePlaneHalf, kSkatePlaneHalf},
    {-kSkatePlaneHalf, -kSkatePlaneHalf, -kSkatePlaneHalf + kDemoParkWallThickness, kSkatePlaneHalf},
}};
// Adds the rideable pieces (the skate test level's, the park's, then the bench and the park's walls), each placed by an environment
// instance of its name whose collision model is its mesh, and their grind splines, to `desc`; its
// locations are left to the caller. False when a mesh cannot be made.
bool AddSkateDemoPieces(worlddata::LevelArenaDesc& desc);
// The demo level's pieces with the spawn locator, as the demo disc's level places them, for the
// rides of the pieces only it has (the bench); empty when a mesh cannot be made.
std::vector<uint8_t> SkateDemoWorldArena(uint32_t arenaId = 0x00C07300u);

// `corvalo-tool skatelevel OUTDIR`: writes OUTDIR/skate_test_collision.arena and
// OUTDIR/skate_test_world.arena.
int RunSkateTestLevel(int argc, const char* const* argv);

}  // namespace corvalo::tools::level
