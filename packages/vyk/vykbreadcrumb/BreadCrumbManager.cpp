#include "vykbreadcrumb/BreadCrumbManager.h"

#include "activitymanager/ActivityManager.h"
#include "code/entity/Actor.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "interfaces/PhysicalWorldServices.h"
#include "locations/LocationManager.h"
#include "ztphysics_base/physics/Assembly.h"  // before the island, which names it
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "phystypes/PhysicsStates.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztphysics_base/collision/LineResult.h"

namespace Vyk::Skater {

namespace {

using Matrix = BreadCrumbManager::Matrix;
using Vector3 = BreadCrumbManager::Vector3;

float DistSq(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Ground a skater must not be put back on.
bool IsUnsafeSurface(uint32_t surfaceType) {
    return surfaceType == Physics::ePhysicsSurfaceType_Unrideable || surfaceType == Physics::ePhysicsSurfaceType_DoNotAlign ||
           surfaceType == Physics::ePhysicsSurfaceType_Stair;
}

}  // namespace

struct NearestLocatorInfo {
    uint32_t locatorit = 0;  // index into the valid safe respawn points
    float locatordistSq = 0.0f;
};

class BreadCrumbManager::Implementation {
public:
    // Eleven slots with one kept free, so a full ring holds ten and pushing drops the oldest. Nested,
    // so that it shares the class's linkage.
    class tBreadCrumbRing {
    public:
        static constexpr uint32_t kSlots = BreadCrumbManager::kMaxBreadCrumbs + 1;
        uint32_t Size() const { return (mTail + kSlots - mHead) % kSlots; }
        bool Empty() const { return mHead == mTail; }
        void Clear() { mHead = mTail = 0; }
        void Push(const tBreadCrumb& crumb) {
            mSlots[mTail] = crumb;
            mTail = (mTail + 1) % kSlots;
            if (mTail == mHead) mHead = (mHead + 1) % kSlots;
        }
        tBreadCrumb& At(uint32_t oldestFirst) { return mSlots[(mHead + oldestFirst) % kSlots]; }
        const tBreadCrumb& At(uint32_t oldestFirst) const { return mSlots[(mHead + oldestFirst) % kSlots]; }
        void Erase(uint32_t oldestFirst) {
            const uint32_t n = Size();
            for (uint32_t i = oldestFirst; i + 1 < n; ++i) At(i) = At(i + 1);
            mTail = (mTail + kSlots - 1) % kSlots;
        }

    private:
        tBreadCrumb mSlots[kSlots];
        uint32_t mHead = 0;
        uint32_t mTail = 0;
    };

    Implementation(Actor& actor, const Matrix& spawn, const INetworkGameQuery* network,
                   const INetworkGameCollisionQuery* networkCollision, const IPhysicalWorldServices* world,
                   const cLocationManager* locations, const ActivityManager* activities)
        : mActor(actor),
          mSpawnPosition(spawn),
          mINetworkGameQuery(network),
          mINetworkGameCollisionQuery(networkCollision),
          mIPhysicalWorldServices(world),
          mLocationManager(locations),
          mActivityManager(activities),
          mLastKnownActorPosition(spawn.wAxis),
          mAttribs(kTuningCollectionKey, 0) {
        mOverrideRespawnPosition.transform = spawn;
    }

    bool TestForPhysicsConstraints(const Physics::PhysOut& out) {
        if (out.mState->mPhysicsRequestedTeleport || out.mState->mPhysicsState != Physics::PHYSICS_STATE_PHYSICS_GROUND) {
            return false;
        }
        mLastKnownOrientation = mActor.CalcRespawnTransform();
        return out.mState->mStateUpdateCount > static_cast<int32_t>(mAttribs.MinStateUpdateCount()) &&
               !out.mGrinds->mHangPrimitiveExists &&
               !IsUnsafeSurface(static_cast<uint32_t>(out.mCollision->mPhysicsSurfaceType));
    }

