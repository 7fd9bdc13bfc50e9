#pragma once
// Reads a built level back into the form of its description: the textures of its texture arena,
// and from its model arena the materials, the models with their parts, the environment
// instances, the flash zones, the dynamic objects and the spline paths. A level baked in world space keeps no
// placement beside its instances: each instance's own model is matched against the listed
// models (same parts, materials, texture coordinates and normals), and its position and scale
// are solved axis by axis from the vertices. An instance no listed model explains is printed
// with its box and the model "?".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::level {

struct DumpedPart {
    std::string mesh, material;
    uint32_t vertices = 0;
    std::array<float, 3> min{}, max{};
};
struct DumpedModel {
    std::string name;
    std::vector<DumpedPart> parts;
};
struct DumpedPlacement {
    std::string name, model;
    uint64_t guid = 0;
    std::array<float, 3> at{0, 0, 0}, scale{1, 1, 1};
    std::array<float, 3> min{}, max{};  // the stored box
    bool rotated = false;               // the stored axes are not a scale: `at` and `scale` say too little
};
struct DumpedFlashZone {
    std::string name, material;
    std::array<std::array<float, 3>, 4> corners{};
};
// A spline path: its guid and local id, and the points its segments' basis matrices come back
// to. A straight segment gives its two ends, shared with its neighbours: the points of the
// description. A curved one gives its four Bezier control points (`curved`), its last shared with
// the next. A path whose last point is its first is a loop, listed without that last point.
struct DumpedSpline {
    uint64_t guid = 0, guidLocal = 0;
    std::vector<std::array<float, 3>> points;
    bool loop = false, curved = false;
};
struct DumpedTexture {
    std::string name;
    uint32_t format = 0, width = 0, height = 0, levels = 0;
};

struct DumpedLevel {
    std::string name;
    uint32_t modelArenaId = 0, textureArenaId = 0;
    bool worldSpace = false;
    std::vector<DumpedTexture> textures;
    std::vector<std::string> materials;  // each as its <material> element
    std::vector<DumpedModel> models;
    std::vector<DumpedPlacement> instances, dmos;
    std::vector<DumpedFlashZone> flashZones;
    std::vector<DumpedSpline> splines;  // the typed spline paths, in their list's order
    std::string text;  // the whole dump in the description's form
};

// `textures` may be empty (no texture arena: no <texture> lines). False, with `error` set, when
// an arena does not load or holds no level.
bool DumpLevel(const std::vector<uint8_t>& models, const std::vector<uint8_t>& textures, DumpedLevel& out,
               std::string& error);

// `corvalo-tool level dump LEVEL.arena [LEVEL.rg2]`: the rg2 beside the arena is read when it
// is not named.
int RunLevelDump(int argc, const char* const* argv);

}  // namespace corvalo::tools::level
