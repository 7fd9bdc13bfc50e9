#pragma once
// The frame store between the simulation and everything that looks at it afterwards: once a step
// it packs every provider's record into one frame for the tracker; the presentation restores two
// neighbouring frames and a fraction between them into its restoreables.

#include <atomic>
#include <cstdint>

#include "dataman/DataBuffer.h"
#include "dataman/DataProvider.h"
#include "dataman/DataTracker.h"
#include "thread/Mutex.h"

namespace Qe::Jobs { class JobScheduler; }

namespace DataSystem {

enum eDataManCompressionAllowed : int32_t { kDataManCompressionAllowed_false = 0, kDataManCompressionAllowed_true = 1 };
enum eDataManCacheAllowed : int32_t { kDataManCacheAllowed_false = 0, kDataManCacheAllowed_true = 1 };
enum eCompressionEnabledState : int32_t {
    kCompressionEnabledState_CompressionDisabled = 0,
    kCompressionEnabledState_CompressionEnabled = 1,
};
enum eSubmissionsAllowedState : int32_t {
    kSubmissionsAllowedState_IgnoreSubmissions = 0,
    kSubmissionsAllowedState_AllowSubmissions = 1,
};

struct DataManInitialization {
    Qe::Jobs::JobScheduler* jobscheduler = nullptr;
    void* memCpyJobEntryPoint = nullptr;  // not used
    IMetrics* pMetrics = nullptr;
    eDataManCompressionAllowed compressionallowed = kDataManCompressionAllowed_false;
    eDataManCacheAllowed cacheallowed = kDataManCacheAllowed_false;
    int32_t numproviders = 6;
    int32_t RAMremaining = -1;  // 0 or less: no check
    uint32_t numframes = 2700;
    uint32_t desiredsize = 0x200000;
    uint32_t numcacheframes = 8;
    uint32_t desiredcachesize = 0x5000;
    uint32_t tempbufsize = 0x2000;  // the frame being packed and each restore buffer
    float pinratio = 0.85f;
};

class DataMan {
public:
    explicit DataMan(const DataManInitialization& init);
    ~DataMan();
    DataMan(const DataMan&) = delete;
    DataMan& operator=(const DataMan&) = delete;

    void Ready();
    void Purge();
    void Reset();  // empty, no pins, numbering from 0 again
    void AllowSubmissions() { mSubmissionsAllowedState = kSubmissionsAllowedState_AllowSubmissions; }
    void IgnoreSubmissions() { mSubmissionsAllowedState = kSubmissionsAllowedState_IgnoreSubmissions; }
    bool IsRestoreAllowed() const;

    DataProvider* RequestProvider(uint32_t id, IProvideable* provideable, uint32_t capacity);
    void DeleteProvider(DataProvider* provider);
    void RegisterIRestoreable(uint32_t id, IRestoreable* restoreable);
    void DeregisterIRestoreable(uint32_t id);

    // Records one frame. The number after 0x1FFFFFE is never handed out: the store resets and
    // counts from 0 again (about 155 hours of play at 60 steps a second).
    void GatherAllData();
    void RestoreData(uint32_t frameNumber, float fraction, float rate, bool rewinding);
    // The numbers of the two frames the last RestoreData handed over: entry 0 (the newer) and
    // entry 1 (the one before it); both 0 before any restore.
    uint32_t GetRestoredFrameNumber(uint32_t entry) const { return entry < 2 ? mRestoredFrames[entry] : 0; }

    uint32_t SkipForward(uint32_t frameNumber, uint32_t count);
    uint32_t SkipBackward(uint32_t frameNumber, uint32_t count);
    uint32_t GetNextFrameNumber(uint32_t frameNumber) { return SkipForward(frameNumber, 1); }
    uint32_t GetPreviousFrameNumber(uint32_t frameNumber) { return SkipBackward(frameNumber, 1); }
    uint32_t GetLastFrameNumberWritten();    // 0 when empty
    uint32_t GetOldestFrameNumberWritten();
    void EraseAllButLastNFrames(int32_t count);

    // Pins take no lock: only the main thread (the highlight reel, inside the simulation step)
    // changes them, between the steps that add frames. The replay writer on the save thread reads
    // the store and never pins.
    int32_t RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional);  // id or -1
    void ReleasePin(int32_t pinId);
    int32_t GetNumActivePins() const;
    int32_t GetMaxPinsAllowed() const { return int32_t(kMaxPins); }
    uint32_t GetPinStartFrame(int32_t pinId) const;
    uint32_t GetPinEndFrame(int32_t pinId) const;

    // The replay reader holds restoring off while it fills the store.
    void LockForSerialization();
    void UnlockForSerialization();

    DataTracker* GetDataTracker() const { return mDataTracker; }
    DataTracker* GetCacheDataTracker() const { return mCacheDataTracker; }
    DataProviderManager* GetDataProviderManager() const { return mDataProviderManager; }
    uint32_t GetTempBufferSize() const { return mTempBufSize; }
    int32_t GetLastFrameSize() const { return mLastFrameSize; }

private:
    void CopyFrameForRestore(uint32_t slot, DataBuffer& target);

    DataTracker* mDataTracker = nullptr;
    DataProviderManager* mDataProviderManager = nullptr;
    DataBuffer* mSubmissionBuffer = nullptr;
    DataBuffer* mCacheSubmissionBuffer = nullptr;
    DataTracker* mCacheDataTracker = nullptr;
    DataBuffer* mRestoreBuffers[2] = {nullptr, nullptr};
    uint32_t mRestoredFrames[2] = {0, 0};
    int32_t mLastFrameSize = 0;
    eDataManCompressionAllowed mCompressionAllowed = kDataManCompressionAllowed_false;
    eCompressionEnabledState mCompressionEnabledState = kCompressionEnabledState_CompressionDisabled;
    eSubmissionsAllowedState mSubmissionsAllowedState = kSubmissionsAllowedState_AllowSubmissions;
    uint32_t mTempBufSize;
    Qe::Thread::Mutex mMutex;  // guards the trackers' frame lists and buffers
    std::atomic<int32_t> mLockedForSerialization{0};  // changed and read with interrupts disabled
};

}  // namespace DataSystem
