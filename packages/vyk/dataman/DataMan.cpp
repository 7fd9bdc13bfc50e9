#include "dataman/DataMan.h"

#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSInterrupts.h"

namespace DataSystem {

namespace {

DataTracker* NewTracker(int32_t ramRemaining, uint32_t frames, uint32_t bytes, float pinRatio) {
    const int32_t budget = frames > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(frames);
    return new (dizov::kMemCategory_DataMan, "DataMan:DataTracker", Qe::Allocator::MEM_PERM)
        DataTracker(ramRemaining, budget, bytes, pinRatio);
}

// The slot of the cache store that holds exactly this frame number, or kInvalidFrameIndex.
uint32_t FindFrame(const DataTracker& tracker, uint32_t frameNumber) {
    if (!tracker.FrameNumberIsInBuffers(frameNumber)) return kInvalidFrameIndex;
    for (uint32_t s = 0; s < tracker.GetState().mMaxFramesTracked; ++s) {
        const FrameHeader& h = tracker.Header(s);
        if (h.IsAlive() && h.GetFrameNumber() == frameNumber) return s;
    }
    return kInvalidFrameIndex;
}

}  // namespace

DataMan::DataMan(const DataManInitialization& init) : mTempBufSize(init.tempbufsize) {
    const bool interrupts = OSDisableInterrupts();
    mLockedForSerialization.store(0);
    OSRestoreInterrupts(interrupts);
    mDataTracker = NewTracker(init.RAMremaining, init.numframes, init.desiredsize, init.pinratio);
    mDataProviderManager = new (dizov::kMemCategory_DataMan, "DataMan:DataProviderManager", Qe::Allocator::MEM_PERM)
        DataProviderManager(init.jobscheduler, init.numproviders, init.pMetrics);
    mSubmissionBuffer = CreateDataBuffer(int32_t(init.tempbufsize));
    if (init.cacheallowed == kDataManCacheAllowed_true) {
        mCacheSubmissionBuffer = CreateDataBuffer(int32_t(init.tempbufsize));
        mCacheDataTracker = NewTracker(-1, init.numcacheframes, init.desiredcachesize, 0.0f);
    }
    for (DataBuffer*& b : mRestoreBuffers) b = CreateDataBuffer(int32_t(init.tempbufsize));
    mLastFrameSize = 0;
    const bool compress = init.compressionallowed == kDataManCompressionAllowed_true;
    mCompressionAllowed = compress ? kDataManCompressionAllowed_true : kDataManCompressionAllowed_false;
    mCompressionEnabledState = compress ? kCompressionEnabledState_CompressionEnabled : kCompressionEnabledState_CompressionDisabled;
    mSubmissionsAllowedState = kSubmissionsAllowedState_AllowSubmissions;
}

DataMan::~DataMan() { Purge(); }

void DataMan::Ready() {
    if (mDataTracker) mDataTracker->Ready();
    if (mCacheDataTracker) mCacheDataTracker->Ready();
}

void DataMan::Purge() {
    dizov::Delete(mDataTracker);
    dizov::Delete(mCacheDataTracker);
    dizov::Delete(mDataProviderManager);
    mDataTracker = mCacheDataTracker = nullptr;
    mDataProviderManager = nullptr;
    DestroyDataBuffer(mSubmissionBuffer);
    DestroyDataBuffer(mCacheSubmissionBuffer);
    mSubmissionBuffer = mCacheSubmissionBuffer = nullptr;
    for (DataBuffer*& b : mRestoreBuffers) {
        DestroyDataBuffer(b);
        b = nullptr;
    }
}

void DataMan::Reset() {
    mMutex.Lock();
    if (mDataTracker) mDataTracker->ResetSystem();
    if (mCacheDataTracker) mCacheDataTracker->ResetSystem();
    mMutex.Unlock();
}

bool DataMan::IsRestoreAllowed() const {
    const bool interrupts = OSDisableInterrupts();
    const int32_t locked = mLockedForSerialization.load();
    OSRestoreInterrupts(interrupts);
    return locked == 0 && mDataTracker && !mDataTracker->IsEmpty();
}

void DataMan::LockForSerialization() {
    const bool interrupts = OSDisableInterrupts();
    mLockedForSerialization.fetch_add(1);
    OSRestoreInterrupts(interrupts);
}

void DataMan::UnlockForSerialization() {
    const bool interrupts = OSDisableInterrupts();
    mLockedForSerialization.fetch_sub(1);
    OSRestoreInterrupts(interrupts);
}

DataProvider* DataMan::RequestProvider(uint32_t id, IProvideable* provideable, uint32_t capacity) {
    if (!mDataProviderManager) return nullptr;
    return mDataProviderManager->RequestProvider(id, provideable, capacity, mCompressionAllowed == kDataManCompressionAllowed_true);
}

void DataMan::DeleteProvider(DataProvider* provider) {
    if (mDataProviderManager) mDataProviderManager->DeleteProvider(provider);
}

void DataMan::RegisterIRestoreable(uint32_t id, IRestoreable* restoreable) {
    if (mDataProviderManager) mDataProviderManager->RegisterIRestoreable(id, restoreable);
}

void DataMan::DeregisterIRestoreable(uint32_t id) {
    if (mDataProviderManager) mDataProviderManager->DeregisterIRestoreable(id);
}

void DataMan::GatherAllData() {
    if (!mDataTracker || !mDataProviderManager || !mSubmissionBuffer) return;
    FrameHeader& head = mDataTracker->GetHeadFrameHeader();
    const uint32_t number = head.GetFrameNumber();
    const GatherAllDataInfo info = mDataProviderManager->GatherAllData(
        *mSubmissionBuffer, mCacheSubmissionBuffer, mCompressionEnabledState == kCompressionEnabledState_CompressionEnabled);
    if (mSubmissionsAllowedState != kSubmissionsAllowedState_AllowSubmissions) {
        mSubmissionBuffer->Init();
        if (mCacheSubmissionBuffer) mCacheSubmissionBuffer->Init();
        return;
    }
    mLastFrameSize = int32_t(mSubmissionBuffer->GetCurrentLocation());
    head.SetNumSubframes(info.NumSubFrames);
    head.SetDataStoredSize(mSubmissionBuffer->GetCurrentLocation());
    if (mCacheDataTracker && mCacheSubmissionBuffer) {
        FrameHeader& cacheHead = mCacheDataTracker->GetHeadFrameHeader();
        cacheHead.SetFrameNumber(number);
        cacheHead.SetNumSubframes(info.NumSubFrames);
        cacheHead.SetDataStoredSize(mCacheSubmissionBuffer->GetCurrentLocation());
        if (!mCacheDataTracker->AddFrame(cacheHead, *mCacheSubmissionBuffer, int32_t(info.UncompressedSize), &mMutex)) {
            cacheHead.SetNumSubframes(0);
            cacheHead.SetDataStoredSize(0);
        }
    }
    const bool stored = mDataTracker->AddFrame(head, *mSubmissionBuffer, int32_t(info.UncompressedSize), &mMutex);
    mSubmissionBuffer->Init();
    if (mCacheSubmissionBuffer) mCacheSubmissionBuffer->Init();
    if (!stored) {
        // A refused frame leaves no trace and does not use its number up.
        head.SetNumSubframes(0);
        head.SetDataStoredSize(0);
        return;
    }
    if (number + 1 >= kInvalidFrameNumber) {
        Reset();
        return;
    }
    mDataTracker->GetHeadFrameHeader().SetFrameNumber(number + 1);
    if (mCacheDataTracker) mCacheDataTracker->GetHeadFrameHeader().SetFrameNumber(number + 1);
}

void DataMan::CopyFrameForRestore(uint32_t slot, DataBuffer& target) {
    const DataTracker* tracker = mDataTracker;
    uint32_t from = slot;
    if (mCacheDataTracker) {
        const uint32_t cached = FindFrame(*mCacheDataTracker, mDataTracker->Header(slot).GetFrameNumber());
        if (cached != kInvalidFrameIndex) {
            tracker = mCacheDataTracker;
            from = cached;
        }
    }
    const FrameHeader& h = tracker->Header(from);
    const uint8_t* bytes = tracker->FrameBytes(from);
    const uint32_t size = h.GetDataStoredSize();
    if (!h.IsAlive() || !bytes || size > uint32_t(target.GetBufferSize())) return;
    target.WriteData(0, bytes, int32_t(size));
    target.SetCurrentLocation(size);
}

void DataMan::RestoreData(uint32_t frameNumber, float fraction, float rate, bool rewinding) {
    if (!mDataTracker || !mDataProviderManager || !mRestoreBuffers[0] || !mRestoreBuffers[1]) return;
    uint32_t subframes[2] = {0, 0};
    mMutex.Lock();
    const uint32_t slots[2] = {mDataTracker->GetClosestIndexToFrameNumber(frameNumber, false), 0};
    const uint32_t i1 = mDataTracker->ShuffleBack(slots[0]);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t slot = k == 0 ? slots[0] : i1;
        mRestoreBuffers[k]->Init();
        CopyFrameForRestore(slot, *mRestoreBuffers[k]);
        mRestoredFrames[k] = mDataTracker->Header(slot).GetFrameNumber();
        if (mRestoreBuffers[k]->GetCurrentLocation() > 0) subframes[k] = mDataTracker->Header(slot).GetNumSubframes();
    }
    mMutex.Unlock();
    for (uint32_t k = 0; k < 2; ++k) {
        const uint8_t* bytes = mRestoreBuffers[k]->GetData();
        const uint32_t size = mRestoreBuffers[k]->GetCurrentLocation();
        // A subframe that claims more than its frame holds ends the walk.
        WalkSubframes(bytes, size, subframes[k], [&](Subframe word, const uint8_t* record) {
            mDataProviderManager->PrepareRestore(word.GetProviderID(), word, record, k);
        });
    }
    mDataProviderManager->RestoreAll(frameNumber, fraction, rate, rewinding);
}

