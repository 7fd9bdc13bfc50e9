#include "melvaneztaudiocore/MelvaneZtAudioCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "melvane/MelvaneInternal.h"
#include "zt/audio/core/StreamPool.h"
#include "zt/audio/core/System.h"
#include "ztfilesystem/FileSystem.h"

namespace Melvane {

namespace core = zt::audio::core;
namespace fs = zt::core::filesys;

Qe::Allocator::ICoreAllocator* MelvaneToICoreAllocator::memimp = nullptr;
uint32_t MelvaneToICoreAllocator::memimpflags = 0;
uint32_t MelvaneToDERuvavEdid::sPoolCounter = 0x6D766E30;  // "mvn0"

namespace {

void* AllocHookFn(uint32_t size) {
    Qe::Allocator::ICoreAllocator* a = MelvaneToICoreAllocator::memimp;
    return a ? a->Alloc(size, "Melvane", MelvaneToICoreAllocator::memimpflags, 16, 0) : nullptr;
}
void FreeHookFn(void* p) {
    if (MelvaneToICoreAllocator::memimp) MelvaneToICoreAllocator::memimp->Free(p, 0);
}

IMelvaneToSnd* MakeSnd(MelvaneVoiceFactory* factory) { return new MelvaneToDERuvavEdid(factory); }
IMelvaneMutex* MakeLock(void*) { return new MelvaneToQeThread(); }
IMelvaneToReal* MakeReal(void* params) {
    return new MelvaneToZTFileSystem(static_cast<const Qe::Thread::ThreadParameters*>(params));
}

void ZtacTimerClientFunc(void* context, float period) { static_cast<DERuvavEdidTimer*>(context)->Update(period); }

}  // namespace

void MelvaneToICoreAllocator::SetCoreAllocator(Qe::Allocator::ICoreAllocator* allocator, uint32_t flags) {
    memimp = allocator, memimpflags = flags;
    SetMemoryHooks(&AllocHookFn, &FreeHookFn);
    SetImplementationMakers(&MakeSnd, &MakeLock, &MakeReal);
}

// ---- locks ----

AudioCoreLock::AudioCoreLock() : pSystem(core::System::spInstance) { Lock(); }
AudioCoreLock::~AudioCoreLock() {
    while (mHeld > 0) Unlock();
}
void AudioCoreLock::Lock() {
    if (pSystem) pSystem->Lock(), ++mHeld;
}
void AudioCoreLock::Unlock() {
    if (pSystem && mHeld > 0) pSystem->Unlock(), --mHeld;
}

int32_t MelvaneToQeThread::Lock(const char*, int32_t timeout) {
    const Qe::Thread::ThreadTime deadline = timeout == 0 ? Qe::Thread::kTimeoutImmediate : Qe::Thread::kTimeoutNone;
    return mMutex.Lock(deadline) >= 1 ? 1 : 0;
}
void MelvaneToQeThread::Unlock() { mMutex.Unlock(); }

// ---- clock and files ----

void ZTCoreAsyncOp::OpenFile(const char* name, int32_t size) {
    fileop = MELVANEI_random();
    if (fileop == kLoadDoneMarker || fileop == kNoFileOp || fileop == 0) fileop = 1;
    opening = 1, reading = 0, closing = 0, failed = 0;
    filesize = size;
    busy = 1;
    op.Open(name, 0);
}

void ZTCoreAsyncOp::Clear() {
    busy = 0, fileop = 0, filesize = -1, filehandle = nullptr, opening = reading = closing = failed = 0;
}

MelvaneToZTFileSystem::MelvaneToZTFileSystem(const Qe::Thread::ThreadParameters* params, bool serviceThread) {
    mStart = Qe::Thread::GetThreadTime();
    keepRunning = 1;
    if (!serviceThread) return;
    mThreadStarted = true;
    Qe::Thread::ThreadParameters p;
    if (params) p = *params;
    p.mpName = params && params->mpName && params->mpName[0] ? params->mpName : "melvane service";
    syncTaskThread.Begin(&ServiceTaskThreadFunc, this, &p);
}

MelvaneToZTFileSystem::~MelvaneToZTFileSystem() {
    keepRunning = 0;
    if (mThreadStarted) syncTaskThread.WaitForEnd();
    // A load still running finishes before its buffer goes.
    if (asyncOp.busy) {
        asyncOp.op.GetStatus(Qe::Thread::kTimeoutNone);
        if (asyncOp.filehandle) delete asyncOp.filehandle;
    }
    FreeFile(mBuffer);
}

int32_t MelvaneToZTFileSystem::ServiceTaskThreadFunc(void* context) {
    auto* self = static_cast<MelvaneToZTFileSystem*>(context);
    Qe::Thread::SetThreadPriority(0);
    while (self->keepRunning.load()) {
        MELVANEI_servicetask();
        Qe::Thread::ThreadSleep(50);
    }
    return 0;
}

uint32_t MelvaneToZTFileSystem::GetMilliseconds() { return uint32_t(Qe::Thread::GetThreadTime() - mStart); }

bool MelvaneToZTFileSystem::FileExists(const char* name) { return name && fs::Exists(name); }
int32_t MelvaneToZTFileSystem::FileSize(const char* name) {
    if (!name) return -1;
    const uint64_t size = fs::GetSize(name);
    return size > 0x7FFFFFFFull ? -1 : int32_t(size);
}

void* MelvaneToZTFileSystem::LoadFile(const char* name, uint32_t& fileop, int32_t size) {
    if (asyncOp.busy || !name) return nullptr;
    const int32_t fileSize = FileSize(name);
    if (fileSize < 1) return nullptr;
    // A size past the file reads the whole file.
    if (size < 1 || size > fileSize) size = fileSize;
    void* buffer = MemAlloc(uint32_t(size));
    if (!buffer) return nullptr;
    std::memset(buffer, 0, size_t(size));
    mBuffer = buffer;
    asyncOp.OpenFile(name, size);
    fileop = asyncOp.fileop;
    if (synchmode == FILELOAD_SYNC) {
        void* out = buffer;
        int32_t r;
        while ((r = LoadFileDone(fileop, out)) == 0) Qe::Thread::ThreadSleep(1);
        fileop = kLoadDoneMarker;
        if (r < 0) {
            FreeFile(out);
            return nullptr;
        }
    }
    return buffer;
}

int32_t MelvaneToZTFileSystem::LoadFileDone(uint32_t fileop, void*& buffer) {
    if (fileop == kLoadDoneMarker) return 1;
    if (!asyncOp.busy || fileop != asyncOp.fileop) return 1;
    const fs::OpStatus status = asyncOp.op.GetStatus();
    if (status == fs::OPSTATUS_PENDING) return 0;
    buffer = mBuffer;
    if (asyncOp.opening) {
        asyncOp.opening = 0;
        asyncOp.filehandle = status == fs::OPSTATUS_COMPLETE ? asyncOp.op.GetResultHandle() : nullptr;
        if (!asyncOp.filehandle) {
            asyncOp.Clear();
            mBuffer = nullptr;
            return -1;
        }
        asyncOp.reading = 1;
        asyncOp.op.Read(asyncOp.filehandle, mBuffer, 0, uint64_t(asyncOp.filesize));
        return 0;
    }
    if (asyncOp.reading) {
        asyncOp.reading = 0;
        // A read that failed or came up short fails the load once the file is closed.
        asyncOp.failed = status != fs::OPSTATUS_COMPLETE || asyncOp.op.GetResultSize() != uint64_t(asyncOp.filesize);
        asyncOp.closing = 1;
        asyncOp.op.Close(asyncOp.filehandle);
        return 0;
    }
    const bool failed = asyncOp.failed;
    asyncOp.Clear();
    mBuffer = nullptr;
    return failed ? -1 : 1;
}

void MelvaneToZTFileSystem::FreeFile(void* buffer) { MemFree(buffer); }

void MelvaneToZTFileSystem::WaitLoadFile(uint32_t fileop, void*& buffer) {
    while (LoadFileDone(fileop, buffer) == 0) Qe::Thread::ThreadSleep(1);
}

void* MelvaneToZTFileSystem::LoadFileSync(const char* name, int32_t size) {
    const SynchMode mode = synchmode;
    synchmode = FILELOAD_SYNC;
    uint32_t op = 0;
    void* data = LoadFile(name, op, size);
    synchmode = mode;
    return data;
}

// ---- the timer ----

DERuvavEdidTimer::DERuvavEdidTimer() {
    core::System* system = core::System::spInstance;
    if (!system) return;
    AudioCoreLock lock;
    mAdded = system->mTimerManager.AddTimer(&mTimerHandle, &ZtacTimerClientFunc, this, "melvane timer", core::TIMERSTAGE_BEFORECOMMANDS,
                                            core::TIMERVISIBILITY_SHOWN) == 0;
}

DERuvavEdidTimer::~DERuvavEdidTimer() {
    if (!mAdded || !core::System::spInstance) return;
    AudioCoreLock lock;
    core::System::spInstance->mTimerManager.RemoveTimer(&mTimerHandle);
}

void DERuvavEdidTimer::Update(float seconds) {
    if (mTimeOfThisCall > mLastTimerCall + 0.01f) {
        MELVANEI_servzezezaro();
        mLastTimerCall = mTimeOfThisCall;
    }
    mTimeOfThisCall += seconds;
}

// ---- the audio link ----

uint32_t MelvaneToDERuvavEdid::PoolBytes(float bufferSeconds, uint32_t bytesPerMs) {
    const double rate = bytesPerMs ? double(bytesPerMs) : 48.0;
    const double bytes = double(bufferSeconds) * 1000.0 * rate;
    uint32_t size = bytes >= 4294967295.0 ? 0xFFFFFFF0u : uint32_t(bytes);
    size = std::max<uint32_t>(size, 6144);
    return std::min<uint32_t>((size + 15u) & ~15u, 0xFFFFFFF0u);
}

int32_t MelvaneToDERuvavEdid::CreateBankTrack(IMelvaneTrack*& out, int32_t subBanks, void*) {
    AudioCoreLock lock;
    auto* track = new MelvaneTrackDERuvavEdidBank(mpVoiceFactory, subBanks);
    if (!track) return MELVANE_NOMEM;
    if (track->GetMaxSubBanks() < 1) {
        delete track;
        return MELVANE_NOMEM;
    }
    out = track;
    return 0;
}

int32_t MelvaneToDERuvavEdid::CreateStreamTrack(IMelvaneTrack*& out, int32_t maxRequests, float bufferSeconds, uint32_t bytesPerMs,
                                                void*) {
    AudioCoreLock lock;
    auto* track = new MelvaneTrackDERuvavEdidStream(mpVoiceFactory, maxRequests);
    if (!track) return MELVANE_NOMEM;
    core::System* system = core::System::spInstance;
    if (bufferSeconds != 0.0f && system) {
        const uint32_t id = sPoolCounter;
        core::StreamPool* pool =
            core::StreamPool::CreateInstance(id, 1, PoolBytes(bufferSeconds, bytesPerMs), std::max(1, maxRequests), system, system->mpAllocator);
        if (pool) {
            track->SetStreamPool(pool);
            track->AttachInstance(int32_t(id), nullptr);
            ++sPoolCounter;
        }
    }
    out = track;
    return 0;
}

// ---- tracks ----

MelvaneTrackDERuvavEdid::MelvaneTrackDERuvavEdid(MelvaneVoiceFactory* factory, int32_t maxRequests, int32_t maxVoices)
    : mMaxVoices(std::clamp(maxVoices, 1, kMaxVoices)), mpVoiceFactory(factory) {
    mMaxRequests = std::max(1, maxRequests);
    void* memory = MemAlloc(uint32_t(sizeof(MELVANEQUEUEINFO) * uint32_t(mMaxRequests)));
    if (!memory) {
        mMaxRequests = 0;
        return;
    }
    mRequests = static_cast<MELVANEQUEUEINFO*>(memory);
    for (int32_t i = 0; i < mMaxRequests; ++i) new (&mRequests[i]) MELVANEQUEUEINFO();
}

MelvaneTrackDERuvavEdid::~MelvaneTrackDERuvavEdid() {
    AudioCoreLock lock;
    MemFree(mRequests);
    mRequests = nullptr;
    ReleaseVoices();
}

MelvaneVoice* MelvaneTrackDERuvavEdid::CreateVoice(const void* header) {
    if (!mpVoiceFactory || mNumVoices >= mMaxVoices) return nullptr;
    MelvaneVoice* v = mpVoiceFactory->CreateVoice(header, mMaxRequests);
    if (!v) return nullptr;
    std::memmove(mVoiceData + 1, mVoiceData, sizeof(MelvaneVoice*) * size_t(mNumVoices));
    mVoiceData[0] = v;
    ++mNumVoices;
    UpdateSendGain();
    return v;
}

void MelvaneTrackDERuvavEdid::ReleaseExpelledVoices() {
    AudioCoreLock lock;
    for (int32_t i = 0; i < mNumVoices;) {
        if (!mVoiceData[i]->IsExpelled()) {
            ++i;
            continue;
        }
        mVoiceData[i]->Release();
        std::memmove(mVoiceData + i, mVoiceData + i + 1, sizeof(MelvaneVoice*) * size_t(mNumVoices - i - 1));
        --mNumVoices;
    }
}

void MelvaneTrackDERuvavEdid::ReleaseVoices() {
    for (int32_t i = 0; i < mNumVoices; ++i) mVoiceData[i]->Release();
    mNumVoices = 0;
}

void MelvaneTrackDERuvavEdid::PushRequest(uint32_t duration, float handle, int32_t node, int32_t beat, int32_t subbank) {
    if (mMaxRequests <= 0) return;
    for (int32_t i = mMaxRequests - 1; i > 0; --i) mRequests[i] = mRequests[i - 1];
    MELVANEQUEUEINFO e;
    e.duration = duration, e.requesthandle = handle, e.timeremaining = duration, e.node = node, e.beat = beat, e.subbank = subbank;
    NodeBeats(node, e.beats, e.bars);
    mRequests[0] = e;
}

int32_t MelvaneTrackDERuvavEdid::CheckStatus() {
    AudioCoreLock lock;
    ReleaseExpelledVoices();
    mStatus = MELVANESTATUS{};
    mStatus.playingnode = mStatus.currentnode = mStatus.currentrequest = -1;
    mStatus.readyforrequest = 1;
    float current = 0.0f;
    double position = 0.0, length = 0.0;
    if (MelvaneVoice* v = Newest()) v->GetPlayStatus(current, position, length);
    int32_t count = 0;
    for (int32_t i = 0; i < mMaxRequests; ++i) {
        ++count;
        MELVANEQUEUEINFO& e = mRequests[i];
        if (e.requesthandle == -1.0f) break;
        uint32_t left;
        if (e.requesthandle < current) left = 0;
        else if (e.requesthandle == current) left = uint32_t(std::max(0.0, std::floor(1000.0 * (length - position))));
        else left = e.duration;
        if (left == 0) {
            e = MELVANEQUEUEINFO{};
            break;
        }
        e.timeremaining = left;
        mStatus.timeleftinnode = left;
        mStatus.timeremaining += int32_t(left);
        if (e.node >= 0) mStatus.playingnode = e.node, mStatus.playingbeat = e.beat;
    }
    mActiveRequests = count;
    if (mMaxRequests > 0 && mRequests[0].requesthandle != -1.0f) {
        mStatus.currentnode = mRequests[0].node;
        mStatus.currentrequest = int32_t(mRequests[0].requesthandle);
    }
    // The playing (oldest active) request gives the node's length.
    for (int32_t i = mMaxRequests - 1; i >= 0; --i)
        if (mRequests[i].requesthandle != -1.0f) {
            mStatus.nodeduration = mRequests[i].duration;
            mStatus.numbeats = int32_t(mRequests[i].beats), mStatus.numbars = int32_t(mRequests[i].bars);
            break;
        }
    if (count >= mMaxRequests) mStatus.readyforrequest = 0;
    mUpdateStatus = 0;
    return 0;
}

int32_t MelvaneTrackDERuvavEdid::GetMelvaneStatus(MELVANESTATUS* out) {
    if (mUpdateStatus) CheckStatus();
    MELVANESTATUS s = mStatus;
    const uint32_t bars = uint32_t(s.numbars), beats = uint32_t(s.numbeats);
    s.barduration = bars ? s.nodeduration / bars : 0;
    s.beatduration = (beats * bars) != 0 ? s.nodeduration / (beats * bars) : 0;
    s.playingbeat = s.beatduration ? int32_t((s.nodeduration - std::min(s.timeleftinnode, s.nodeduration)) / s.beatduration + 1) : 0;
    s.timeleftinbar = s.barduration ? (s.timeleftinnode + 1) % s.barduration : 0;
    s.timeleftinbeat = s.beatduration ? (s.timeleftinnode + 1) % s.beatduration : 0;
    if (mPitchMult != 4096 || mStretchMult != 4096) {
        const double factor = mPitchMult > 0 ? (4096.0 / mPitchMult) * (mStretchMult / 4096.0) : 0.0;
        auto scale = [&](uint32_t v) { return factor == 0.0 ? 0x7FFFFFFFu : uint32_t(std::min(double(v) * factor, 2147483647.0)); };
        s.nodeduration = scale(s.nodeduration), s.barduration = scale(s.barduration), s.beatduration = scale(s.beatduration);
        s.timeleftinnode = scale(s.timeleftinnode), s.timeleftinbar = scale(s.timeleftinbar), s.timeleftinbeat = scale(s.timeleftinbeat);
        s.timebuffered = int32_t(scale(uint32_t(std::max(0, s.timebuffered))));
        s.timeremaining = int32_t(scale(uint32_t(std::max(0, s.timeremaining))));
    }
    if (out) *out = s;
    return 1;
}

int32_t MelvaneTrackDERuvavEdid::ReadyForNewRequest() {
    if (mUpdateStatus) CheckStatus();
    return mStatus.readyforrequest;
}

int32_t MelvaneTrackDERuvavEdid::TimeRemaining(int32_t i) {
    if (mUpdateStatus) CheckStatus();
    if (i < 0) return mStatus.timeremaining;
    if (i >= mMaxRequests || mRequests[i].requesthandle == -1.0f) return MELVANE_BADARG;
    return int32_t(mRequests[i].timeremaining);
}

int32_t MelvaneTrackDERuvavEdid::SetGain(float gain) {
    if (!(gain >= 0.0f && gain <= 1.0f)) return MELVANE_BADARG;
    if (gain != mGain) {
        mGain = gain;
        UpdateSendGain();
    }
    return 0;
}

int32_t MelvaneTrackDERuvavEdid::SetVolume(int32_t volume) {
    if (volume < 0 || volume > 127) return MELVANE_BADARG;
    if (volume == mVolume) return 0;
    if (mVolume < 0) return MELVANE_REFUSED;
    mVolume = volume;
    UpdateSendGain();
    return 0;
}

int32_t MelvaneTrackDERuvavEdid::SetDryLevel(int32_t level) {
    if (level < 0 || level > 127) return MELVANE_BADARG;
    if (level == mDryLevel) return 0;
    if (mDryLevel < 0) return MELVANE_REFUSED;
    mDryLevel = level;
    UpdateSendGain();
    return 0;
}

void MelvaneTrackDERuvavEdid::UpdateSendGain() {
    AudioCoreLock lock;
    const float g = mGain * float(mDryLevel) / 127.0f * float(mVolume) / 127.0f;
    for (int32_t i = 0; i < mNumVoices; ++i) mVoiceData[i]->SetGain(g);
}

int32_t MelvaneTrackDERuvavEdid::SetPitchMult(int32_t pitch) {
    if (pitch < 0 || pitch > 0x4000) return MELVANE_BADARG;
    if (pitch == mPitchMult || mPitchMult < 0) return MELVANE_REFUSED;
    mPitchMult = pitch;
    AudioCoreLock lock;
    if (MelvaneVoice* v = Newest()) v->SetPitch(float(pitch) / 4096.0f);
    return 0;
}

int32_t MelvaneTrackDERuvavEdid::StopPlaying() {
    AudioCoreLock lock;
    if (MelvaneVoice* v = Newest()) {
        v->StopPlaying();
        v->Release();
        std::memmove(mVoiceData, mVoiceData + 1, sizeof(MelvaneVoice*) * size_t(mNumVoices - 1));
        --mNumVoices;
    }
    for (int32_t i = 0; i < mMaxRequests; ++i) mRequests[i] = MELVANEQUEUEINFO{};
    mStatus.readyforrequest = 1;
    mUpdateStatus = 1;
    return 0;
}

int32_t MelvaneTrackDERuvavEdid::Pause(bool on) {
    AudioCoreLock lock;
    if (MelvaneVoice* v = Newest()) on ? v->Pause() : v->Resume();
    return 0;
}

void MelvaneTrackDERuvavEdid::SetName(const char* name) { std::snprintf(mName, sizeof mName, "%s", name ? name : ""); }

// ---- the stream track ----

MelvaneTrackDERuvavEdidStream::~MelvaneTrackDERuvavEdidStream() {
    AudioCoreLock lock;
    ReleaseVoices();
    IMelvaneToReal* real = LinkedToReal();
    if (mFileOp != kNoFileOp && real) {
        // The load finishes into its buffer, which goes with the track.
        void* buffer = nullptr;
        lock.Unlock();
        while (real->LoadFileDone(mFileOp, buffer) == 0) Qe::Thread::ThreadSleep(1);
        lock.Lock();
        if (buffer && buffer != mCacheMem) real->FreeFile(buffer);
    }
    if (mOwnCacheMem && mCacheMem) MemFree(mCacheMem);
    mCacheMem = nullptr;
    if (mStreamPool) mStreamPool->Release();
    mStreamPool = nullptr;
}

void MelvaneTrackDERuvavEdidStream::SetFilePath(const char* path) { std::snprintf(mPath, sizeof mPath, "%s", path ? path : ""); }

int32_t MelvaneTrackDERuvavEdidStream::StreamCache(void* memory, int32_t size) {
    if (size < 0) {
        mCacheMem = static_cast<uint8_t*>(memory), mCacheSize = 0, mOwnCacheMem = false;
        return 0;
    }
    if (memory) {
        mCacheMem = static_cast<uint8_t*>(memory), mCacheSize = size, mOwnCacheMem = false;
        return 0;
    }
    IMelvaneToReal* real = LinkedToReal();
    if (mFileOp != kNoFileOp || !real) return MELVANE_NOTNOW;
    uint32_t op = kNoFileOp;
    void* buffer = real->LoadFile(mPath, op, size);
    if (!buffer) {
        // One load runs at a time: a file that is there is loaded on a later pass.
        if (real->FileExists(mPath)) return MELVANE_NOTNOW;
        mCacheFailed = true;
        return MELVANE_NOFILE;
    }
    // The size the load reads: the file's own when the track asked for more.
    const int32_t fileSize = real->FileSize(mPath);
    mCacheSize = size < 1 || size > fileSize ? fileSize : size;
    if (op == kLoadDoneMarker) {
        mCacheMem = static_cast<uint8_t*>(buffer), mOwnCacheMem = true;
    } else {
        mFileOp = op;
    }
    return 0;
}

int32_t MelvaneTrackDERuvavEdidStream::CheckStatus() {
    if (mFileOp != kNoFileOp) {
        if (IMelvaneToReal* real = LinkedToReal()) {
            void* buffer = nullptr;
            const int32_t r = real->LoadFileDone(mFileOp, buffer);
            if (r != 0) {
                mFileOp = kNoFileOp;
                if (r > 0 && buffer) {
                    mCacheMem = static_cast<uint8_t*>(buffer), mOwnCacheMem = true;
                } else {
                    real->FreeFile(buffer);
                    mCacheFailed = true;
                }
            }
        }
    }
    return MelvaneTrackDERuvavEdid::CheckStatus();
}

const uint8_t* MelvaneTrackDERuvavEdidStream::FindStreamRecord(const uint8_t* cache, uint32_t size, uint32_t sampleOffset) {
    if (!cache) return nullptr;
    for (uint64_t at = kMusHeaderBytes; at + kMusRecordBytes <= size; at += kMusRecordBytes) {
        const auto* r = reinterpret_cast<const MELVANENODEOFFSETS*>(cache + at);
        const uint32_t key = uint32_t(r->snsoffset) ? uint32_t(r->snsoffset) : uint32_t(r->snroffset);
        if (key >= sampleOffset) return cache + at;
    }
    return nullptr;
}

int32_t MelvaneTrackDERuvavEdidStream::Play(int32_t node, uint32_t sampleOffset, int32_t beat, int32_t, uint32_t duration) {
    AudioCoreLock lock;
    if (mFileOp != kNoFileOp) return MELVANE_NOTNOW;
    if (!mCacheMem) {
        if (mCacheFailed) return MELVANE_NOFILE;
        lock.Unlock();
        StreamCache(nullptr, int32_t(std::min<uint32_t>(mTrackInfo.maxaram, 0x7FFFFFFF)));
        lock.Lock();
        return mCacheMem ? Play(node, sampleOffset, beat, 0, duration) : MELVANE_NOTNOW;
    }
    const uint8_t* rec = FindStreamRecord(mCacheMem, uint32_t(mCacheSize), sampleOffset);
    if (!rec) return MELVANE_BADARG;
    const auto* r = reinterpret_cast<const MELVANENODEOFFSETS*>(rec);
    const uint64_t headerAt = 16ull * uint32_t(r->snroffset);
    // The header's fixed words must lie in the cache.
    if (headerAt + 16 > uint64_t(mCacheSize)) return MELVANE_BADARG;
    ReleaseExpelledVoices();
    const uint8_t* header = mCacheMem + headerAt;
    MelvaneVoice* v = Newest();
    if (!v) v = CreateVoice(header);
    if (!v) return MELVANE_FULL;
    const float handle = v->Play(0.001, 128.0 * double(uint32_t(r->snsoffset)), header, mPath, uint32_t(mHandle), 0.0f);
    if (handle >= 0.0f) {
        PushRequest(duration, handle, node, beat);
        mStatus.readyforrequest = 0;
    }
    mUpdateStatus = 1;
    UpdateSendGain();
    return int32_t(handle);
}

int32_t MelvaneTrackDERuvavEdidStream::AttachInstance(int32_t id, const char*) {
    if (mHandle != -1) return MELVANE_PRESENT;
    mHandle = id;
    mUpdateStatus = 1;
    return 0;
}

int32_t MelvaneTrackDERuvavEdidStream::DetachInstance() {
    if (mHandle == -1) return -43;
    const int32_t id = mHandle;
    mHandle = -1;
    return id;
}

// ---- the bank track ----

MelvaneTrackDERuvavEdidBank::MelvaneTrackDERuvavEdidBank(MelvaneVoiceFactory* factory, int32_t subBanks)
    : MelvaneTrackDERuvavEdid(factory, subBanks, subBanks) {
    const int32_t n = std::max(1, subBanks);
    void* memory = MemAlloc(uint32_t(sizeof(MELVANESUBBANKSTATUS) * uint32_t(n)));
    if (!memory) return;
    mSubBanks = static_cast<MELVANESUBBANKSTATUS*>(memory);
    mMaxSubBanks = n;
    for (int32_t i = 0; i < n; ++i) {
        mSubBanks[i] = MELVANESUBBANKSTATUS{};
        mSubBanks[i].subbanknum = -1, mSubBanks[i].bankhandle = -1;
    }
}

MelvaneTrackDERuvavEdidBank::~MelvaneTrackDERuvavEdidBank() {
    AudioCoreLock lock;
    // The voices go before the data they play.
    ReleaseVoices();
    for (int32_t i = 0; i < mMaxSubBanks; ++i)
        if (mSubBanks[i].subbanknum >= 0) RemoveSubBank(mSubBanks[i].subbanknum);
    MemFree(mSubBanks);
    mSubBanks = nullptr, mMaxSubBanks = 0;
}

int32_t MelvaneTrackDERuvavEdidBank::Play(int32_t node, uint32_t sampleOffset, int32_t beat, int32_t, uint32_t duration) {
    AudioCoreLock lock;
    const int32_t sub = int32_t(sampleOffset >> 16);
    MELVANESUBBANKSTATUS* slot = GetSubBankPtr(sub);
    if (!slot || slot->bankhandle < 0 || !slot->filedata) return MELVANE_REFUSED;
    const auto* file = static_cast<const uint8_t*>(slot->filedata);
    const MELVANENODEOFFSETS* r = FindBankRecord(file, slot->filebytes, sampleOffset & 0xFFFF, uint32_t(std::max(beat, 0)));
    if (!r) return MELVANE_BADARG;
    ReleaseExpelledVoices();
    const uint8_t* header = file + 16ull * uint32_t(r->snroffset);
    MelvaneVoice* v = Newest();
    if (!v) v = CreateVoice(header);
    if (!v) return MELVANE_FULL;
    mPatchNum = beat + int32_t(uint16_t(r->index)) - 1;
    const float handle = v->Play(0.001, double(uint32_t(r->snsoffset)), header, nullptr, 0, 1.0f);
    if (handle >= 0.0f) {
        PushRequest(duration, handle, node, beat, sub);
        mStatus.readyforrequest = 0;
    }
    mUpdateStatus = 1;
    UpdateSendGain();
    return int32_t(handle);
}

int32_t MelvaneTrackDERuvavEdidBank::TimeRemaining(int32_t i) {
    if (mUpdateStatus) CheckStatus();
    return i == 0 ? mStatus.timeremaining : MELVANE_REFUSED;
}

int32_t MelvaneTrackDERuvavEdidBank::StopPlaying() {
    const int32_t r = MelvaneTrackDERuvavEdid::StopPlaying();
    mHandle = -1;
    return r;
}

int32_t MelvaneTrackDERuvavEdidBank::AddSubBank(int32_t n, void* data, uint32_t bytes) {
    MELVANESUBBANKSTATUS* slot = GetSubBankPtr(n);
    if (!slot) return MELVANE_BADARG;
    slot->filedata = data, slot->filebytes = bytes;
    return 0;
}

int32_t MelvaneTrackDERuvavEdidBank::AddSubBankDone(int32_t n) {
    MELVANESUBBANKSTATUS* slot = GetSubBankPtr(n);
    if (!slot) return MELVANE_BADARG;
    slot->bankhandle = n;
    return 1;
}

void MelvaneTrackDERuvavEdidBank::ReleaseVoicesPlaying(int32_t n) {
    bool playing = false;
    for (int32_t i = 0; i < mMaxRequests; ++i) playing = playing || (mRequests[i].requesthandle != -1.0f && mRequests[i].subbank == n);
    if (!playing) return;
    // Released under the audio lock, the voices are gone before the mixer reads again.
    ReleaseVoices();
    for (int32_t i = 0; i < mMaxRequests; ++i) mRequests[i] = MELVANEQUEUEINFO{};
    mStatus.readyforrequest = 1;
    mUpdateStatus = 1;
}

int32_t MelvaneTrackDERuvavEdidBank::RemoveSubBank(int32_t n) {
    AudioCoreLock lock;
    MELVANESUBBANKSTATUS* slot = GetSubBankPtr(n);
    if (!slot) return MELVANE_BADARG;
    ReleaseVoicesPlaying(n);
    if (!slot->external) MemFree(slot->filedata);
    *slot = MELVANESUBBANKSTATUS{};
    slot->subbanknum = -1, slot->bankhandle = -1;
    return 0;
}

int32_t MelvaneTrackDERuvavEdidBank::AttachSubBank(int32_t n, void* data, uint32_t bytes) {
    if (n < 0 || !data || GetSubBankPtr(n)) return MELVANE_BADARG;
    MELVANESUBBANKSTATUS* slot = GetAvailSubBankPtr();
    if (!slot) return MELVANE_FULL;
    *slot = MELVANESUBBANKSTATUS{};
    slot->info.priority = 100;
    slot->subbanknum = n, slot->ready = 1, slot->external = 1, slot->bankhandle = n;
    slot->filedata = data, slot->filebytes = bytes;
    return 0;
}

void* MelvaneTrackDERuvavEdidBank::DetachSubBank(int32_t n) {
    AudioCoreLock lock;
    MELVANESUBBANKSTATUS* slot = GetSubBankPtr(n);
    if (!slot) return nullptr;
    ReleaseVoicesPlaying(n);
    void* data = slot->filedata;
    *slot = MELVANESUBBANKSTATUS{};
    slot->subbanknum = -1, slot->bankhandle = -1;
    return data;
}

}  // namespace Melvane
