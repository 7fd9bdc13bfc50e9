#include "physutility/Predictor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physlowlevel/IIsland.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "ztcore/Resource.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/collision/VolumeQuery.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;

constexpr float kStep = kTrajectoryFrameTime;
constexpr float kGravityEpsilon = 0.0001f;
constexpr float kStraightEpsilon = 0.0001f;
// Accumulated sums of 1/60 land a hair above whole frames; that must not round a frame up.
constexpr float kFrameSlack = 0.001f;

zt::IResourceAllocator* PhysicsResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

bool IsNumber(const TrajVec3& v) { return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z); }

int FrameOf(float t) { return int(std::ceil(t / kStep - kFrameSlack)); }

void ClearResults(PredictionResults& r) {
    r.mCollisionInfo.mCollisionT = -1.0f;
    r.mCollisionInfo.mCollisionPos = TrajVec3(0.0f, 0.0f, 0.0f);
    r.mCollisionInfo.mCollisionNormal = TrajVec3(0.0f, 0.0f, 0.0f);
    r.mCollisionInfo.mCollisionFrame = -1;
    r.mCollisionInfo.mSurfaceID = 0;
}

}  // namespace

struct tInternalQuery {
    tTrajectory mTrajectory;
    zt::collision::AABBox mAABBox;
    float mRadius = 0.0f;
    PredictionFuture* mOutput = nullptr;
};

struct Predictor::Implementation {
    Implementation(IIsland* island, const TrajVec3& gravity) : mIsland(island), mGravity(gravity) {
        const uint32_t n = std::max<uint32_t>(1u, island ? island->GetMaxAssemblies_Ground() : 1u);
        const zt::ResourceDescriptor d = zt::collision::VolumeLineQuery::GetResourceDescriptor(n, n);
        if (zt::IResourceAllocator* a = PhysicsResources()) {
            mVolLineQueryResource = a->DoAllocate(d, "Predictor LineQuery");
            if (mVolLineQueryResource.m_baseResources[0])
                mVolLineQuery = zt::collision::VolumeLineQuery::Initialize(mVolLineQueryResource, n, n);
        }
        mBBoxResults.reserve(n);
    }
    ~Implementation() {
        mVolLineQuery = nullptr;
        if (mVolLineQueryResource.m_baseResources[0]) PhysicsResources()->DoFree(mVolLineQueryResource);
    }

    bool Post(PredictionFuture& holder, const tTrajectory& trajectory, float radius, bool draw, float maxError);
    void DoPrediction();
    void CollideWithStaticGeometry(tInternalQuery& q);
    tTimeOfCollision TimeOfCollision(const tTrajectory& tr, const TrajVec3& hit, float t0) const;

    IIsland* mIsland;
    TrajVec3 mGravity;
    zt::collision::VolumeLineQuery* mVolLineQuery = nullptr;
    zt::Resource mVolLineQueryResource;
    std::vector<const zt::collision::Volume*> mBBoxResults;
    std::array<tInternalQuery, kMaxQueries> mPredictionQueries;
    int mNumQueries = 0;
    uint32_t mOverflows = 0;
};

bool Predictor::Implementation::Post(PredictionFuture& holder, const tTrajectory& trajectory, float radius, bool draw,
                                     float maxError) {
    PredictionResults& r = holder.mFutureResult;
    r.mTrajectory = trajectory;
    r.mDrawTrue = draw;
    r.mRadius = radius;
    r.mMaxErrorStart = maxError;
    r.mMaxErrorEnd = maxError;
    if (mNumQueries >= kMaxQueries) {
        // No room left this step: answer now rather than write past the list.
        if (mOverflows++ == 0) OSReport("Predictor: more than %d queries in one step\n", kMaxQueries);
        ClearResults(r);
        holder.mIsReady = true;
        return false;
    }
    holder.mIsReady = false;
    tInternalQuery& q = mPredictionQueries[mNumQueries++];
    q.mTrajectory = trajectory;
    q.mRadius = radius;
    q.mOutput = &holder;
    return true;
}

