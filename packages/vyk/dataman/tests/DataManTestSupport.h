#pragma once
// Test providers of chosen record sizes and restoreables that keep what they were handed.

#include <cstdint>
#include <cstring>
#include <vector>

#include "dataman/DataMan.h"
#include "dataman/DataSys.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace DataSystem::test {

// The store's memory comes from its category, as the game module sets it up.
inline void UseDataManCategory() {
    DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
}

// Record bytes that tell frame, provider and position apart.
inline uint8_t PatternByte(uint32_t step, uint32_t id, uint32_t i) { return uint8_t(step * 7 + id * 31 + i * 13 + (i >> 8)); }

class SizedProvideable : public IProvideable {
public:
    SizedProvideable(DataMan& store, uint32_t id, uint32_t size, uint32_t capacity = 0)
        : mId(id), mSize(size), mProvider(store.RequestProvider(id, this, capacity ? capacity : size)) {}
    ~SizedProvideable() override = default;

    void SubmitNow() override {
        ++mCalls;
        if (!mProvider || mSize == 0) return;
        std::vector<uint8_t> record(mSize);
        for (uint32_t i = 0; i < mSize; ++i) record[i] = mZeros ? 0 : PatternByte(mStep, mId, i);
        mProvider->BeginSubmissions();
        mLastSubmitted = mProvider->SubmitData(record.data(), int32_t(record.size()), 0);
        mProvider->EndSubmissions();
        ++mStep;
    }

    uint32_t mId;
    uint32_t mSize;
    DataProvider* mProvider;
    uint32_t mStep = 0;  // steps with a record so far
    uint32_t mCalls = 0;
    int32_t mLastSubmitted = 0;
    bool mZeros = false;
};

class RecordingRestoreable : public IRestoreable {
public:
    struct Call {
        std::vector<uint8_t> entries[2];
        float fraction = 0.0f;
        float rate = 0.0f;
        bool rewinding = false;
    };
    void Restore(const RestoreData& data, float fraction) override {
        Call c;
        for (uint32_t k = 0; k < data.mNumRestoreData && k < 2; ++k)
            c.entries[k].assign(data.mRestoreDataContainer[k].pdata,
                                data.mRestoreDataContainer[k].pdata + data.mRestoreDataContainer[k].datasize);
        c.fraction = fraction;
        c.rate = data.mRestoreDataRate;
        c.rewinding = data.mIsRewinding;
        mCalls.push_back(std::move(c));
        if (mOrder) mOrder->push_back(mTag);
    }
    std::vector<Call> mCalls;
    std::vector<uint32_t>* mOrder = nullptr;
    uint32_t mTag = 0;
};

inline std::vector<uint8_t> ExpectedRecord(uint32_t step, uint32_t id, uint32_t size) {
    std::vector<uint8_t> out(size);
    for (uint32_t i = 0; i < size; ++i) out[i] = PatternByte(step, id, i);
    return out;
}

// The game's settings, with room for changes.
inline DataManInitialization GameSettings() { return DataManInitialization{}; }

}  // namespace DataSystem::test
