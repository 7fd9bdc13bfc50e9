#pragma once
// A skater's physics object as the sim world steps it: five phases around one physics step,
// then its output conditioners. The sim world holds at most four, one per player.

#include <array>
#include <cstdint>

namespace Vyk::Physics {

struct PhysOutConditionerExternalInput;
class PhysicalCollection;

class IPhysical {
public:
    virtual ~IPhysical() = default;
    virtual void Update1_ProcessInput(PhysicalCollection& physicals) = 0;
    virtual void Update2_SystemLogic() = 0;
    virtual void Update3_State() = 0;
    virtual void Update4_PostEngineAdjust() = 0;
    virtual void Update5_ProcessOutput() = 0;
    virtual void UpdateConditioners(const PhysOutConditionerExternalInput& input) = 0;
    virtual bool GetIsWipingOut() const = 0;
    virtual int32_t GetPlayerID() const = 0;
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
