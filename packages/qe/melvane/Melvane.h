#pragma once
// The interactive music engine: maps of bar-aligned nodes linked into a graph, events whose
// actions branch, wait and call back, per-track control values, and two service passes (a task
// pass every 50 ms, a timer pass every 10 ms) that pick the next node and step the tracks' fades
// by themselves; bank tracks load sub-banks within a budget. Everything
// outside (memory, the lock, the clock and files, the audio tracks) comes through the replaceable
// implementation objects below; packages/qe/melvaneztaudiocore provides the game's.
//
// Results are integer codes (MELVANE_OK and the negative codes below); nothing is logged.
// Tracks are addressed by a 32-bit id word: bits 0-23 tracks, 24-27 projects, 28-31 instances.

#include <cstddef>
#include <cstdint>

namespace Melvane {

// Memory through the engine's hooks (null when none is installed or the hook has none).
void* MemAlloc(uint32_t size);
void MemFree(void* block);

// Objects the engine and its binding allocate and delete take their memory from the hooks.
struct EngineObject {
    static void* operator new(size_t size) noexcept { return MemAlloc(uint32_t(size)); }
    static void operator delete(void* block) noexcept { MemFree(block); }
};

enum : int32_t {
    MELVANE_OK = 0,
    MELVANE_REFUSED = -1,       // map refused; also "no value"
    MELVANE_BADARG = -8,        // bad argument, or nothing matched the id word
    MELVANE_FULL = -13,         // already initialised / exists / full
    MELVANE_NOIMP = -14,        // no implementation
    MELVANE_NOLOCK = -18,       // the lock could not be taken (or no lock is linked)
    MELVANE_NOFILE = -39,       // a file could not be opened
    MELVANE_NOMEM = -108,       // no memory for a track
    MELVANE_PRESENT = -188,     // sub-bank already present
    MELVANE_NOTPROVIDED = -9998,
    MELVANE_NOTNOW = -9999,     // try again on a later pass
};

constexpr int32_t kMaxProjects = 4;
constexpr int32_t kMaxTracks = 24;
constexpr int32_t kMaxQueuedEvents = 16;
constexpr uint32_t kEventHeapBytes = 4096;
constexpr uint32_t kHeaderBytes = 72;
constexpr uint32_t kMusHeaderBytes = 40;     // the ".mus" file's opaque head
constexpr uint32_t kMusRecordBytes = 28;     // one node offset record
constexpr uint32_t kLoadDoneMarker = 0xBEEFDEAF;  // a file operation that is done
constexpr uint32_t kNoFileOp = 0xBEDFACED;        // no file operation

// A track's play status, filled by its implementation (16 ints in this order).
struct MELVANESTATUS {
    int32_t playingnode, playingbar, playingbeat, currentnode, currentrequest, readyforrequest;
    uint32_t nodeduration, barduration, beatduration, timeleftinnode, timeleftinbar, timeleftinbeat;
    int32_t timebuffered, timeremaining, numbars, numbeats;
};

enum MELVANETRACKPLAYSTATUS : int32_t {
    MELVANETRACK_INVALID = 0,
    MELVANETRACK_STOPPED = 1,
    MELVANETRACK_QUEUEING = 2,
    MELVANETRACK_PAUSED = 3,
    MELVANETRACK_READYFORNEXT = 4,
    MELVANETRACK_PLAYING = 5,
    MELVANETRACK_FADING = 6,
};

// The map's track information record (big-endian in the map; read out into host order).
// Stream tracks: maxaram is the stream header cache, in bytes. Bank tracks: maxaram and maxmram
// are the sub-banks' budgets in KB (0 = none), purgemode 0 none, 1 least recently played, 2
// lowest priority.
struct MELVANETRACKINFO {
    uint32_t startingsample;
    uint16_t numsubbanks, purgemode;
    uint32_t muschecksum, maxaram, maxmram;
};

// One sub-bank of a bank track, as the map describes it (sizes in KB).
struct MELVANESUBBANKINFO {
    uint32_t muschecksum, priority, aramsize, mramsize;
};

// One sub-bank slot of a bank track's implementation.
struct MELVANESUBBANKSTATUS {
    MELVANESUBBANKINFO info;
    int32_t subbanknum;   // -1 = free
    int32_t ready;        // 1 when the data is usable
    int32_t external;     // 1 when the data is the caller's (not freed on removal)
    int32_t bankhandle;   // -1 until the data was accepted, then the sub-bank number
    void* filedata;
    uint32_t filebytes;   // bytes of filedata (the file may be shorter than asked)
    int32_t lastplaytime; // age key for purge mode 1 (nothing advances it)
};

// What a fade changes.
enum MELVANEFADEWHAT : int32_t {
    MELVANE_FADE_INVALID = 0,
    MELVANE_FADE_VOLUME = 1,
    MELVANE_FADE_SFXSENDLEVEL = 2,
    MELVANE_FADE_DRYLEVEL = 3,
    MELVANE_FADE_PITCHMULT = 4,
    MELVANE_FADE_STRETCHMULT = 5,
    MELVANE_FADE_CHANNELVOL = 6,
    MELVANE_FADE_PANANGLE = 7,
    MELVANE_FADE_PANDISTANCE = 8,
    MELVANE_FADE_PANSIZE = 9,
    MELVANE_FADE_PANTWIST = 10,
    MELVANE_FADE_MAXTYPES = 11,
};

// A music voice: one engine voice that queues the track's requests (the game's are patches).
class MelvaneVoice : public EngineObject {
public:
    virtual void Release() = 0;
    virtual void GetPlayStatus(float& currentRequest, double& position, double& length) = 0;
    virtual bool IsExpelled() = 0;
    virtual void SetGain(float gain) = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual void SetStretch(float stretch) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The request number the voice gives the play (negative when refused).
    virtual float Play(double startTime, double streamOffset, const void* header, const char* fileName,
                       uint32_t streamHandle, float expelMode) = 0;
    virtual void StopPlaying() = 0;
    virtual ~MelvaneVoice() = default;
    virtual void SetDryWetVolumes(float dry, float wet) = 0;
};

class MelvaneVoiceFactory {
public:
    virtual MelvaneVoice* CreateVoice(const void* header, int32_t maxRequests) = 0;
    virtual void Release() = 0;
    virtual ~MelvaneVoiceFactory() = default;
};

// A track's audio implementation.
class IMelvaneTrack : public EngineObject {
public:
    virtual ~IMelvaneTrack() = default;
    virtual void SetTrackInfo(const MELVANETRACKINFO* info) { if (info) mTrackInfo = *info; }
    virtual void UpdateStatus() { mUpdateStatus = 1; }
    virtual int32_t StopPlaying() = 0;
    virtual int32_t Pause(bool on) = 0;
    virtual int32_t CheckStatus() = 0;
    virtual int32_t GetMelvaneStatus(MELVANESTATUS* out) = 0;
    virtual int32_t ReadyForNewRequest() = 0;
    virtual int32_t TimeRemaining(int32_t index) = 0;
    virtual int32_t TimeBuffered() { return mStatus.timebuffered; }
    virtual int32_t Play(int32_t node, uint32_t sampleOffset, int32_t beat, int32_t unused, uint32_t duration) = 0;
    virtual float GetGain() const { return mGain; }
    virtual int32_t SetGain(float gain) = 0;
    virtual int32_t GetVolume() const { return mVolume; }
    virtual int32_t SetVolume(int32_t volume) = 0;
    // Channel sets: four values each (volume, or pan angle, distance, size, twist); -1 leaves one
    // unchanged. Implementations without channel sets answer fixed values.
    virtual void GetChannelsVolume(int32_t, int32_t out[4]) const { out[0] = mVolume, out[1] = out[2] = out[3] = -1; }
    virtual void GetChannelsPosition(int32_t, int32_t out[4]) const { out[0] = out[1] = out[2] = out[3] = 0; }
    virtual int32_t SetChannelsVolume(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t SetChannelsPosition(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t GetDryLevel() const { return mDryLevel; }
    virtual int32_t SetDryLevel(int32_t level) = 0;
    virtual int32_t GetFXSendLevel(int32_t) const { return mFXSendLevel; }
    virtual int32_t SetFXSendLevel(int32_t, int32_t) { return 0; }
    virtual int32_t GetPitchMult() const = 0;
    virtual int32_t SetPitchMult(int32_t pitch) = 0;
    virtual int32_t GetStretchMult() const { return 4096; }
    virtual int32_t SetStretchMult(int32_t) { return MELVANE_BADARG; }
    virtual int32_t GetHandle() const { return mHandle; }
    virtual void SetName(const char* name) = 0;
    virtual void SetFilePath(const char* path) = 0;
    virtual int32_t StreamCache(void* memory, int32_t size) = 0;
    virtual int32_t AttachInstance(int32_t, const char*) { return MELVANE_NOTPROVIDED; }
    virtual int32_t DetachInstance() { return MELVANE_NOTPROVIDED; }
    virtual int32_t GetNumSubBanks() const { return mTrackInfo.numsubbanks; }
    // Sub-bank slots (bank tracks; the others have none).
    virtual int32_t GetMaxSubBanks() const { return mMaxSubBanks; }
    virtual MELVANESUBBANKSTATUS* GetSubBankPtr(int32_t n) {
        for (int32_t i = 0; i < mMaxSubBanks && n >= 0; ++i)
            if (mSubBanks[i].subbanknum == n) return &mSubBanks[i];
        return nullptr;
    }
    virtual MELVANESUBBANKSTATUS* GetAvailSubBankPtr() {
        for (int32_t i = 0; i < mMaxSubBanks; ++i)
            if (mSubBanks[i].subbanknum < 0) return &mSubBanks[i];
        return nullptr;
    }
    // The loaded file of sub-bank n (bytes of it); the value DetachSubBankHeader gets back.
    virtual int32_t AddSubBank(int32_t, void*, uint32_t) { return MELVANE_BADARG; }
    virtual int32_t AddSubBankDone(int32_t) { return MELVANE_BADARG; }
    virtual int32_t DetachSubBankHeader(int32_t, int32_t) { return MELVANE_BADARG; }
    virtual int32_t RemoveSubBank(int32_t) { return MELVANE_BADARG; }

    int32_t mHandle = -1;
    int32_t mStatusCode = 0;
    int32_t mFXSendLevel = 0;
    float mGain = 1.0f;
    int32_t mDryLevel = 127;
    int32_t mVolume = 127;
    int32_t mMaxRequests = 1;
    int32_t mActiveRequests = 0;
    int32_t mUpdateStatus = 1;
    MELVANESTATUS mStatus{-1, 0, 0, -1, -1, 1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0};
    MELVANETRACKINFO mTrackInfo{};
    int32_t mMaxSubBanks = 0;
    MELVANESUBBANKSTATUS* mSubBanks = nullptr;
};

// Clock and files.
class IMelvaneToReal : public EngineObject {
public:
    enum SynchMode : int32_t { FILELOAD_SYNC = 0, FILELOAD_ASYNC = 1 };
    virtual ~IMelvaneToReal() = default;
    virtual uint32_t GetMilliseconds() = 0;
    virtual uint32_t GetMinStreamBufferSize() { return 8192; }
    // A buffer the load fills, null when it cannot start; `fileop` names the load.
    virtual void* LoadFile(const char* name, uint32_t& fileop, int32_t size) = 0;
    // 1 done, 0 still running, -1 failed (the buffer is then the caller's to free).
    virtual int32_t LoadFileDone(uint32_t fileop, void*& buffer) = 0;
    virtual void FreeFile(void* buffer) = 0;
    // Waits for a load to end (its buffer is then the caller's); the binding waits in the platform.
    virtual void WaitLoadFile(uint32_t fileop, void*& buffer) {
        while (LoadFileDone(fileop, buffer) == 0) {
        }
    }
    virtual bool FileExists(const char* name) = 0;
    virtual int32_t FileSize(const char* name) = 0;
    void SetSynchMode(SynchMode mode) { synchmode = mode; }
    SynchMode GetSynchMode() const { return synchmode; }
    SynchMode synchmode = FILELOAD_ASYNC;
};

// The engine lock.
class IMelvaneMutex : public EngineObject {
public:
    virtual ~IMelvaneMutex() = default;
    // 1 taken, 0 not; a timeout of 0 only tries.
    virtual int32_t Lock(const char* name, int32_t timeout) = 0;
    virtual void Unlock() = 0;
};

// Audio: makes the tracks' implementations.
class IMelvaneToSnd : public EngineObject {
public:
    virtual ~IMelvaneToSnd() = default;
    virtual int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t maxRequests, float bufferSeconds, uint32_t bytesPerMs,
                                      void* pool) = 0;
    virtual int32_t CreateBankTrack(IMelvaneTrack*&, int32_t /*subBanks*/, void*) { return MELVANE_NOTPROVIDED; }
};

using SongProgressCallback = void (*)(uint32_t idflags, int32_t section, int32_t part, int32_t node);
using EventReleaseCallback = void (*)(void* event, int32_t result);
using EventActionCallback = void (*)(uint32_t trackWord, int32_t id, int32_t value);

// The engine's memory hooks. The game installs its allocator (MelvaneToICoreAllocator).
using AllocHook = void* (*)(uint32_t size);
using FreeHook = void (*)(void* block);
void SetMemoryHooks(AllocHook alloc, FreeHook free);

// Factories of the three implementations, set by the binding before the link calls.
using MakeToSnd = IMelvaneToSnd* (*)(MelvaneVoiceFactory* factory);
using MakeMutex = IMelvaneMutex* (*)(void* params);
using MakeToReal = IMelvaneToReal* (*)(void* params);
void SetImplementationMakers(MakeToSnd toSnd, MakeMutex mutex, MakeToReal toReal);

// Beats per bar and bars of node `node` of the current project (the one whose track is being
// served); false for a node it does not have.
bool NodeBeats(int32_t node, uint32_t& beats, uint32_t& bars);

// The clock and file implementation linked (null before MELVANE_linktofilesys).
IMelvaneToReal* LinkedToReal();

// What the service passes have done (the bench and tests read them).
struct ServiceCounters {
    uint32_t timercalls, taskcalls, timerskips, taskskips;
};
ServiceCounters GetServiceCounters();

}  // namespace Melvane

// ---- the public operations ----
int32_t MELVANE_linktoaudiosys(Melvane::MelvaneVoiceFactory* voiceFactory);
int32_t MELVANE_linktothreadsys(void* params);
int32_t MELVANE_linktofilesys(void* params);
void MELVANE_unlinkfromaudiosys();
void MELVANE_unlinkfromthreadsys();
void MELVANE_unlinkfromfilesys();
void MELVANE_setautoverify(int32_t flag);
void MELVANE_callbacks(Melvane::SongProgressCallback songprogress, Melvane::EventReleaseCallback eventrelease,
                       Melvane::EventActionCallback eventaction);
// The map image stays the caller's and must outlive the project; `size` bounds every read.
int32_t MELVANE_addmapfile(const void* image, uint32_t size);
int32_t MELVANE_createstreamtrack(uint32_t id, const char* fileName, int32_t latency);
Melvane::IMelvaneTrack* MELVANE_createstreamimp(uint32_t id, int32_t maxRequests, float bufferSeconds);
Melvane::IMelvaneTrack* MELVANE_createstreamimplementation(uint32_t id, int32_t maxRequests, float bufferSeconds, void* pool);
// A bank track (serviced on the timer pass) with its implementation holding `subBanks` sub-bank
// slots; its sub-banks are fileName without its last four characters, the number and ".mus".
// The game makes only stream tracks; tests and tools make bank tracks.
int32_t MELVANE_createbanktrack(uint32_t id, const char* fileName, int32_t subBanks);
int32_t MELVANE_event(uint32_t id, uint32_t eventNumber);
int32_t MELVANE_control(uint32_t id, int32_t value);
int32_t MELVANE_jump(uint32_t id, int32_t node);
int32_t MELVANE_pause(uint32_t id, int32_t on);
int32_t MELVANE_status(uint32_t id, Melvane::MELVANESTATUS* status);
int32_t MELVANE_numtracks(uint32_t projectMask);
int32_t MELVANE_destroy(uint32_t id);
uint32_t MELVANE_milliseconds();
// 1 when taken; MELVANE_NOLOCK without a lock implementation.
int32_t MELVANE_lock(const char* name, int32_t timeout);
void MELVANE_unlock();

// The two service passes (the binding's service thread and audio-engine timer call them).
void MELVANEI_servicetask();
void MELVANEI_servzezezaro();
