#include "physout/PhysicsOutput.h"

#include "scaffold/CallTrace.h"

namespace Vyk::Physics {

void PhysicsOutput::Init(::Events::Queues::ThreadSafeSinglePortBroadcaster*, SkaterManager*) {
    CallTrace("PhysicsOutput::Init");
}

void PhysicsOutput::UpdateAll(uint32_t) {
    CallTrace("PhysicsOutput::UpdateAll");
    ++mUpdates;
}

Predictor::Predictor(IIsland* island, const zt::math::fpu::Vector3Template<float>& gravity)
    : mIsland(island), mGravity(gravity) {}

void Predictor::Update() { CallTrace("Predictor::Update"); }

}  // namespace Vyk::Physics
