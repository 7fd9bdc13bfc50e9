#include "vykgamecamera/CameraCollisionQueryServer.h"

#include <algorithm>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physlowlevel/IIsland.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/VolumeQuery.h"

namespace Vyk::Camera {

namespace fpu = zt::math::fpu;

namespace {

zt::IResourceAllocator* CameraResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Camera);
}

}  // namespace

float FatLineVsWorldResult::GetCollisionParameterValue() const { return mVolumeLineResult ? mVolumeLineResult->lineParam : 0.0f; }
Duvi::Vector3 FatLineVsWorldResult::GetCollisionPosition() const {
    return mVolumeLineResult ? mVolumeLineResult->position : Duvi::Vector3(0.0f, 0.0f, 0.0f);
}
Duvi::Vector3 FatLineVsWorldResult::GetCollisionNormal() const {
    return mVolumeLineResult ? mVolumeLineResult->normal : Duvi::Vector3(0.0f, 0.0f, 0.0f);
}

CameraCollisionQueryServer::CameraCollisionQueryServer(Physics::IIsland* island) : mIsland(island) {
    const uint32_t n = std::max<uint32_t>(1u, island ? island->GetMaxAssemblies_Ground() : 1u);
    const zt::ResourceDescriptor d = zt::collision::VolumeLineQuery::GetResourceDescriptor(n, n);
    if (zt::IResourceAllocator* a = CameraResources()) {
        mLineQueryResource = a->DoAllocate(d, "CameraCollisionQueryServer LineQuery");
        if (mLineQueryResource.m_baseResources[0])
            mLineQuery = zt::collision::VolumeLineQuery::Initialize(mLineQueryResource, n, n);
    }
}

CameraCollisionQueryServer::~CameraCollisionQueryServer() {
    mLineQuery = nullptr;
    if (mLineQueryResource.m_baseResources[0]) CameraResources()->DoFree(mLineQueryResource);
}

const Duvi::IFatLineVsWorldResult* CameraCollisionQueryServer::TestFatLineVsWorld(const Duvi::Vector3& from,
                                                                                 const Duvi::Vector3& to, float radius, bool) {
    mFatLineVsWorldResult.mVolumeLineResult =
        fpu::IsAnyNaN(from) || fpu::IsAnyNaN(to) || !mIsland ? nullptr : mIsland->LineCollisionTest(from, to, radius);
    return &mFatLineVsWorldResult;
}

bool CameraCollisionQueryServer::TestFatLineVsWorldFast(const Duvi::Vector3& from, const Duvi::Vector3& to, float radius,
                                                        bool) {
    if (fpu::IsAnyNaN(from) || fpu::IsAnyNaN(to) || !mIsland) return false;
    return mIsland->LineCollisionTestFast(from, to, radius) != nullptr;
}

bool CameraCollisionQueryServer::TestSphereVsSubject(const Duvi::Vector3& centre, float radius) {
    return mIsland && !fpu::IsAnyNaN(centre) && mIsland->SphereActorCollisionTest(centre, radius);
}

}  // namespace Vyk::Camera
