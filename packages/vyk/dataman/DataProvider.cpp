#include "dataman/DataProvider.h"

#include <algorithm>

#include "jobs/Job.h"
#include "jobs/JobScheduler.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackDeflate.h"

namespace DataSystem {

namespace {
constexpr uint32_t kSmallestCompressedRecord = 33;  // 32 bytes and less are stored as they are
constexpr uint32_t kJobCompressionLimit = 0x100000;
constexpr uint32_t kCodecMode = zt::core::codec::ICodec::kFlushFinish;
constexpr uint32_t kCodecLevel = 1;
void* NoSecondBlock(size_t, size_t*, void*) { return nullptr; }
}  // namespace

// ---- the compressor's allocator

DataSystemFixedAllocatorForCompressionCodec::DataSystemFixedAllocatorForCompressionCodec() {
    mBlock = DataSys_Alloc(kBlockSize, "FixedBuffersForCompression", kDataSysAlloc_Permanent);
    if (mBlock && !mStack.Init(mBlock, kBlockSize, &NoSecondBlock)) {
        DataSys_Free(mBlock);
        mBlock = nullptr;
    }
}

DataSystemFixedAllocatorForCompressionCodec::~DataSystemFixedAllocatorForCompressionCodec() {
    mStack.Shutdown();
    DataSys_Free(mBlock);
}

void* DataSystemFixedAllocatorForCompressionCodec::Alloc(size_t size, const char*, unsigned int) {
    if (!mBlock || size > kBlockSize) return nullptr;
    return mStack.Malloc(size);
}

void* DataSystemFixedAllocatorForCompressionCodec::Alloc(size_t size, const char* name, unsigned int flags, unsigned int,
                                                         unsigned int) {
    return Alloc(size, name, flags);
}

void DataSystemFixedAllocatorForCompressionCodec::Free(void* block, size_t) {
    if (block) mStack.FreeObjects(block);
}

// ---- DataProvider

DataProvider::DataProvider(uint32_t id, IProvideable* provideable, uint32_t capacity, bool compress,
                           Qe::Jobs::JobScheduler* scheduler)
    : mID(id), mIProvideable(provideable), mSubmissionBuffer(int32_t(capacity)), mJobScheduler(scheduler) {
    uint32_t restoreSize = capacity;
    if (compress && capacity > 32) {
        const uint32_t room = uint32_t(double(capacity) * 1.2);
        mCompressionBuffer.Allocate(int32_t(room));
        mAllocatorForCompressionCodec = DataSys_New<DataSystemFixedAllocatorForCompressionCodec>("FixedAllocatorForCompression");
        mCompressionJob = Qe::Jobs::Job::Create("ReplayCompress");
        if (mAllocatorForCompressionCodec && mAllocatorForCompressionCodec->IsValid())
            mCompressionCodec = DataSys_New<zt::core::codec::CoilpackDeflate>("CoilpackDeflate", mAllocatorForCompressionCodec, kCodecLevel);
        mDecompressionCodec = DataSys_New<zt::core::codec::CoilpackBuf>("CoilpackBuf");
        restoreSize = 16 + room;
    }
    for (DataBuffer& b : mRestoreBuffers) b.Allocate(int32_t(restoreSize));
    mSubmissionBuffer.Init();
}

DataProvider::~DataProvider() {
    if (mFlags.Get<0>() && mCompressionJob) mCompressionJob->WaitOn();
    DataSys_Delete(mCompressionCodec);
    DataSys_Delete(mDecompressionCodec);
    DataSys_Delete(mAllocatorForCompressionCodec);
    Qe::Jobs::Job::Destroy(mCompressionJob);
}

int32_t DataProvider::SubmitData(const void* bytes, int32_t length, uint32_t alignment) {
    return mSubmissionBuffer.AddData(bytes, length, alignment);
}

bool DataProvider::Gather(bool compress) {
    const uint32_t length = mSubmissionBuffer.GetCurrentLocation();
    mFlags.Set<0>(0);
    mFlags.Set<1>(0);
    if (length == 0) return false;
    if (!compress || length < kSmallestCompressedRecord || !mCompressionCodec || mCompressionBuffer.GetBufferSize() == 0)
        return true;
    mFlags.Set<1>(1);
    mCompressionCodec->Init(kCodecLevel);
    mCompressionCodec->SetInputBuffer(mSubmissionBuffer.GetData(), length);
    if (length < kJobCompressionLimit && mCompressionJob && mJobScheduler) {
        mCompressionCodec->SetOutputBuffer(mCompressionBuffer.GetData(),
                                           std::min<uint32_t>(uint32_t(mCompressionBuffer.GetBufferSize()), kJobCompressionLimit));
        mCompressionCodec->SetJob(mCompressionJob, kCodecMode);
        mCompressionJob->mEntryPoint.SetAffinity(1);
        mCompressionJob->mEntryPoint.SetPriority(0);
        mFlags.Set<0>(1);
        mJobScheduler->Add(*mCompressionJob);
    } else {
        mCompressionCodec->SetOutputBuffer(mCompressionBuffer.GetData(), uint32_t(mCompressionBuffer.GetBufferSize()));
        mCompressionCodec->Exec(kCodecMode);
    }
    return true;
}

void DataProvider::PostGather(DataBuffer& frame, DataBuffer* cache, uint32_t& packedSize, uint32_t& submittedSize) {
    const uint32_t length = mSubmissionBuffer.GetCurrentLocation();
    packedSize = 0;
    submittedSize = length;
    if (length == 0) return;
    const uint8_t* record = mSubmissionBuffer.GetData();
    uint32_t recordSize = length;
    bool compressed = false;
    if (mFlags.Get<1>()) {
        if (mFlags.Get<0>()) mCompressionJob->WaitOn();
        const uint64_t produced = mCompressionCodec->GetOutputBytes();
        // A compressor that ran out of room produced nothing: the record goes in as it is.
        if (produced > 0 && produced <= uint32_t(mCompressionBuffer.GetBufferSize())) {
            record = mCompressionBuffer.GetData();
            recordSize = uint32_t(produced);
            compressed = true;
        }
        mCompressionCodec->Init(kCodecLevel);
        if (mCompressionJob) mCompressionJob->Clear();
        mFlags.Set<0>(0);
    }
    // A subframe that would pass the frame buffer is dropped whole.
    if (recordSize <= Subframe::kMaxSize && uint64_t(4) + recordSize <= frame.GetRoom()) {
        const Subframe word(recordSize, mID, compressed);
        frame.AddData(&word, 4, 0);
        frame.AddData(record, int32_t(recordSize), 0);
        packedSize = recordSize;
    }
    if (cache && length <= Subframe::kMaxSize && uint64_t(4) + length <= cache->GetRoom()) {
        const Subframe word(length, mID, false);
        cache->AddData(&word, 4, 0);
        cache->AddData(mSubmissionBuffer.GetData(), int32_t(length), 0);
    }
    mSubmissionBuffer.Init();
}

uint32_t DataProvider::PrepareRestore(Subframe word, const uint8_t* bytes, uint32_t restoreIndex) {
    DataBuffer& target = mRestoreBuffers[restoreIndex & 1];
    target.Init();
    const uint32_t size = word.GetSize();
    if (size == 0) return 0;
    if (word.IsCompressed()) {
        zt::core::codec::CoilpackBuf local;
        zt::core::codec::CoilpackBuf* codec = mDecompressionCodec ? mDecompressionCodec : &local;
        const uint32_t n = codec->Decompress(target.GetData(), uint32_t(target.GetBufferSize()), bytes, size);
        if (n == zt::core::codec::IBufCodec::kFailed || n == 0) return size;
        target.SetCurrentLocation(n);
    } else {
        if (size > uint32_t(target.GetBufferSize())) return size;  // larger than this provider's records
        target.WriteData(0, bytes, int32_t(size));
        target.SetCurrentLocation(size);
    }
    mFlags.Set<2>(std::min<uint32_t>(mFlags.Get<2>() + 1, 3));
    return size;
}

void DataProvider::DoRestore(uint32_t, float fraction, float rate, bool rewinding) {
    if (IsReadyToRestore()) {
        IRestoreable::RestoreData data;
        for (uint32_t k = 0; k < 2; ++k)
            data.mRestoreDataContainer[k] = {mRestoreBuffers[k].GetData(), mRestoreBuffers[k].GetCurrentLocation()};
        data.mNumRestoreData = 2;
        data.mRestoreDataRate = rate;
        data.mIsRewinding = rewinding ? 1 : 0;
        mIRestoreable->Restore(data, fraction);
    }
    mFlags.Set<2>(0);
}

// ---- DataProviderManager

DataProviderManager::DataProviderManager(Qe::Jobs::JobScheduler* scheduler, int32_t, IMetrics*) : mJobScheduler(scheduler) {}

DataProviderManager::~DataProviderManager() {
    for (uint32_t i = 0; i < mNumProviders; ++i) DataSys_Delete(mDataProviders[i]);
}

DataProvider* DataProviderManager::RequestProvider(uint32_t id, IProvideable* provideable, uint32_t capacity, bool compress) {
    if (id >= kMaxProviders || GetProvider(id) || mNumProviders >= kMaxProviders) return nullptr;
    DataProvider* provider = DataSys_New<DataProvider>("DataSystem::DataProvider", id, provideable, capacity, compress, mJobScheduler);
    if (!provider) return nullptr;
    uint32_t at = mNumProviders;
    while (at > 0 && mDataProviders[at - 1]->GetID() > id) {
        mDataProviders[at] = mDataProviders[at - 1];
        --at;
    }
    mDataProviders[at] = provider;
    ++mNumProviders;
    return provider;
}

void DataProviderManager::DeleteProvider(DataProvider* provider) {
    for (uint32_t i = 0; i < mNumProviders; ++i) {
        if (mDataProviders[i] != provider) continue;
        for (uint32_t j = i + 1; j < mNumProviders; ++j) mDataProviders[j - 1] = mDataProviders[j];
        mDataProviders[--mNumProviders] = nullptr;
        DataSys_Delete(provider);
        return;
    }
}

DataProvider* DataProviderManager::GetProvider(uint32_t id) const {
    const auto begin = mDataProviders;
    const auto end = mDataProviders + mNumProviders;
    const auto it = std::lower_bound(begin, end, id, [](const DataProvider* p, uint32_t v) { return p->GetID() < v; });
    return it != end && (*it)->GetID() == id ? *it : nullptr;
}

void DataProviderManager::RegisterIRestoreable(uint32_t id, IRestoreable* restoreable) {
    if (DataProvider* p = GetProvider(id)) p->SetRestoreable(restoreable);
}

void DataProviderManager::DeregisterIRestoreable(uint32_t id) {
    if (DataProvider* p = GetProvider(id)) p->SetRestoreable(nullptr);
}

GatherAllDataInfo DataProviderManager::GatherAllData(DataBuffer& frame, DataBuffer* cache, bool compress) {
    GatherAllDataInfo info;
    for (uint32_t i = 0; i < mNumProviders; ++i) {
        DataProvider* p = mDataProviders[i];
        if (p->GetProvideable()) p->GetProvideable()->SubmitNow();
        p->Gather(compress);
    }
    for (uint32_t i = 0; i < mNumProviders; ++i) {
        uint32_t packed = 0, submitted = 0;
        mDataProviders[i]->PostGather(frame, cache, packed, submitted);
        // Counted once packed, so that a dropped subframe leaves the count right.
        if (packed) ++info.NumSubFrames;
        info.CompressedSize += packed;
        info.UncompressedSize += submitted;
    }
    return info;
}

uint32_t DataProviderManager::PrepareRestore(uint32_t id, Subframe word, const uint8_t* bytes, uint32_t restoreIndex) {
    DataProvider* p = GetProvider(id);
    return p ? p->PrepareRestore(word, bytes, restoreIndex) : 0;
}

void DataProviderManager::RestoreAll(uint32_t frameNumber, float fraction, float rate, bool rewinding) {
    for (uint32_t i = 0; i < mNumProviders; ++i) mDataProviders[i]->DoRestore(frameNumber, fraction, rate, rewinding);
}

}  // namespace DataSystem
