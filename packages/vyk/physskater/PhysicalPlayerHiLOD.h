#pragma once
// A skater's physics. The board and body simulation comes with the skater-physics work; until
// then it is a body standing where it was put: it owns a physics output record whose board
// transform, deck position, head and centre of mass follow the spawn transform and every reset
// the actor hands over, joins the physics world for its life and names its phases on the call
// trace. Tests write the rest of the record through GetPhysOut to stand for what the physics
// would have computed.

#include <cstdint>

#include "phystypes/IPhysical.h"
#include "ztmath/Matrix.h"

namespace Zadivo {
struct HierarchyData;
struct PhysicsParamData_;
}  // namespace Zadivo
namespace Vyk {
class IActorQuery;
class IPhysicalWorldServices;
class INetworkGameQuery;
class Entity;
}  // namespace Vyk

namespace Vyk::Physics {

class iGrabSplineQueryManager;

// What the physics is made from.
struct Init_IPhysical {
    struct {
        const Zadivo::HierarchyData* mHierarchy = nullptr;
        const Zadivo::PhysicsParamData_* mPhysicsParams = nullptr;  // "phys_Tpose"
        const void* mBindPose = nullptr;
    } mAnimPhysicsData;
    struct {
        iGrabSplineQueryManager* mGrabSplineQueryManager = nullptr;
    } mPhysicsData;
    struct {
        const INetworkGameQuery* mNetworkGameQuery = nullptr;
        IPhysicalWorldServices* mPhysicalWorldServices = nullptr;
        const void* mLivingWorldManager = nullptr;
        IActorQuery* mActorQuery = nullptr;
        bool mHuman = true;
    } mSimulationData;
};

class PhysicalPlayerHiLOD : public IPhysical {
public:
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    PhysicalPlayerHiLOD(Entity* owner, const Init_IPhysical& init, const Matrix& spawn, int32_t hatType);
    ~PhysicalPlayerHiLOD() override;  // leaves the physics world

    void SetPhysUpdateData(AnimOutPhysIn* data) override;
    void Update1_ProcessInput(PhysicalCollection& physicals) override;
    void Update2_SystemLogic() override;
    void Update3_State() override;
    void Update4_PostEngineAdjust() override;
    void Update5_ProcessOutput() override;
    void UpdateConditioners(const PhysOutConditionerExternalInput& input) override;
    GrindManager* GetGrindManager() override { return nullptr; }
    PhysOut* GetPhysOut() const override { return mPhysOut; }
    void DebugDraw() const override {}
    uint32_t GetFlags() const override;
    int32_t GetPlayerID() const override;
    Skateboard* GetSkateboard() override { return nullptr; }
    const Skateboard* GetSkateboard() const override { return nullptr; }
    Skeleton* GetSkeleton() override { return nullptr; }
    const Skeleton* GetSkeleton() const override { return nullptr; }
    Pose* GetPoseBuffer() override { return nullptr; }
    const Pose* GetPoseBuffer() const override { return nullptr; }
    Pose* GetLocalPoseBuffer() override { return nullptr; }
    const Pose* GetLocalPoseBuffer() const override { return nullptr; }
    void GetSyncLog(SyncLog&) const override {}
    bool GetIsWipingOut() const override { return false; }

    // What reached the physics: the record of the last hand-over, the resets taken and the last one.
    const AnimOutPhysIn* GetPhysUpdateData() const { return mData; }
    uint32_t GetUpdateDataCount() const { return mUpdateDataCount; }
    uint32_t GetResetCount() const { return mResetCount; }
    const Matrix& GetLastReset() const { return mLastReset; }
    int32_t GetHatType() const { return mHatType; }
    bool IsInWorld() const { return mInWorld; }

private:
    void PlaceAt(const Matrix& transform);

    Init_IPhysical mInit;
    PhysOut* mPhysOut;
    AnimOutPhysIn* mData = nullptr;
    Matrix mLastReset;
    uint32_t mUpdateDataCount = 0;
    uint32_t mResetCount = 0;
    int32_t mHatType;
    bool mInWorld = false;
};

}  // namespace Vyk::Physics
