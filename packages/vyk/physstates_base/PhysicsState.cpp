#include "physstates_base/PhysicsState.h"

#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"

namespace Vyk::Physics {

PhysicsState::Mat PhysicsState::PredictFutureOfDeck() const {
    Mat m = mSkateboard->GetTransform();
    m.wAxis = m.wAxis + mSkateboard->GetDeckVelocity() * mProcessedPhysIn->mTimeDelta;
    return m;
}

}  // namespace Vyk::Physics
