#pragma once
// The speech system: the speech library (speechsystem/SpeechLibrary.h) joined to the audio
// engine. It sets the library up, loads voice projects (event database, bank headers, stream
// headers) from the speech archive, asks the library to play each loaded channel and streams each
// requested sample through a SpeechVoice. The game's speech director derives from it and
// supplies the voice, the tick and the posts.
//
// One instance, on the game thread; every engine call is made under the engine's lock.

#include <cstdint>

#include "speechsystem/SpeechLibrary.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}
namespace zt::audio::core {
class StreamPool;
class System;
}  // namespace zt::audio::core

namespace Vyk::Audio {

class AudioCore;

// What plays one request: a streamed sample at a byte offset of a stream file.
class SpeechVoice {
public:
    virtual void Release() = 0;
    virtual float GetCurrentRequest() = 0;
    virtual bool IsRequestDone(float handle) = 0;
    virtual float Play(double startOffset, const void* sampleHeader, const char* fileName, uint32_t streamPoolTag, float startTime) = 0;
    virtual void Stop() = 0;
    virtual void StartQueued(float time) = 0;
    virtual bool IsBuffered(float handle) = 0;

protected:
    virtual ~SpeechVoice() = default;
};

// The audio engine's lock for a scope; nothing without an engine.
struct EngineLock {
    explicit EngineLock(zt::audio::core::System* s);
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;
    zt::audio::core::System* system;
};

inline constexpr uint32_t kSpeechStreamPoolTag = 0x53706368;  // 'Spch'

struct SpeechBank {
    void* pHdr = nullptr;       // the bank's header in the header archive
    uint32_t hdrSize = 0;
    const uint8_t* pSth = nullptr;  // its stream headers in the stream-header archive
    uint32_t sthSize = 0;
    char filename[50] = {};     // the bank's stream file
    int32_t handle = -1;        // the library's, -1 when not added
};

struct tSpeechProject {
    static constexpr int32_t kMaxRequests = 12;  // a sentence's phrases, played in order
    uint8_t bLoaded = 0;
    int32_t mChannel = -1;
    void* pEvents = nullptr;
    uint32_t eventsSize = 0;
    void* pHdrData = nullptr;
    uint32_t hdrSize = 0;
    void* pSthData = nullptr;
    uint32_t sthSize = 0;
    int32_t mNumRequests = 0;  // pending sample requests, oldest first
    SPCHType_SampleRequestData mSampleRequests[kMaxRequests] = {};
    void Reset() { *this = tSpeechProject{}; }
};

class SpeechSystem;

class SpeechInstance {
public:
    struct tSpeechBank {
        int32_t channel = -1;
        SpeechBank* speechBanks = nullptr;
        int32_t numBanks = -1;
    };
    static constexpr int32_t kNumProjects = 2;

    explicit SpeechInstance(SpeechSystem* owner);
    ~SpeechInstance();

    // False when no slot is free or a file cannot be read or is not sound; what was loaded of it
    // is given back. Reasons go to the report.
    bool Load(int32_t channel, const char* folderPrefix, const char* name);
    void UnLoad();
    void Update();
    void PlayRequest(const SPCHType_SampleRequestData& request);
    void StopSpeech();
    bool IsRequestDone();
    bool SpeechQueued();
    bool GetJustFinished();
    int32_t FindIndexByChannel(int32_t channel) const;
    bool HasChannel(int32_t channel) const;
    SpeechVoice* GetVoice() const { return mpVoice; }
    const tSpeechProject& GetProject(int32_t i) const { return mSpeechProject[i]; }
    int32_t GetNumBanks(int32_t channel) const;
    // The sample header of a request in a bank's stream headers (entry of `size` bytes), with the
    // sample's offset in the stream file; null when the record or its header is not inside.
    static const void* StreamRecord(const uint8_t* sth, uint32_t size, int32_t sampleOffset, uint32_t* streamOffset);

