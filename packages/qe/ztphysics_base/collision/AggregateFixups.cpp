#include "ztphysics_base/collision/AggregateFixups.h"

namespace zt::collision {

int TriangleKDTreeProcedural::Fixup(void*, core::arena::ArenaIterator*) { return 0; }
int ClusteredMesh::Fixup(void*, core::arena::ArenaIterator*) { return 0; }
int SimpleMappedArray::Fixup(void*, core::arena::ArenaIterator*) { return 0; }

}  // namespace zt::collision
