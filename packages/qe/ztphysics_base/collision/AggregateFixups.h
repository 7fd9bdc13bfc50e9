#pragma once
// Arena fix-ups of the collision aggregates that arenas may hold: procedural KD-tree triangles
// (type 0x80003), clustered meshes (0x80006) and mapped arrays (0x80002). These aggregates are
// not built yet, so their fix-ups refuse the object and an arena holding one does not load.

namespace zt::core::arena {
struct ArenaIterator;
}

namespace zt::collision {

inline constexpr unsigned kArenaTypeTriangleKDTreeProcedural = 0x80003;
inline constexpr unsigned kArenaTypeClusteredMesh = 0x80006;
inline constexpr unsigned kArenaTypeSimpleMappedArray = 0x80002;

struct TriangleKDTreeProcedural {
    static int Fixup(void* object, core::arena::ArenaIterator* it);
};
struct ClusteredMesh {
    static int Fixup(void* object, core::arena::ArenaIterator* it);
};
struct SimpleMappedArray {
    static int Fixup(void* object, core::arena::ArenaIterator* it);
};

}  // namespace zt::collision