    tSpeechProject mSpeechProject[kNumProjects];
    tSpeechBank mSpeechBanks[kNumProjects];
    int32_t mNumSpeechBanks = 0;
    int32_t mLastHandle = -1;
    uint16_t mCurrentEventId = 0;
    uint8_t mJustFinished = 0;
    uint8_t mIsPlaying = 0;
    uint8_t mIsQueueing = 0;
    float mPlayRequestHandle = 0.0f;
    uint8_t mQueueSpeech = 0, mIsBuffering = 0, mHoldOnFinish = 0, mIsHeld = 0;
    int32_t mCurChannel = -1;
    uint8_t mDisableVolume = 0;
    int32_t mExtraInfo = 0;

private:
    bool PlayNextQueued();
    void PlayRequestedSample(const SPCHType_SampleRequestData& request);
    void PlayData(const void* header, uint32_t offset, const char* fileName, uint16_t eventId, int32_t channel);
    SpeechBank* FindBank(int32_t handle, int32_t channel);
    void* LoadFile(const char* path, uint32_t* size);
    void FreeFile(void*& data);

    SpeechSystem* mOwner;
    SpeechVoice* mpVoice = nullptr;
};

class SpeechSystem {
public:
    enum eSpeechInstance : int32_t { eSpeechInstance_Characters = 0, eSpeechInstance_Max = 1 };
    static constexpr int32_t kNumBanks = 1473;
    static constexpr uint32_t kStreamBytes = 262144;

    SpeechSystem();
    virtual ~SpeechSystem();
    virtual void Update(float seconds);
    virtual int32_t GetEventPriority(int32_t instance, int32_t channel, uint16_t eventId);
    virtual float GetEventStartTime(int32_t) { return 0.0f; }
    virtual void UpdateTuningData(int32_t, uint16_t) {}
    virtual bool SpeechOutputEnabled() = 0;
    virtual bool EvlogEnabled() = 0;
    virtual SpeechVoice* CreateVoice() = 0;
    virtual void SetMonitoredEvent(uint16_t eventId) { mEventToWatch = eventId; }
    virtual uint16_t GetMonitoredEvent() { return mEventToWatch; }
    virtual void EventFinished(uint16_t, int32_t) {}
    virtual void EventStopped(uint16_t, int32_t) {}

    // Sets the library up; `gameNumber` seeds its choices (the calendar seconds in the game).
    bool Initialize(uint32_t gameNumber);
    void Shutdown();
    bool IsInitialized() const { return mpSpeechInstances[0] != nullptr; }
    bool LoadSpeech(int32_t instance, int32_t channel, const char* folderPrefix, const char* name);
    void UnLoadAllSpeech();
    bool SpeechPlaying(int32_t instance) const;
    bool SpeechActuallyPlaying(int32_t instance) const;
    void StopSpeech(int32_t instance);
    SpeechInstance* GetInstance(int32_t i) const { return i >= 0 && i < eSpeechInstance_Max ? mpSpeechInstances[i] : nullptr; }

    static int32_t SpeechSampleRequestCallback(SPCHType_SampleRequestData* request);
    static SpeechSystem* mpSpeechSystem;

    using TickFn = uint32_t (*)();

protected:
    void SampleRequest(const SPCHType_SampleRequestData& request);

    uint16_t mEventToWatch = 0;
    zt::audio::core::StreamPool* mpStreamPool = nullptr;
    SpeechInstance* mpSpeechInstances[eSpeechInstance_Max] = {};
    uint8_t* mpSpeechBankBuffer = nullptr;
    TickFn mGetTicksFunc = nullptr;
    dizov::FileLoader* mpFileLoader = nullptr;
    friend class SpeechInstance;
};

// Whether a stream file name from data may be used: 3..49 characters, relative, no "..", no ':'.
bool IsSafeSpeechFileName(const char* name);

}  // namespace Vyk::Audio
