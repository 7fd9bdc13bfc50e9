#pragma once
// Builds a level's model arena and its texture arena from a readable description: OBJ meshes
// with two UV sets, PNG textures, named materials and placed environment instances.
//
//   <level name="yard" models="0x4C01" textures="0x4C02">
//     <texture name="brick" file="brick.png" format="RGB565" mips="1"/>
//     <mesh name="ground" file="ground.obj"/>
//     <material name="dilm_ground">
//       <channel input="diffuse" texture="brick"/>
//       <constants input="tint" value="1 0.5 0 1"/>
//     </material>
//     <model name="ground"><part mesh="ground" material="dilm_ground"/></model>
//     <model name="figure">
//       <bone name="pelvis" at="0 1 0"/>
//       <part mesh="body" material="skin_body"/>
//     </model>
//     <indicator name="vi_box" shape="box" material="vi_tint"/>
//     <instance name="ground0" model="ground" at="0 0 -10" scale="1 1 1" guid="0x9001"/>
//     <dmo name="crate" model="ground" at="2 0 -6" guid="0x9101" instance="0x9102"/>
//     <spline name="loop" points="0 0 0, 4 0 0, 4 0 4" loop="1"/>
//     <instance name="mover" model="figure" at="0 0 0" spline="loop"/>
//     <flashzone name="stand" material="flash" corners="-2 1 9, 2 1 9, 2 3 9, -2 3 9"/>
//   </level>
//
// A material's name (its four-character layer code first) is the stream name of its second
// channel ("technique"); the first channel ("shader") is empty, and the description's channels
// follow from the third on, so that the texture manager binds them. Image channels name their
// texture by the texture arena's key, FNV-1 64 of "<name>.Texture". Environment instances form one
// list; each dynamic object ("dmo") is a `tDMO` naming, by guid, an instance of its own in a
// second list of the dynamic-object kind, placed like the object.
//
// OBJ: "v x y z", "vn x y z", "vt u v" (UV set 0), "vt2 u v" (UV set 1, parallel to "vt"; a
// file without any uses set 0 twice), faces "f v/t/n ..." of three or more corners, fanned into
// triangles. Files are named relative to the description's folder and may not leave it.
//
// Skinned meshes: "vb b0 w0 [b1 w1]" lines, one for each "v" line, give a position its bones
// (indices into the model's <bone> list) and weights, normalised to sum 1. Such a mesh keeps a
// second stream beside its vertices, kWeightStride bytes a vertex: b0, w0, b1, w1 as big-endian
// floats (w1 0 for one bone), a remap table of its bones 0..n-1 and n bone matrices. A model
// lists its bones by name with their bind positions ("at", in model space); each bone's inverse
// bind pose is the translation back from there. A model needs as many bones as its skinned
// parts use.
//
// Flash zones: <flashzone name material corners> makes a one-mesh model of four 16-byte vertices
// (position, texture pair in 1/512ths: the corners take (0, 0), (512, 0), (512, 512), (0, 512) in
// order) drawn as a quad, and an environment instance of it, in world space.
//
// Indicators: <indicator name shape="box"|"arrow"|"post" material> makes a mesh and a model of
// that name. The box is four walls over x and z in -0.5..0.5 and y in 0..1; the post the same
// walls a tenth as wide (-0.05..0.05); the arrow a flat arrow in the z = 0 plane, 1 high and
// pointing down to the origin. UV set 0 spans each face, UV set 1
// runs v from 0 at the bottom (y 0) to 1 at the top, for the shared alpha texture.
#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::level {

// Vertex layout of every mesh: one direct stream of position, normal, UV 0 and UV 1, floats.
inline constexpr uint32_t kVertexStride = 40;

inline constexpr uint32_t kWeightStride = 16;
// A flash zone's vertex: position as floats, the texture pair as 16-bit integers (512 = 1).
inline constexpr uint32_t kFlashZoneStride = 16;

struct ObjMesh {
    std::vector<float> vertices;  // kVertexStride / 4 floats per vertex, three vertices a triangle
    std::vector<float> weights;   // kWeightStride / 4 floats per vertex when skinned, else empty
    uint32_t bones = 0;           // bones the weights name (highest index + 1)
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};
// False, with `error` set, for a line it cannot read, an index out of range or no triangles.
bool ReadObjMesh(const std::string& text, ObjMesh& out, std::string& error);

// The indicator shapes (see above), as their models keep them.
ObjMesh IndicatorBox();
ObjMesh IndicatorPost();
ObjMesh IndicatorArrow();

struct LevelFiles {
    std::string name;
    uint32_t modelArenaId = 0, textureArenaId = 0;
    uint32_t modelToc = 0, textureToc = 0;  // object ids of each arena's table of contents
    std::vector<uint8_t> models, textures;
};

// The description's text, with its files read from `folder`.
bool BuildLevel(const std::string& description, const std::string& folder, LevelFiles& out, std::string& error);

// The table-of-contents guid of a level object: FNV-1 64 of "<level>.<object>.<kind>", with kind
// "Instances", "Model", "Materials", "DMOs" or "Splines".
uint64_t LevelObjectKey(const std::string& level, const std::string& object, const char* kind);

// `corvalo-tool level build DESC.xml OUTDIR`: writes OUTDIR/<name>.arena and OUTDIR/<name>.rg2.
int RunLevel(int argc, const char* const* argv);

}  // namespace corvalo::tools::level
