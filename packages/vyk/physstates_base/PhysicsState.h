#pragma once
// The base of the sixteen physics states. Each state moves the board and the skeleton its own
// way; exactly one is current, and the controller switches between them with SetPhysicsState
// (PhysicsStateSwitch.h). None of the pointers is owned.

#include "phystypes/PhysicsStates.h"
#include "ztmath/Matrix.h"

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;
class Reckoning;
class Skateboard;
class Skeleton;
class TrajectorySelector;
class Wipeout;

class PhysicsState {
public:
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    PhysicsState(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard, Skeleton* skeleton,
                 Wipeout* wipeout, TrajectorySelector* trajectorySelector)
        : mSkateboard(skateboard), mSkeleton(skeleton), mWipeout(wipeout), mProcessedPhysIn(processedPhysIn),
          mReckoning(reckoning), mTrajectorySelector(trajectorySelector) {}
    PhysicsState(const PhysicsState&) = delete;
    PhysicsState& operator=(const PhysicsState&) = delete;

    virtual ~PhysicsState() = default;
    virtual void Update() = 0;  // phase 3, before the world steps
    virtual void Enter() = 0;
    virtual void Exit() = 0;
    // Where the deck will be after this step if it keeps its velocity.
    virtual Mat PredictFutureOfDeck() const;
    virtual ePhysicsState GetType() const = 0;
    virtual const char* GetTypeString() const = 0;
    virtual void FillPhysOut(PhysOut*) const {}
    virtual void UpdatePostPhysics() {}  // phase 4, after the world stepped
    virtual void GetSyncLog(SyncLog& log) const = 0;
    virtual void DebugDraw() const {}

    // Any value, not only the named states: in-between values take the category below them.
    static ePhysicsCategory GetPhysicsCategory(ePhysicsState state) { return PhysicsCategoryOf(state); }

protected:
    Skateboard* mSkateboard;
    Skeleton* mSkeleton;
    Wipeout* mWipeout;
    ProcessedPhysIn* mProcessedPhysIn;
    Reckoning* mReckoning;
    TrajectorySelector* mTrajectorySelector;
};

}  // namespace Vyk::Physics
