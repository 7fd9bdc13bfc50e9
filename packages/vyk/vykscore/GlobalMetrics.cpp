#include "vykscore/GlobalMetrics.h"

#include <algorithm>
#include <cmath>

#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"

namespace Vyk::Score {

namespace {

using Vec3 = zt::math::fpu::Vector3Template<float>;

const Vec3& DeckPosition(const Physics::PhysOut* physOut) {
    static const Vec3 kOrigin{0.0f, 0.0f, 0.0f};
    return physOut && physOut->mSkateboardReckoning ? physOut->mSkateboardReckoning->mDeckPosition : kOrigin;
}

}  // namespace

GlobalMetrics::GlobalMetrics(Physics::PhysOut* physOut) : mPhysOut(physOut) { Reset(); }

void GlobalMetrics::Reset() { mTakeoffNormal.Set(0.0f, 1.0f, 0.0f); }

void GlobalMetrics::DigestExternalInput(const Physics::PhysOutConditionerExternalInput& input) {
    mTick = input.mTick;
    mVisualTick = input.mVisualTick;
    mLastFrameNumberWritten = input.mLastFrameNumberWritten;
    UpdateOverVehicleCount(input);
    UpdateOverPedestrianCount(input);
}

void GlobalMetrics::Update() {
    mTakeoffNormal.Set(0.0f, 1.0f, 0.0f);
    if (!mPhysOut || !mPhysOut->mState) return;
    const Physics::ePhysicsCategory category = mPhysOut->mState->mPhysicsStateCategory;
    if (category == Physics::PHYSICS_CATEGORY_GROUND && mPhysOut->mGround)
        mTakeoffNormal = mPhysOut->mGround->mGroundUpVector;
    else if (category == Physics::PHYSICS_CATEGORY_GRIND && mPhysOut->mGrinds)
        mTakeoffNormal = mPhysOut->mGrinds->mGrindNormal;
}

void GlobalMetrics::FillPhysOut() {
    if (!mPhysOut || !mPhysOut->mScoring2) return;
    mPhysOut->mScoring2->mIsOverVehicle = mOverVehicleCount > 0;
    mPhysOut->mScoring2->mIsOverPedestrian = mOverPedestrianCount > 0;
}

void GlobalMetrics::UpdateOverVehicleCount(const Physics::PhysOutConditionerExternalInput& input) {
    mOverVehicleCount = 0;
    const Vec3& deck = DeckPosition(mPhysOut);
    const uint32_t count = std::min(input.mNearbyVehicleCount, Physics::PhysOutConditionerExternalInput::kMaxNearby);
    for (uint32_t i = 0; i < count; ++i) {
        const Physics::NearbyVehicleData& vehicle = input.mNearbyVehicles[i];
        const auto& m = vehicle.mTransform;
        // The deck in the vehicle's frame, its origin raised along its up axis.
        const Vec3 origin = m.wAxis + m.yAxis * kVehicleOriginRaise;
        const Vec3 d = deck - origin;
        const float x = Dot(d, m.xAxis), y = Dot(d, m.yAxis), z = Dot(d, m.zAxis);
        if (y > 0.0f && std::fabs(z) < vehicle.mLength * 0.5f && std::fabs(x) < vehicle.mWidth * 0.5f)
            ++mOverVehicleCount;
    }
}

void GlobalMetrics::UpdateOverPedestrianCount(const Physics::PhysOutConditionerExternalInput& input) {
    mOverPedestrianCount = 0;
    const Vec3& deck = DeckPosition(mPhysOut);
    const uint32_t count =
        std::min(input.mNearbyPedestrianCount, Physics::PhysOutConditionerExternalInput::kMaxNearby);
    for (uint32_t i = 0; i < count; ++i) {
        const Physics::NearbyPedestrianData& pedestrian = input.mNearbyPedestrians[i];
        eOverUnder answer = IsSkaterOverOrUnderPoint(deck, pedestrian.mLegPos, kPedestrianRadius);
        if (answer == eOutOfReach) answer = IsSkaterOverOrUnderPoint(deck, pedestrian.mTorsoPos, kPedestrianRadius);
        if (answer == eOver) ++mOverPedestrianCount;
    }
}

GlobalMetrics::eOverUnder GlobalMetrics::IsSkaterOverOrUnderPoint(const Vec3& skater, const Vec3& point, float radius) {
    const float dx = skater.x - point.x, dz = skater.z - point.z;
    // Written so that a NaN distance is out of reach.
    if (!(std::sqrt(dx * dx + dz * dz) < radius)) return eOutOfReach;
    return point.y < skater.y ? eOver : eUnder;
}

}  // namespace Vyk::Score
