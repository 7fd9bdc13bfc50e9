#pragma once
// Static collision made from an instance's collision model: one assembly of one part per mesh
// volume (material all zero, no joints), from the physics category's resource allocator. The
// level's environment collision and the movable objects both build their assemblies this way.

#include <cstdint>

namespace didarez {
struct tInstance;
}
namespace zt::core::arena {
struct Arena;
}
namespace zt::collision {
struct Volume;
}
namespace zt::physics {
struct Assembly;
}

namespace Vyk {

uint32_t CollisionMeshCount(const didarez::tInstance* instance);  // 0 without a collision model
// The volume of mesh `i`, or null when the mesh is a triangle mesh or names nothing; `arena`
// holds the instance (the dictionary says which kind a mesh slot names).
zt::collision::Volume* CollisionMeshVolume(zt::core::arena::Arena* arena, const didarez::tInstance* instance, uint32_t i);
zt::physics::Assembly* NewStaticAssembly(zt::collision::Volume* volume);  // null when out of memory
void DeleteStaticAssembly(zt::physics::Assembly* assembly);                // not in any pool any more

}  // namespace Vyk
