#pragma once
// The managed octree of up to 256 activity boxes that the activity manager and the sign-up
// sub-system test the local skater against.

#include "managedocttree/ManagedOctTree.h"

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk::Challenge {

inline constexpr uint32_t kMaxActivityBoxes = 256;

class cActivityOctTree : public cManagedOctTree<ChallengeRuntime::cActivity*, kMaxActivityBoxes> {
public:
    cActivityOctTree() : cManagedOctTree(nullptr) {}
    // Nothing is drawn yet: there is no debug overlay that draws boxes.
    bool CustomDebugDraw(Debug::DebugOverlay*, const Box&, ChallengeRuntime::cActivity* const&, uint32_t) const override {
        return true;
    }
};

}  // namespace Vyk::Challenge
