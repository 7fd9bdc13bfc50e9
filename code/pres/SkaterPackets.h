#pragma once
// What the game's skater and the front end's preview share in their skater packets: the
// material's textures of a mesh, the skinned geometry and the lighting collection's values.

#include "vykrender/render/deferred/Packets.h"

namespace didarez {
struct tRMaterial;
struct tRMeshData;
}  // namespace didarez
namespace renderengine {
class Texture;
class VertexBuffer;
}  // namespace renderengine
namespace Attrib::Gen {
class rendering_lighting;
}

namespace Vyk {

// The texture of the material's first channel whose input begins with `prefix` ("diff",
// "spec"), or null; whether the material has such a channel at all.
renderengine::Texture* SkaterMaterialChannel(const didarez::tRMaterial& material, const char* prefix);
bool SkaterMaterialHasChannel(const didarez::tRMaterial& material, const char* prefix);
// The skinned copy `vb` of the mesh, indexed, through the skin vertex layout.
void FillSkinnedCommon(Render::Deferred::CommonPacketComponent& packet, renderengine::VertexBuffer* vb,
                       const didarez::tRMeshData& mesh);
// Sun, specular, floor, sky and rim from the collection (each colour times its amount, the rim's
// direction normalised).
void FillSkaterLighting(Render::Deferred::SkaterPacket& packet, const Attrib::Gen::rendering_lighting& light);

}  // namespace Vyk