uint32_t DataMan::SkipForward(uint32_t frameNumber, uint32_t count) {
    mMutex.Lock();
    const uint32_t n = mDataTracker ? mDataTracker->SkipForward(frameNumber, count) : 0;
    mMutex.Unlock();
    return n;
}

uint32_t DataMan::SkipBackward(uint32_t frameNumber, uint32_t count) {
    mMutex.Lock();
    const uint32_t n = mDataTracker ? mDataTracker->SkipBackward(frameNumber, count) : 0;
    mMutex.Unlock();
    return n;
}

uint32_t DataMan::GetLastFrameNumberWritten() {
    mMutex.Lock();
    const uint32_t n = mDataTracker ? mDataTracker->GetLastFrameNumberInBuffer() : 0;
    mMutex.Unlock();
    return n;
}

uint32_t DataMan::GetOldestFrameNumberWritten() {
    mMutex.Lock();
    const uint32_t n = mDataTracker ? mDataTracker->GetOldestFrameNumberInBuffer() : 0;
    mMutex.Unlock();
    return n;
}

void DataMan::EraseAllButLastNFrames(int32_t count) {
    mMutex.Lock();
    if (mDataTracker) mDataTracker->EraseAllButLastNFrames(count);
    if (mCacheDataTracker) mCacheDataTracker->EraseAllButLastNFrames(count);
    mMutex.Unlock();
}

int32_t DataMan::RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional) {
    return mDataTracker ? mDataTracker->RequestPin(firstFrameNumber, lastFrameNumber, additional) : -1;
}

void DataMan::ReleasePin(int32_t pinId) {
    if (mDataTracker) mDataTracker->ReleasePin(pinId);
}

int32_t DataMan::GetNumActivePins() const { return mDataTracker ? mDataTracker->GetNumActivePins() : 0; }

uint32_t DataMan::GetPinStartFrame(int32_t pinId) const {
    return mDataTracker ? mDataTracker->GetPinStartFrame(pinId) : kInvalidFrameNumber;
}

uint32_t DataMan::GetPinEndFrame(int32_t pinId) const {
    return mDataTracker ? mDataTracker->GetPinEndFrame(pinId) : kInvalidFrameNumber;
}

}  // namespace DataSystem
