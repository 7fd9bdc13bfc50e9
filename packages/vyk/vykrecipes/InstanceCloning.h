#pragma once
// Private copies of a loaded model instance, for characters that change an instance's textures
// without touching its other users. A material clone copies only what texture binding writes
// (the instance, its render model and mesh table, each mesh's material and channels); a deep
// clone also copies every mesh with its GPU buffers and their contents, the bone tables and the
// collision model, sharing only the blend shapes. A vertex buffer shared by several meshes is
// cloned once. All memory comes from kMemCategory_CharCAC. Each clone has its destroy of the same
// depth. A clone that cannot be completed (memory, a buffer that does not lock) is given back
// whole: the result is null.
#include "ztcore/Resource.h"

namespace didarez {
struct tInstance;
}
namespace zt::collision {
struct Volume;
}
namespace zt::core::arena {
struct Arena;
}

namespace Character {

// One per mesh of a deep clone.
struct tInstanceCloneResources {
    zt::Resource vertexDescriptorRes, indexBufferRes, vertexBufferRes, meshHelperRes, remapTableRes;
};

didarez::tInstance* CloneTInstanceMaterial(const didarez::tInstance& source);
void DestroyCloneTInstanceMaterial(didarez::tInstance* clone);
// `arena`: the arena holding the instance, which tells which collision slots name volumes;
// without it the clone's collision meshes name nothing.
didarez::tInstance* CloneTInstanceEverythingButBlendTargets(const didarez::tInstance& source, tInstanceCloneResources** resources,
                                                            zt::core::arena::Arena* arena = nullptr);
void DestroyCloneTInstanceEverythingButBlendTargets(didarez::tInstance* clone, tInstanceCloneResources* resources);

char* CloneString(const char* text);  // null for null
// A copy of the 80-byte volume; null for null and for aggregates (type 6), which are not copied.
zt::collision::Volume* CloneZTCollisionVolume(const zt::collision::Volume* volume);

}  // namespace Character