void Predictor::Implementation::DoPrediction() {
    if (mNumQueries == 0) return;
    for (int i = 0; i < mNumQueries; ++i) {
        tInternalQuery& q = mPredictionQueries[i];
        const tTrajectory& tr = q.mTrajectory;
        const float T = tr.m_T > 0.0f ? tr.m_T : 0.0f;
        float apexT = 0.0f;
        tr._GetHeighestPosition(apexT);
        apexT = std::clamp(apexT, 0.0f, T);
        const TrajVec3 a = tr.GetPositionAtT(0.0f), b = tr.GetPositionAtT(apexT), c = tr.GetPositionAtT(T);
        // The fake body reaches its radius past the path's own points.
        const float reach = q.mRadius > 0.0f ? q.mRadius : 0.0f;
        const TrajVec3 r(reach, reach, reach);
        q.mAABBox = zt::collision::AABBox(fpu::Min(fpu::Min(a, b), c) - r, fpu::Max(fpu::Max(a, b), c) + r);
    }
    for (int i = 0; i < mNumQueries; ++i) {
        tInternalQuery& q = mPredictionQueries[i];
        if (!q.mOutput || q.mOutput->mIsReady) continue;
        CollideWithStaticGeometry(q);
        q.mOutput->mIsReady = true;
    }
    mNumQueries = 0;
}

void Predictor::Implementation::CollideWithStaticGeometry(tInternalQuery& q) {
    PredictionResults& r = q.mOutput->mFutureResult;
    ClearResults(r);
    if (!mIsland || !mVolLineQuery) return;
    mBBoxResults.clear();
    mIsland->BBoxWorldTestOctree(mBBoxResults, q.mAABBox);
    if (mBBoxResults.empty()) return;

    const tTrajectory& tr = q.mTrajectory;
    const float T = tr.m_T;
    const float rho = q.mRadius;
    float dtStart = T, dtEnd = T;
    if (tr.m_g.y < 0.0f) {
        // No error allowed means the finest step; a vanishing bound must not stall the sweep.
        auto step = [&tr](float error) {
            const float dt = error > 0.0f ? tr.Get_dTWithErrorR(error) : kStep;
            return dt >= kStep ? dt : kStep;
        };
        dtStart = step(r.mMaxErrorStart * rho);
        dtEnd = step(r.mMaxErrorEnd * rho);
    }
    dtStart = std::max(dtStart, kStep);
    dtEnd = std::max(dtEnd, kStep);
    const float minSegment = r.mMaxErrorStart * rho;

    float t = 0.0f;
    TrajVec3 p0 = tr.GetPositionAtT(0.0f);
    TrajVec3 p1 = tr.GetPositionAtT(dtStart);
    float p1Time = dtStart, segmentStart = 0.0f;
    while (t < T) {
        if (fpu::Magnitude(p1 - p0) > minSegment) {
            mVolLineQuery->InitQuery(mBBoxResults.data(), nullptr, uint32_t(mBBoxResults.size()), p0, p1, rho);
            const zt::collision::VolumeLineSegIntersectResult* hit = mVolLineQuery->GetNearestIntersection();
            if (hit && IsNumber(hit->position)) {
                const tTimeOfCollision when = TimeOfCollision(tr, hit->position, segmentStart);
                r.mCollisionInfo.mCollisionT = when.Collision_Time;
                r.mCollisionInfo.mCollisionFrame = when.Collision_Frame;
                r.mCollisionInfo.mCollisionPos = hit->position;
                r.mCollisionInfo.mCollisionNormal = hit->normal;
                r.mCollisionInfo.mSurfaceID = hit->v ? uint32_t(hit->v->surfaceID) : 0u;
                return;
            }
            p0 = p1;
            segmentStart = p1Time;
        }
        const float u = t / T;
        const float dt = (1.0f - u) * dtStart + u * dtEnd;
        t += dt;
        p1Time = t + dt;
        p1 = tr.GetPositionAtT(p1Time);
    }
}