    bool TestForCollisionConstraints(const Vector3& p) const {
        const Physics::IIsland* island = mActor.GetPhysicsIsland();
        if (!island) return false;
        const zt::collision::VolumeLineSegIntersectResult* hit = island->LineCollisionTest(p, p + Vector3{0, -10, 0}, 0.0f);
        if (!hit) return false;
        if (hit->normal.y < static_cast<float>(mAttribs.MinGroundNormalY())) return false;
        if (p.y - hit->position.y > static_cast<float>(mAttribs.MaxGroundDistance())) return false;
        const zt::collision::Volume* surface = hit->vRef.volume ? hit->vRef.volume : hit->v;
        if (surface && IsUnsafeSurface((static_cast<uint32_t>(surface->surfaceID) >> 7) & 0x1Fu)) return false;
        const float radius = mAttribs.ClearanceRadius();
        const Vector3 a = p + Vector3{0, radius, 0};
        if (mIPhysicalWorldServices) {
            zt::collision::VolumeLineSegIntersectResult result{};
            if (mIPhysicalWorldServices->LineCollisionTestComprehensive(a, a + Vector3{0, static_cast<float>(mAttribs.ClearanceHeight()), 0},
                                                                        &result, 1, radius)) {
                return false;
            }
        }
        if (mINetworkGameQuery && mINetworkGameQuery->IsNetworkGame() &&
            !(mINetworkGameCollisionQuery && mINetworkGameCollisionQuery->TestForNetworkGameCollisionConstraints(p))) {
            return false;
        }
        return true;
    }

    static bool TestForNavMeshConstraints(const Vector3&) { return true; }

    void Update() {
        const Physics::PhysOut* out = mActor.GetPhysicsOutput();
        if (!out) return;
        mLastKnownActorPosition = out->mSkeleton->mSkeletonHipsPos;
        if (!mBreadCrumbs.Empty()) {
            if (out->mState->mFramesSinceReset < static_cast<int32_t>(mAttribs.MinFramesSinceReset())) return;
            const float spacing = mAttribs.MinCrumbSpacing();
            const Vector3& newest = mBreadCrumbs.At(mBreadCrumbs.Size() - 1).transform.wAxis;
            if (DistSq(out->mSkateboardReckoning->mDeckPosition, newest) < spacing * spacing) return;
        }
        if (!TestForPhysicsConstraints(*out)) return;
        const Matrix candidate = mActor.CalcRespawnTransform();
        if (!TestForCollisionConstraints(candidate.wAxis) || !TestForNavMeshConstraints(candidate.wAxis)) return;
        DropBreadCrumb(candidate);
    }

    void DropBreadCrumb(const Matrix& transform) { mBreadCrumbs.Push({transform, mActor.GetFootForwardWithFakie()}); }

    bool IsInRace() const {
        if (!mActivityManager || !ActivityManager::GetMainChallenge()) return false;
        const int32_t kind = ActivityManager::GetMainChallengeKind();
        return kind == eChallengeInfo_Race || kind == eChallengeInfo_Trick_Race;
    }

    tBreadCrumb SpawnCrumb() const { return {mSpawnPosition, mActor.GetFootForwardWithFakie()}; }

    tBreadCrumb GetRespawnPositionFromBreadcrumb() {
        if (IsInRace()) {
            Matrix here = mLastKnownOrientation;
            here.wAxis = mLastKnownActorPosition;
            if (TestForCollisionConstraints(here.wAxis)) return {here, mActor.GetFootForwardWithFakie()};
        }
        if (mBreadCrumbs.Empty()) return SpawnCrumb();
        for (uint32_t i = mBreadCrumbs.Size(); i-- > 0;) {
            const tBreadCrumb crumb = mBreadCrumbs.At(i);
            if (!TestForCollisionConstraints(crumb.transform.wAxis)) continue;
            mBreadCrumbs.Erase(i);
            return crumb;
        }
        return SpawnCrumb();
    }

    void ValidateRespawnLocators() {
        mNumSafeRespawns = 0;
        for (const tLocationEntry* it = mLocationManager->GetSafeRespawnMappingBegin();
             it != mLocationManager->GetSafeRespawnMappingEnd() && mNumSafeRespawns < kMaxSafeRespawns; ++it) {
            const Vector3 position = cLocationManager::GetLocationTransform(*it).wAxis;
            if (TestForCollisionConstraints(position)) mSafeRespawnMap[mNumSafeRespawns++] = position;
        }
    }

    NearestLocatorInfo GetNearestLocator(const Vector3& position) const {
        NearestLocatorInfo best{0, DistSq(mSafeRespawnMap[0], position)};
        for (uint32_t i = 1; i < mNumSafeRespawns; ++i) {
            const float d = DistSq(mSafeRespawnMap[i], position);
            if (d < best.locatordistSq) best = {i, d};
        }
        return best;
    }

