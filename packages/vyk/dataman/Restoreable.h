#pragma once
// The two sides of a provider slot: the simulation object that writes a record each step, and the
// presentation object that receives the records of two recorded frames and a fraction between them.

#include <array>
#include <cstdint>

namespace DataSystem {

class IProvideable {
public:
    virtual ~IProvideable() = default;
    virtual void SubmitNow() = 0;  // Begin, SubmitData..., End on the provider it holds
};

class IRestoreable {
public:
    struct FrameRestoreData {
        const uint8_t* pdata = nullptr;
        uint32_t datasize = 0;
    };
    struct StaticFrameRestoreData : FrameRestoreData {
        uint32_t IsDataDifferent : 1 = 0;
    };
    struct RestoreData {
        // Entry 0: the record of the frame nearest the requested number; entry 1: the frame before it.
        std::array<FrameRestoreData, 2> mRestoreDataContainer{};
        uint32_t mNumRestoreData = 0;
        StaticFrameRestoreData mRestoreStaticData;  // always empty
        float mRestoreDataRate = 0.0f;               // playback rate against normal speed
        uint32_t mIsRewinding : 1 = 0;
    };

    virtual ~IRestoreable() = default;
    // `fraction` runs from 0.0 (entry 1, the older frame) to 1.0 (entry 0).
    virtual void Restore(const RestoreData& data, float fraction) = 0;
};

}  // namespace DataSystem