tTimeOfCollision Predictor::Implementation::TimeOfCollision(const tTrajectory& tr, const TrajVec3& h, float t0) const {
    tTimeOfCollision out;
    const float T = tr.m_T;
    if (std::fabs(tr.m_g.y * 0.5f) > kGravityEpsilon) {
        float t = t0;
        float best = fpu::MagnitudeSquared(h - tr.GetPositionAtT(t));
        bool grew = false;
        while (t + kStep <= T) {
            const float d = fpu::MagnitudeSquared(h - tr.GetPositionAtT(t + kStep));
            if (d > best) {
                grew = true;
                break;
            }
            best = d;
            t += kStep;
        }
        // Still closing in at the end of the span: the end is the answer.
        if (!grew) t = T;
        out.Collision_Time = t;
        out.Collision_Frame = FrameOf(t);
        return out;
    }
    const float distance = fpu::Magnitude(h - tr.m_p0);
    const float speed = fpu::Magnitude(tr.m_v0);
    if (distance < kStraightEpsilon || speed < kStraightEpsilon) {
        out.Collision_Time = 0.0f;
        out.Collision_Frame = 0;
        return out;
    }
    // Seconds along the straight path, and its frame rounded up as for curved paths.
    out.Collision_Time = distance / speed;
    out.Collision_Frame = FrameOf(out.Collision_Time);
    return out;
}

Predictor::Predictor(IIsland* island, const TrajVec3& gravity)
    : pimpl(new (dizov::kMemCategory_Physics, "Predictor", 0) Implementation(island, gravity)) {
    if (!pimpl) OSPanic(__FILE__, __LINE__, "Predictor: no memory");
}

Predictor::~Predictor() { dizov::Delete(pimpl); }

void Predictor::SetupFakeBodyPrediction(PredictionFuture& holder, const TrajVec3& position, const TrajVec3& velocity,
                                        float radius, float duration, bool draw, float maxError, float) {
    tTrajectory tr;
    tr.InitializeTrajectory(position, velocity, pimpl->mGravity, duration, 0);
    pimpl->Post(holder, tr, radius, draw, maxError);
}

void Predictor::SetupFakeBodyPrediction(PredictionFuture& holder, const tTrajectory& trajectory, float radius,
                                        float duration, bool draw, float maxError, float) {
    tTrajectory tr;
    tr.InitializeTrajectory(trajectory.m_p0, trajectory.m_v0, trajectory.m_g, duration, 0);
    pimpl->Post(holder, tr, radius, draw, maxError);
}

void Predictor::SetupLookAroundPrediction(PredictionFuture& holder, const TrajVec3& position,
                                          const TrajVec3& velocity, float radius, float duration, bool draw,
                                          float maxError, float) {
    tTrajectory tr;
    tr.InitializeTrajectory(position, velocity, TrajVec3(0.0f, 0.0f, 0.0f), duration, 0);
    pimpl->Post(holder, tr, radius, draw, maxError);
}

void Predictor::Cancel(const PredictionFuture& holder) {
    int kept = 0;
    for (int i = 0; i < pimpl->mNumQueries; ++i)
        if (pimpl->mPredictionQueries[i].mOutput != &holder) pimpl->mPredictionQueries[kept++] = pimpl->mPredictionQueries[i];
    pimpl->mNumQueries = kept;
}

void Predictor::Update() {
    CallTrace("Predictor::Update");
    pimpl->DoPrediction();
}

IIsland* Predictor::GetIsland() const { return pimpl->mIsland; }
const TrajVec3& Predictor::GetGravity() const { return pimpl->mGravity; }
int Predictor::GetPendingCount() const { return pimpl->mNumQueries; }
uint32_t Predictor::GetOverflowCount() const { return pimpl->mOverflows; }

}  // namespace Vyk::Physics