    tBreadCrumb GetRespawnPositionFromLocator() {
        if (!mLocationManager) return GetRespawnPositionFromBreadcrumb();
        ValidateRespawnLocators();
        if (mNumSafeRespawns == 0) return GetRespawnPositionFromBreadcrumb();
        tBreadCrumb result;
        result.footforward = mActor.GetFootForwardWithFakie();
        if (mBreadCrumbs.Empty()) {
            result.transform = mLastKnownOrientation;
            result.transform.wAxis = mSafeRespawnMap[GetNearestLocator(mLastKnownActorPosition).locatorit];
            return result;
        }
        uint32_t bestCrumb = 0;
        NearestLocatorInfo best = GetNearestLocator(mBreadCrumbs.At(0).transform.wAxis);
        for (uint32_t i = 1; i < mBreadCrumbs.Size(); ++i) {
            const NearestLocatorInfo near = GetNearestLocator(mBreadCrumbs.At(i).transform.wAxis);
            if (near.locatordistSq < best.locatordistSq) best = near, bestCrumb = i;
        }
        result.transform = mBreadCrumbs.At(bestCrumb).transform;
        result.transform.wAxis = mSafeRespawnMap[best.locatorit];
        return result;
    }

    tBreadCrumb GetSuggestedRespawnPosition() {
        if (!mActivityManager || IsInRace()) return GetRespawnPositionFromBreadcrumb();
        return GetRespawnPositionFromLocator();
    }

    Actor& mActor;
    Matrix mSpawnPosition;
    const INetworkGameQuery* mINetworkGameQuery;
    const INetworkGameCollisionQuery* mINetworkGameCollisionQuery;
    const IPhysicalWorldServices* mIPhysicalWorldServices;
    const cLocationManager* mLocationManager;
    const ActivityManager* mActivityManager;
    tBreadCrumbRing mBreadCrumbs;
    bool mOverrideRespawnSet = false;
    tBreadCrumb mOverrideRespawnPosition;
    Matrix mLastKnownOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Vector3 mLastKnownActorPosition;
    Attrib::Gen::skater_breadcrumbs mAttribs;
    // The translations of the safe points that passed at the last validation, in the location
    // manager's order.
    Vector3 mSafeRespawnMap[kMaxSafeRespawns];
    uint32_t mNumSafeRespawns = 0;
};

BreadCrumbManager::BreadCrumbManager(Actor& actor, const Matrix& spawnTransform, const void*, const void*,
                                     const INetworkGameQuery* networkGameQuery,
                                     const INetworkGameCollisionQuery* networkGameCollisionQuery,
                                     const IPhysicalWorldServices* physicalWorldServices,
                                     const cLocationManager* locationManager, const ActivityManager* activityManager)
    : pImpl(new (dizov::kMemCategory_Sim, "BreadCrumb::Implementation", 0)
                Implementation(actor, spawnTransform, networkGameQuery, networkGameCollisionQuery, physicalWorldServices,
                               locationManager, activityManager)) {
    pImpl->DropBreadCrumb(spawnTransform);
}

BreadCrumbManager::~BreadCrumbManager() { dizov::Delete(pImpl); }

void BreadCrumbManager::Update() { pImpl->Update(); }

tBreadCrumb BreadCrumbManager::GetSuggestedBreadCrumb() {
    if (pImpl->mOverrideRespawnSet) {
        pImpl->mOverrideRespawnSet = false;
        return pImpl->mOverrideRespawnPosition;
    }
    return GetSuggestedRespawnPosition();
}

tBreadCrumb BreadCrumbManager::GetSuggestedRespawnPosition() { return pImpl->GetSuggestedRespawnPosition(); }
void BreadCrumbManager::ClearBreadCrumbs() { pImpl->mBreadCrumbs.Clear(); }
void BreadCrumbManager::DropBreadCrumb(const Matrix& transform) { pImpl->DropBreadCrumb(transform); }
uint32_t BreadCrumbManager::GetNumBreadCrumbs() const { return pImpl->mBreadCrumbs.Size(); }
const tBreadCrumb& BreadCrumbManager::GetBreadCrumb(uint32_t oldestFirst) const { return pImpl->mBreadCrumbs.At(oldestFirst); }
uint32_t BreadCrumbManager::GetNumValidSafeRespawns() const { return pImpl->mNumSafeRespawns; }
const BreadCrumbManager::Matrix& BreadCrumbManager::GetLastKnownOrientation() const { return pImpl->mLastKnownOrientation; }

}  // namespace Vyk::Skater
