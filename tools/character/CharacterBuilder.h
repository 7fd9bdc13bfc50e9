#pragma once
// Builds a character recipe and everything it loads from a readable description: the recipe's
// XML description, one geometry arena per level of detail (a skinned model and the instance list
// naming it), one texture arena per texture, and the same files in the front end's folders.
//
//   <character name="preset5" category="createacharacter" schema="big_cac_wii_5" version="1.0">
//     <texture id="0x00000000000000a1" color="c08060ff" size="8"/>
//     <texture id="0x00000000000000a2" file="skin.png" format="RGB565"/>
//     <material id="0x00000000000000c1">
//       <param name="diffuse" texture="0x00000000000000a1"/>
//     </material>
//     <component name="Rostral">
//       <model id="0x00000000000000d1" name="head_01">
//         <lod level="0" instance="0x00000000000000e1" arena="0x00000000000000f1" kind="createacharacter">
//           <box min="-0.1 1.5 -0.1" max="0.1 1.8 0.1" bone="Head"/>
//           <matinst><variant id="0x00000000000000c1" name="skin"/></matinst>
//         </lod>
//       </model>
//     </component>
//   </character>
//
// The recipe description lists the materials first, then the components; its attributes are
// positional ("compositeasset": name, category, schema, -, version). A level's meshes are boxes
// (`<box min max bone>`) or OBJ files (`<mesh file>`, "vb" lines naming skeleton bones by index),
// each vertex in the skinning layout: position and normal as signed 16-bit fixed point (13 and 15
// fraction bits), three weights and three bone slots as bytes (20 bytes). Every model lists the
// skater skeleton's bones; each mesh's remap table maps its slots to them. Its material has one
// image channel per shader parameter of the level's first variant, named after the parameter, so
// that binding finds it. Instances are listed by their kind ("createacharacter", "marquee",
// "livingworld") under the level's instance id.
//
// Files (relative to OUTDIR, which stands for the disc's "data" folder):
//   content[_fe]/recipe/<category>/<name>.xml
//   content[_fe]/<category>/model/<folder>/<component>/0x<arena>.rg2
//   content[_fe]/<category>/texture/0x<texture>.rg2
// <folder> is the schema name (for living-world schemas, the part before "_KOBANIX").
#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::character {

inline constexpr uint32_t kVertexStride = 20;
inline constexpr uint32_t kUVStride = 4;  // the texture coordinates of stream 1

struct BuiltFile {
    std::string path;  // relative to OUTDIR, with '/'
    std::vector<uint8_t> bytes;
};

struct CharacterFiles {
    std::string name;
    std::string recipe;           // the description text
    std::vector<uint8_t> packed;  // the recipe's packed form
    std::vector<BuiltFile> files;  // every file, the recipe's included
};

// The description's text, with its files read from `folder`; false with `error` set.
bool BuildCharacter(const std::string& description, const std::string& folder, CharacterFiles& out, std::string& error);

// A packed recipe in readable form, one line per entry; false for bytes that hold none.
bool DumpPacked(const std::vector<uint8_t>& bytes, std::string& out);

// `corvalo-tool character build DESC.xml OUTDIR`, `character pack DESC.xml OUT`, `character dump FILE`.
int RunCharacter(int argc, const char* const* argv);

}  // namespace corvalo::tools::character
