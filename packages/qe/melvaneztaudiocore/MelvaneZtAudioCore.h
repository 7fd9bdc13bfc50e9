#pragma once
// The music engine's binding to the audio engine and the file system: memory from an allocator
// interface, the engine lock over a recursive mutex, the clock and asynchronous file loads over
// the file-system layer with a service thread that runs the task pass every 50 ms, an
// audio-engine timer "melvane timer" that runs the timer pass every 10 ms, the stream track
// implementation that plays nodes through music voices and the audio engine's stream pools, and
// the bank track implementation that plays them beat by beat from sub-banks in memory.

#include <atomic>
#include <cstdint>

#include "melvane/Melvane.h"
#include "thread/Mutex.h"
#include "thread/Thread.h"
#include "zt/audio/core/Timer.h"
#include "ztfilesystem/AsyncOp.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace zt::audio::core {
class StreamPool;
class System;
}  // namespace zt::audio::core
namespace zt::core::filesys {
class Handle;
}

namespace Melvane {

// Installs the binding: the engine's memory hooks from `allocator` and the makers of the three
// implementations below. Call before the link calls.
class MelvaneToICoreAllocator {
public:
    static void SetCoreAllocator(Qe::Allocator::ICoreAllocator* allocator, uint32_t flags);
    static Qe::Allocator::ICoreAllocator* memimp;
    static uint32_t memimpflags;
};

// The audio engine's command lock for a scope (nothing without an engine).
class AudioCoreLock {
public:
    AudioCoreLock();
    ~AudioCoreLock();
    AudioCoreLock(const AudioCoreLock&) = delete;
    AudioCoreLock& operator=(const AudioCoreLock&) = delete;
    void Lock();
    void Unlock();

private:
    zt::audio::core::System* pSystem;
    int32_t mHeld = 0;
};

class MelvaneToQeThread : public IMelvaneMutex {
public:
    // A timeout of 0 is a real try: it fails at once when another thread holds the lock.
    int32_t Lock(const char* name, int32_t timeout) override;
    void Unlock() override;

private:
    Qe::Thread::Mutex mMutex;
};

// One file load at a time: open, read, close, polled without waiting.
class ZTCoreAsyncOp {
public:
    void OpenFile(const char* name, int32_t size);
    void Clear();
    zt::core::filesys::AsyncOp op;
    uint32_t fileop = 0;
    int32_t filesize = -1;
    zt::core::filesys::Handle* filehandle = nullptr;
    uint8_t busy = 0, opening = 0, reading = 0, closing = 0, failed = 0;
};

class MelvaneToZTFileSystem : public IMelvaneToReal {
public:
    // Without `serviceThread` the owner runs the task passes itself (tests that step the clock).
    explicit MelvaneToZTFileSystem(const Qe::Thread::ThreadParameters* params, bool serviceThread = true);
    ~MelvaneToZTFileSystem() override;
    uint32_t GetMilliseconds() override;
    void* LoadFile(const char* name, uint32_t& fileop, int32_t size) override;
    int32_t LoadFileDone(uint32_t fileop, void*& buffer) override;
    void FreeFile(void* buffer) override;
    bool FileExists(const char* name) override;
    int32_t FileSize(const char* name) override;
    void* LoadFileSync(const char* name, int32_t size);
    void WaitLoadFile(uint32_t fileop, void*& buffer) override;
    // The service thread's loop (a static entry for the thread).
    static int32_t ServiceTaskThreadFunc(void* context);

private:
    Qe::Thread::Thread syncTaskThread;
    uint64_t mStart = 0;
    std::atomic<int32_t> keepRunning{0};
    bool mThreadStarted = false;
    ZTCoreAsyncOp asyncOp;
    void* mBuffer = nullptr;
};

// Runs the timer pass from the audio engine's mixing thread once more than 10 ms have passed.
class DERuvavEdidTimer {
public:
    DERuvavEdidTimer();
    ~DERuvavEdidTimer();
    void Update(float seconds);
    float mLastTimerCall = 0.0f, mTimeOfThisCall = 0.0f;
    zt::audio::core::TimerHandle mTimerHandle;
    bool mAdded = false;
};

class MelvaneToDERuvavEdid : public IMelvaneToSnd {
public:
    explicit MelvaneToDERuvavEdid(MelvaneVoiceFactory* factory) : mpVoiceFactory(factory) {}
    int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t maxRequests, float bufferSeconds, uint32_t bytesPerMs,
                              void* pool) override;
    int32_t CreateBankTrack(IMelvaneTrack*& out, int32_t subBanks, void*) override;
    // The pool size of a stream track: bufferSeconds of the data rate (48 bytes/ms when unknown),
    // at least 6144, a multiple of 16.
    static uint32_t PoolBytes(float bufferSeconds, uint32_t bytesPerMs);
    static uint32_t sPoolCounter;  // the next pool's id, "mvn0" first

    DERuvavEdidTimer mTimerObject;
    MelvaneVoiceFactory* mpVoiceFactory;
};

