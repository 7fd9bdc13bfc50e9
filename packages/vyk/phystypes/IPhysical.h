#pragma once
// A skater's physics object as the sim world steps it: five phases around one physics step,
// then its output conditioners. The sim world holds at most four, one per player.

#include <array>
#include <cstdint>

#include "scaffold/UCOM.h"

namespace zt::math::fpu {
template <typename T> struct Matrix44AffineTemplate;
}

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct PhysOutConditionerExternalInput;
struct AnimOutPhysIn;
class PhysicalCollection;
class GrindManager;
class PhysOut;
class Skateboard;
class Skeleton;

// A component interface of the actor ("IPhysical"). The slot order is part of the interface.
class IPhysical : public UCOM::IUnknown {
public:
    using Pose = zt::math::fpu::Matrix44AffineTemplate<float>;

    explicit IPhysical(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IPhysical"; }

    ~IPhysical() override = default;
    virtual void SetPhysUpdateData(AnimOutPhysIn* data) = 0;  // once, after the actor made both
    virtual void Update1_ProcessInput(PhysicalCollection& physicals) = 0;
    virtual void Update2_SystemLogic() = 0;
    virtual void Update3_State() = 0;
    virtual void Update4_PostEngineAdjust() = 0;
    virtual void Update5_ProcessOutput() = 0;
    virtual void UpdateConditioners(const PhysOutConditionerExternalInput& input) = 0;
    virtual GrindManager* GetGrindManager() = 0;
    virtual PhysOut* GetPhysOut() const = 0;
    virtual void DebugDraw() const = 0;
    virtual uint32_t GetFlags() const = 0;  // the owner's simulation flags
    virtual int32_t GetPlayerID() const = 0;
    virtual Skateboard* GetSkateboard() = 0;
    virtual const Skateboard* GetSkateboard() const = 0;
    virtual Skeleton* GetSkeleton() = 0;
    virtual const Skeleton* GetSkeleton() const = 0;
    virtual Pose* GetPoseBuffer() = 0;  // world space, one matrix per bone
    virtual const Pose* GetPoseBuffer() const = 0;
    virtual Pose* GetLocalPoseBuffer() = 0;
    virtual const Pose* GetLocalPoseBuffer() const = 0;
    virtual void GetSyncLog(SyncLog& log) const = 0;
    virtual bool GetIsWipingOut() const = 0;
};

// Fixed capacity, insertion order; a fifth is refused.
class PhysicalCollection {
public:
    static constexpr uint32_t kMaxPhysicals = 4;

    bool Add(IPhysical* physical) {
        if (!physical || mCount == kMaxPhysicals) return false;
        mPhysicals[mCount++] = physical;
        return true;
    }
    // Every occurrence goes; the rest keep their order.
    void Remove(IPhysical* physical) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < mCount; ++i)
            if (mPhysicals[i] != physical) mPhysicals[kept++] = mPhysicals[i];
        for (uint32_t i = kept; i < mCount; ++i) mPhysicals[i] = nullptr;
        mCount = kept;
    }
    uint32_t Count() const { return mCount; }
    IPhysical* operator[](uint32_t i) const { return mPhysicals[i]; }
    IPhysical* const* begin() const { return mPhysicals.data(); }
    IPhysical* const* end() const { return mPhysicals.data() + mCount; }

private:
    std::array<IPhysical*, kMaxPhysicals> mPhysicals{};
    uint32_t mCount = 0;
};

}  // namespace Vyk::Physics
