#pragma once
// Provider slots and their manager: each kind of simulation data has an id; once a step its
// provideable writes a record into the slot, and the manager packs all records into one frame.
// On restore each record goes back to the restoreable registered for its id.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "TwMalloc/StackAllocator.h"
#include "dataman/DataBuffer.h"
#include "dataman/DataSys.h"
#include "dataman/Restoreable.h"
#include "ztcore/BitFields.h"

namespace Qe::Jobs {
class Job;
class JobScheduler;
}  // namespace Qe::Jobs
namespace zt::core::codec {
class CoilpackDeflate;
class CoilpackBuf;
}  // namespace zt::core::codec

namespace DataSystem {

class IMetrics {
public:
    virtual ~IMetrics() = default;
};

enum eDataProviderSubmissionState : int32_t {
    kDataProviderSubmissionState_NotAllowedToSubmit = 0,
    kDataProviderSubmissionState_AllowedToSubmit = 1,
};

// The compressor's memory: one block of 76,800 bytes cut as a stack. A request beyond what is
// left of the block gets null; no second block is ever taken.
class DataSystemFixedAllocatorForCompressionCodec : public Qe::Allocator::ICoreAllocator {
public:
    static constexpr uint32_t kBlockSize = 0x12C00;

    DataSystemFixedAllocatorForCompressionCodec();
    ~DataSystemFixedAllocatorForCompressionCodec() override;
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int alignOffset) override;
    void Free(void* block, size_t size) override;
    bool IsValid() const { return mBlock != nullptr; }

private:
    void* mBlock = nullptr;
    Qe::Allocator::StackAllocator mStack;
};

class DataProvider {
public:
    DataProvider(uint32_t id, IProvideable* provideable, uint32_t capacity, bool compress, Qe::Jobs::JobScheduler* scheduler);
    ~DataProvider();
    DataProvider(const DataProvider&) = delete;
    DataProvider& operator=(const DataProvider&) = delete;

    // Appends with zero padding up to the alignment; -> length, or 0 with nothing appended when
    // the record would pass the capacity.
    int32_t SubmitData(const void* bytes, int32_t length, uint32_t alignment = 0);
    void BeginSubmissions() { mSubmissionState = kDataProviderSubmissionState_AllowedToSubmit; }
    void EndSubmissions() { mSubmissionState = kDataProviderSubmissionState_NotAllowedToSubmit; }
    bool IsReadyToRestore() const { return mFlags.Get<2>() == 2 && mIRestoreable != nullptr; }

    uint32_t GetID() const { return mID; }
    eDataProviderSubmissionState GetSubmissionState() const { return mSubmissionState; }
    IProvideable* GetProvideable() const { return mIProvideable; }
    IRestoreable* GetRestoreable() const { return mIRestoreable; }
    void SetRestoreable(IRestoreable* restoreable) { mIRestoreable = restoreable; }
    uint32_t GetCapacity() const { return uint32_t(mSubmissionBuffer.GetBufferSize()); }
    bool CanCompress() const { return mCompressionCodec != nullptr; }

    // The manager's steps.
    bool Gather(bool compress);  // -> whether this step has data
    // Appends the subframe to `frame` (and an uncompressed one to `cache`); -> {packed, submitted}.
    void PostGather(DataBuffer& frame, DataBuffer* cache, uint32_t& packedSize, uint32_t& submittedSize);
    uint32_t PrepareRestore(Subframe word, const uint8_t* bytes, uint32_t restoreIndex);
    void DoRestore(uint32_t frameNumber, float fraction, float rate, bool rewinding);

private:
    uint32_t mID;
    eDataProviderSubmissionState mSubmissionState = kDataProviderSubmissionState_NotAllowedToSubmit;
    IRestoreable* mIRestoreable = nullptr;
    IProvideable* mIProvideable;
    DataBuffer mSubmissionBuffer;
    DataBuffer mRestoreBuffers[2];
    DataSystemFixedAllocatorForCompressionCodec* mAllocatorForCompressionCodec = nullptr;
    Qe::Jobs::Job* mCompressionJob = nullptr;
    DataBuffer mCompressionBuffer;  // empty without compression
    zt::core::codec::CoilpackDeflate* mCompressionCodec = nullptr;
    zt::core::codec::CoilpackBuf* mDecompressionCodec = nullptr;
    Qe::Jobs::JobScheduler* mJobScheduler;
    zt::core::BitFields<uint32_t, 1, 1, 2, 28> mFlags;  // job running, frame compressed, frames prepared
};

struct GatherAllDataInfo {
    uint32_t NumSubFrames = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
};

class DataProviderManager {
public:
    static constexpr uint32_t kMaxProviders = 32;  // ids are 5 bits

    DataProviderManager(Qe::Jobs::JobScheduler* scheduler, int32_t numProviders, IMetrics* metrics);
    ~DataProviderManager();
    DataProviderManager(const DataProviderManager&) = delete;
    DataProviderManager& operator=(const DataProviderManager&) = delete;

    // Null for an id of 32 or more, an id already taken, or no memory.
    DataProvider* RequestProvider(uint32_t id, IProvideable* provideable, uint32_t capacity, bool compress);
    void DeleteProvider(DataProvider* provider);
    DataProvider* GetProvider(uint32_t id) const;
    void RegisterIRestoreable(uint32_t id, IRestoreable* restoreable);
    void DeregisterIRestoreable(uint32_t id);
    GatherAllDataInfo GatherAllData(DataBuffer& frame, DataBuffer* cache, bool compress);
    uint32_t PrepareRestore(uint32_t id, Subframe word, const uint8_t* bytes, uint32_t restoreIndex);
    void RestoreAll(uint32_t frameNumber, float fraction, float rate, bool rewinding);
    uint32_t GetNumProviders() const { return mNumProviders; }

private:
    Qe::Jobs::JobScheduler* mJobScheduler;
    DataProvider* mDataProviders[kMaxProviders] = {};  // ascending id
    uint32_t mNumProviders = 0;
};

}  // namespace DataSystem