// One queued request, newest at index 0.
struct MELVANEQUEUEINFO {
    uint32_t duration = 0;
    float requesthandle = -1.0f;
    uint32_t timeremaining = 0;
    int32_t node = -1;
    int32_t beat = 0;
    uint32_t beats = 0, bars = 0;  // of the node, for the status's bar and beat lengths
    int32_t subbank = -1;          // a bank track's sub-bank the request plays from
};

class MelvaneTrackDERuvavEdid : public IMelvaneTrack {
public:
    static constexpr int32_t kMaxVoices = 4;
    MelvaneTrackDERuvavEdid(MelvaneVoiceFactory* factory, int32_t maxRequests, int32_t maxVoices);
    ~MelvaneTrackDERuvavEdid() override;
    int32_t StopPlaying() override;
    int32_t Pause(bool on) override;
    int32_t CheckStatus() override;
    int32_t GetMelvaneStatus(MELVANESTATUS* out) override;
    int32_t ReadyForNewRequest() override;
    int32_t TimeRemaining(int32_t index) override;
    int32_t SetGain(float gain) override;
    int32_t SetVolume(int32_t volume) override;
    int32_t SetDryLevel(int32_t level) override;
    int32_t GetPitchMult() const override { return mPitchMult; }
    int32_t SetPitchMult(int32_t pitch) override;
    void SetName(const char* name) override;
    void UpdateSendGain();
    int32_t VoiceCount() const { return mNumVoices; }

protected:
    MelvaneVoice* CreateVoice(const void* header);
    void ReleaseExpelledVoices();
    void ReleaseVoices();
    MelvaneVoice* Newest() const { return mNumVoices ? mVoiceData[0] : nullptr; }
    void PushRequest(uint32_t duration, float handle, int32_t node, int32_t beat, int32_t subbank = -1);

    char mName[16] = {};
    int32_t mPitchMult = 4096, mStretchMult = 4096;
    MELVANEQUEUEINFO* mRequests = nullptr;
    int32_t mMaxVoices = 1;
    MelvaneVoice* mVoiceData[kMaxVoices] = {};
    int32_t mNumVoices = 0;
    MelvaneVoiceFactory* mpVoiceFactory;
};

class MelvaneTrackDERuvavEdidStream : public MelvaneTrackDERuvavEdid {
public:
    MelvaneTrackDERuvavEdidStream(MelvaneVoiceFactory* factory, int32_t maxRequests)
        : MelvaneTrackDERuvavEdid(factory, maxRequests, 1) {}
    ~MelvaneTrackDERuvavEdidStream() override;
    int32_t CheckStatus() override;
    int32_t Play(int32_t node, uint32_t sampleOffset, int32_t beat, int32_t unused, uint32_t duration) override;
    void SetFilePath(const char* path) override;
    int32_t StreamCache(void* memory, int32_t size) override;
    int32_t AttachInstance(int32_t id, const char* name) override;
    int32_t DetachInstance() override;
    void SetStreamPool(zt::audio::core::StreamPool* pool) { mStreamPool = pool; }
    zt::audio::core::StreamPool* GetStreamPool() const { return mStreamPool; }
    const uint8_t* GetStreamCache() const { return mCacheMem; }

    // The node offset record of a stream track for `sampleOffset` inside a header cache of
    // `size` bytes: the first whose data offset (or header offset when that is 0) is at least it;
    // null when the cache ends first.
    static const uint8_t* FindStreamRecord(const uint8_t* cache, uint32_t size, uint32_t sampleOffset);

private:
    zt::audio::core::StreamPool* mStreamPool = nullptr;
    char mPath[128] = {};
    uint8_t* mCacheMem = nullptr;
    int32_t mCacheSize = 0;
    uint32_t mFileOp = kNoFileOp;
    bool mOwnCacheMem = false;
    bool mCacheFailed = false;
};

// A bank track: plays each node beat by beat from sub-banks held in memory (memory samples whose
// data follows their header), one voice queueing up to a request per sub-bank slot.
class MelvaneTrackDERuvavEdidBank : public MelvaneTrackDERuvavEdid {
public:
    MelvaneTrackDERuvavEdidBank(MelvaneVoiceFactory* factory, int32_t subBanks);
    ~MelvaneTrackDERuvavEdidBank() override;
    int32_t Play(int32_t node, uint32_t sampleOffset, int32_t beat, int32_t unused, uint32_t duration) override;
    int32_t TimeRemaining(int32_t index) override;
    int32_t StopPlaying() override;
    void SetFilePath(const char*) override {}
    int32_t StreamCache(void*, int32_t) override { return MELVANE_NOTPROVIDED; }
    int32_t AddSubBank(int32_t n, void* data, uint32_t bytes) override;
    int32_t AddSubBankDone(int32_t n) override;
    int32_t RemoveSubBank(int32_t n) override;
    // Caller-owned data as sub-bank n (priority 100, ready at once); DetachSubBank gives it back.
    int32_t AttachSubBank(int32_t n, void* data, uint32_t bytes);
    void* DetachSubBank(int32_t n);
    int32_t mPatchNum = -1;

private:
    void ReleaseVoicesPlaying(int32_t n);
};

}  // namespace Melvane
