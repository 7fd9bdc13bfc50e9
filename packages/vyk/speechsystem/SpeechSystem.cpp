#include "speechsystem/SpeechSystem.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "dulk/System.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "zt/audio/core/StreamPool.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "ztbigfile/Big.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;

EngineLock::EngineLock(core::System* s) : system(s) {
    if (system) system->Lock();
}
EngineLock::~EngineLock() {
    if (system) system->Unlock();
}

SpeechSystem* SpeechSystem::mpSpeechSystem = nullptr;

namespace {

void* MemAlloc(uint32_t size) { return ::operator new[](size, dizov::kMemCategory_Audio, "SpeechAlloc", 0); }
void MemFree(void* memory) { dizov::Free(memory); }

// An archive loaded whole: entry i's bytes and size; false when the archive or the entry is not sound.
bool ArchiveEntry(const void* data, uint32_t size, uint32_t i, uint8_t** bytes, uint32_t* length, const char** name) {
    zt::core::Big big;
    big.SetFile(data, nullptr, size);
    if (big.Check(size) != zt::core::Big::eCheck::kOk || i >= big.GetCount()) return false;
    uint64_t offset = 0, entrySize = 0;
    const uint8_t* cursor = nullptr;
    int32_t index = -1;
    const char* entryName = big.LocateEntry(nullptr, i, &offset, &entrySize, &cursor, &index);
    if (!entryName || offset + entrySize > size) return false;
    *bytes = static_cast<uint8_t*>(const_cast<void*>(data)) + offset;
    *length = uint32_t(entrySize);
    if (name) *name = entryName;
    return true;
}

uint32_t ArchiveCount(const void* data, uint32_t size) {
    zt::core::Big big;
    big.SetFile(data, nullptr, size);
    return big.Check(size) == zt::core::Big::eCheck::kOk ? big.GetCount() : 0;
}

}  // namespace

bool IsSafeSpeechFileName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 3 && n <= 49 && core::SndPlayer1::IsSafeStreamName(name);
}

// --- SpeechInstance ------------------------------------------------------------------------------

SpeechInstance::SpeechInstance(SpeechSystem* owner) : mOwner(owner) {
    for (tSpeechProject& p : mSpeechProject) p.Reset();
    mpVoice = owner ? owner->CreateVoice() : nullptr;
}

SpeechInstance::~SpeechInstance() {
    UnLoad();
    if (mpVoice) mpVoice->Release();
    mpVoice = nullptr;
}

void* SpeechInstance::LoadFile(const char* path, uint32_t* size) {
    dizov::FileLoader* loader = mOwner ? mOwner->mpFileLoader : nullptr;
    *size = 0;
    return loader ? loader->SyncLoad(path, size, 1, 16, AudioCore::GetAudioAllocator()) : nullptr;
}

void SpeechInstance::FreeFile(void*& data) {
    if (data) {
        if (Qe::Allocator::ICoreAllocator* a = AudioCore::GetAudioAllocator()) a->Free(data);
        else dizov::Free(data);
    }
    data = nullptr;
}

bool SpeechInstance::Load(int32_t channel, const char* prefix, const char* name) {
    int32_t slot = -1;
    for (int32_t i = 0; i < kNumProjects && slot < 0; ++i)
        if (!mSpeechProject[i].bLoaded && mSpeechProject[i].mChannel < 0) slot = i;
    int32_t set = -1;
    for (int32_t i = 0; i < kNumProjects && set < 0; ++i)
        if (mSpeechBanks[i].channel < 0) set = i;
    if (slot < 0 || set < 0 || !prefix || !name) {
        OSReport("Speech: no free project slot for %s%s\n", prefix ? prefix : "", name ? name : "");
        return false;
    }
    tSpeechProject& p = mSpeechProject[slot];
    char path[256];
    auto fail = [&](const char* what) {
        OSReport("Speech: %s%s: %s\n", prefix, name, what);
        if (p.pEvents) SPCH_RemoveEventDB(p.pEvents, channel);
        FreeFile(p.pEvents);
        FreeFile(p.pHdrData);
        FreeFile(p.pSthData);
        p.Reset();
        return false;
    };
    p.mChannel = channel;
    if (channel == 2) {
        // The sound-interface file of the output events goes to the broker first; the broker keeps
        // pointing into it, so it stays loaded.
        std::snprintf(path, sizeof path, "%s%sOutput_Events.csi", prefix, name);
        uint32_t size = 0;
        void* csi = LoadFile(path, &size);
        if (!csi || Dulk::System::Subscribe(csi, size) != Dulk::RESULT_OK) {
            OSReport("Speech: %s is not subscribed\n", path);
            FreeFile(csi);
        }
    }
    std::snprintf(path, sizeof path, "%s%s%s", prefix, name, channel == 2 ? "Output_Events.evt" : "Events.evt");
    if (!(p.pEvents = LoadFile(path, &p.eventsSize))) return fail("the event database cannot be read");
    if (!SPCH_AddEventDB(p.pEvents, p.eventsSize, channel)) return fail("the event database is refused");
    std::snprintf(path, sizeof path, "%s%shdr.big", prefix, name);
    if (!(p.pHdrData = LoadFile(path, &p.hdrSize))) return fail("the bank headers cannot be read");
    std::snprintf(path, sizeof path, "%s%ssth.big", prefix, name);
    if (!(p.pSthData = LoadFile(path, &p.sthSize))) return fail("the stream headers cannot be read");
    const uint32_t count = ArchiveCount(p.pHdrData, p.hdrSize);
    if (count == 0 || count != ArchiveCount(p.pSthData, p.sthSize)) return fail("the header archives do not pair");

    tSpeechBank& banks = mSpeechBanks[set];
    banks.speechBanks = new (dizov::kMemCategory_Audio, "Speech Banks", 0) SpeechBank[count];
    if (!banks.speechBanks) return fail("no memory for the banks");
    banks.channel = channel;
    banks.numBanks = int32_t(count);
    uint32_t added = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SpeechBank& bank = banks.speechBanks[i];
        bank = SpeechBank{};
        uint8_t* hdr = nullptr;
        uint8_t* sth = nullptr;
        uint32_t hdrSize = 0, sthSize = 0;
        const char* entryName = nullptr;
        if (!ArchiveEntry(p.pHdrData, p.hdrSize, i, &hdr, &hdrSize, &entryName) || !ArchiveEntry(p.pSthData, p.sthSize, i, &sth, &sthSize, nullptr))
            continue;
        const size_t nameLength = std::strlen(entryName);
        char file[256];
        std::snprintf(file, sizeof file, "%s%.*sdat", prefix, int(nameLength >= 3 ? nameLength - 3 : 0), entryName);
        if (nameLength < 3 || !IsSafeSpeechFileName(file)) {
            OSReport("Speech: bank %u's stream file name is refused\n", i);
            continue;
        }
        std::memcpy(bank.filename, file, std::strlen(file) + 1);
        bank.pHdr = hdr, bank.hdrSize = hdrSize, bank.pSth = sth, bank.sthSize = sthSize;
        bank.handle = SPCH_AddBank(hdr, hdrSize);
        if (bank.handle >= 0) mLastHandle = bank.handle, ++added;
    }
    mNumSpeechBanks += int32_t(added);
    p.bLoaded = 1;
    OSReport("Speech: %s loaded on channel %d: %u event(s), %u of %u bank(s)\n", prefix, int(channel),
             unsigned(static_cast<const uint8_t*>(p.pEvents)[16] << 8 | static_cast<const uint8_t*>(p.pEvents)[17]), added, count);
    return true;
}

void SpeechInstance::UnLoad() {
    mLastHandle = -1;
    for (tSpeechBank& set : mSpeechBanks) {
        for (int32_t i = 0; set.speechBanks && i < set.numBanks; ++i)
            if (set.speechBanks[i].handle >= 0) SPCH_FreeBank(set.speechBanks[i].handle);
        if (set.speechBanks) dizov::Free(set.speechBanks);
        set = tSpeechBank{};
    }
    for (tSpeechProject& p : mSpeechProject) {
        if (!p.bLoaded) continue;
        SPCH_RemoveEventDB(p.pEvents, p.mChannel);
        FreeFile(p.pEvents);
        FreeFile(p.pHdrData);
        FreeFile(p.pSthData);
        p.Reset();
    }
    mNumSpeechBanks = 0;
    mQueueSpeech = mIsBuffering = mHoldOnFinish = mIsHeld = 0;
}

int32_t SpeechInstance::GetNumBanks(int32_t channel) const {
    const int32_t i = FindIndexByChannel(channel);
    return i >= 0 ? mSpeechBanks[i].numBanks : 0;
}

bool SpeechInstance::HasChannel(int32_t channel) const {
    for (const tSpeechProject& p : mSpeechProject)
        if (p.bLoaded && p.mChannel == channel) return true;
    return false;
}

void SpeechInstance::Update() {
    if (mIsPlaying) {
        if (mIsBuffering) return;
        if (mpVoice && mpVoice->GetCurrentRequest() == mPlayRequestHandle) mIsQueueing = 0;
        if (!mIsHeld && (!mpVoice || mpVoice->IsRequestDone(mPlayRequestHandle))) {
            mCurChannel = -1;
            mIsPlaying = 0;
            mJustFinished = 1;
            mIsQueueing = 0;
        }
        if (mIsPlaying) return;
    }
    // A sentence's phrases are played one after another; the library is asked again only when
    // they are all done.
    if (PlayNextQueued()) return;
    for (tSpeechProject& p : mSpeechProject)
        if (p.bLoaded) SPCH_Play(p.mChannel);
    PlayNextQueued();
}

bool SpeechInstance::PlayNextQueued() {
    for (tSpeechProject& p : mSpeechProject) {
        if (!p.bLoaded || p.mNumRequests == 0) continue;
        const SPCHType_SampleRequestData request = p.mSampleRequests[0];
        for (int32_t i = 1; i < p.mNumRequests; ++i) p.mSampleRequests[i - 1] = p.mSampleRequests[i];
        --p.mNumRequests;
        PlayRequestedSample(request);
        return true;
    }
    return false;
}

void SpeechInstance::PlayRequest(const SPCHType_SampleRequestData& request) {
    for (tSpeechProject& p : mSpeechProject) {
        if (!p.bLoaded || p.mChannel != request.channel) continue;
        if (p.mNumRequests < tSpeechProject::kMaxRequests) p.mSampleRequests[p.mNumRequests++] = request;
        return;
    }
}

SpeechBank* SpeechInstance::FindBank(int32_t handle, int32_t channel) {
    const int32_t set = FindIndexByChannel(channel);
    if (set < 0 || handle < 0) return nullptr;
    tSpeechBank& banks = mSpeechBanks[set];
    for (int32_t i = 0; i < banks.numBanks; ++i)  // a refused bank holds -1, so the handles have gaps
        if (banks.speechBanks[i].handle == handle) return &banks.speechBanks[i];
    return nullptr;
}

const void* SpeechInstance::StreamRecord(const uint8_t* sth, uint32_t size, int32_t sampleOffset, uint32_t* streamOffset) {
    if (!sth || sampleOffset < 0) return nullptr;
    // The record lies at the sample's offset in 256-byte units: its stream offset, then its header.
    const uint32_t at = uint32_t(sampleOffset) / 256u;
    if (uint64_t(at) + 4 > size) return nullptr;
    const uint8_t* record = sth + at;
    core::SampleHeader header{};
    if (!core::SndPlayer1::UnpackHeader(record + 4, size - at - 4, &header)) return nullptr;
    if (streamOffset) *streamOffset = uint32_t(record[0]) << 24 | uint32_t(record[1]) << 16 | uint32_t(record[2]) << 8 | record[3];
    return record + 4;
}

void SpeechInstance::PlayRequestedSample(const SPCHType_SampleRequestData& request) {
    if (mIsPlaying) return;
    SpeechBank* bank = FindBank(request.bankNum, request.channel);
    uint32_t offset = 0;
    const void* header = bank ? StreamRecord(bank->pSth, bank->sthSize, request.sampleOffset, &offset) : nullptr;
    if (header) PlayData(header, offset, bank->filename, SPCH_SpecEventID(request.eventSpec), request.channel);
}

void SpeechInstance::PlayData(const void* header, uint32_t offset, const char* fileName, uint16_t eventId, int32_t channel) {
    mCurrentEventId = eventId;
    mCurChannel = channel;
    mPlayRequestHandle = mpVoice ? mpVoice->Play(double(offset), header, fileName, kSpeechStreamPoolTag, 0.0f) : 0.0f;
    mIsPlaying = 1;
    mIsQueueing = 1;
    mIsHeld = mHoldOnFinish;
}

void SpeechInstance::StopSpeech() {
    if (mpVoice) mpVoice->Stop();
    for (tSpeechProject& p : mSpeechProject) p.mNumRequests = 0;
    mIsPlaying = 0;
    mIsQueueing = 0;
    mIsHeld = 0;
}

bool SpeechInstance::IsRequestDone() {
    if (!mIsPlaying) return true;
    const bool done = !mpVoice || mpVoice->IsRequestDone(mPlayRequestHandle);
    if (done) mCurChannel = -1;
    return done;
}

bool SpeechInstance::SpeechQueued() { return mIsBuffering && mpVoice && mpVoice->IsBuffered(mPlayRequestHandle); }

bool SpeechInstance::GetJustFinished() {
    const bool finished = mJustFinished != 0;
    mJustFinished = 0;
    return finished;
}

int32_t SpeechInstance::FindIndexByChannel(int32_t channel) const {
    for (int32_t i = 0; i < kNumProjects; ++i)
        if (mSpeechBanks[i].channel == channel) return i;
    return -1;
}

// --- SpeechSystem --------------------------------------------------------------------------------

SpeechSystem::SpeechSystem() { mpSpeechSystem = this; }

SpeechSystem::~SpeechSystem() {
    if (mpSpeechSystem == this) mpSpeechSystem = nullptr;
}

bool SpeechSystem::Initialize(uint32_t gameNumber) {
    if (IsInitialized()) return true;
    mpSpeechInstances[0] = new (dizov::kMemCategory_Audio, "SpeechInstance", 0) SpeechInstance(this);
    if (!mpSpeechInstances[0]) return false;
    if (core::System* engine = AudioCore::GetSystem()) {
        EngineLock lock(engine);
        mpStreamPool = core::StreamPool::GetInstance(kSpeechStreamPoolTag);
        if (!mpStreamPool) mpStreamPool = core::StreamPool::CreateInstance(kSpeechStreamPoolTag, 1, kStreamBytes, 1, engine, engine->mpAllocator);
    }
    SPCH_SetMemCallbacks(&MemAlloc, &MemFree);
    SPCH_Init(&SpeechSampleRequestCallback, gameNumber, SPCH_GetSampleDataRate(22050, 16, COMPRESSIONTYPE_LINEAR));
    mpSpeechBankBuffer = static_cast<uint8_t*>(::operator new[](SPCH_GetBankPtrMemSize(kNumBanks), dizov::kMemCategory_Audio, "SpeechBank", 0));
    SPCH_InitBankMem(mpSpeechBankBuffer ? kNumBanks : 0, mpSpeechBankBuffer);
    SPCH_GetExtVecs()->spchGetTick = mGetTicksFunc;
    return true;
}

void SpeechSystem::Shutdown() {
    if (!IsInitialized()) return;
    mpSpeechInstances[0]->UnLoad();
    SPCH_ClearEventQueue();
    SPCH_Deinit();
    if (mpStreamPool) {
        EngineLock lock(mpStreamPool->mpSystem);
        if (mpStreamPool->Release()) mpStreamPool = nullptr;
    }
    mpStreamPool = nullptr;
    if (mpSpeechBankBuffer) dizov::Free(mpSpeechBankBuffer);
    mpSpeechBankBuffer = nullptr;
    dizov::Delete(mpSpeechInstances[0]);
    mpSpeechInstances[0] = nullptr;
}

bool SpeechSystem::LoadSpeech(int32_t instance, int32_t channel, const char* prefix, const char* name) {
    SpeechInstance* i = GetInstance(instance);
    return i && i->Load(channel, prefix, name);
}

void SpeechSystem::UnLoadAllSpeech() {
    if (SpeechInstance* i = GetInstance(0)) i->UnLoad();
}

void SpeechSystem::Update(float) {
    SpeechInstance* i = GetInstance(0);
    if (!i) return;
    i->Update();
    if (i->GetJustFinished()) EventFinished(i->mCurrentEventId, 0);
}

int32_t SpeechSystem::GetEventPriority(int32_t instance, int32_t channel, uint16_t) {
    SpeechInstance* i = GetInstance(instance);
    if (!i) return 0;
    for (int32_t p = 0; p < SpeechInstance::kNumProjects; ++p)
        if (i->mSpeechProject[p].bLoaded && i->mSpeechProject[p].mChannel == channel) return 2 - p;
    return 0;
}

bool SpeechSystem::SpeechPlaying(int32_t instance) const {
    const SpeechInstance* i = GetInstance(instance);
    return i && i->mIsPlaying;
}

bool SpeechSystem::SpeechActuallyPlaying(int32_t instance) const {
    const SpeechInstance* i = GetInstance(instance);
    return i && i->mIsPlaying && !i->mIsQueueing;
}

void SpeechSystem::StopSpeech(int32_t instance) {
    SpeechInstance* i = GetInstance(instance);
    if (!i) return;
    const bool actually = SpeechActuallyPlaying(instance);
    i->StopSpeech();
    if (actually) EventStopped(i->mCurrentEventId, instance);
}

int32_t SpeechSystem::SpeechSampleRequestCallback(SPCHType_SampleRequestData* request) {
    if (mpSpeechSystem && request) mpSpeechSystem->SampleRequest(*request);
    return 1;
}

void SpeechSystem::SampleRequest(const SPCHType_SampleRequestData& request) {
    SpeechInstance* i = GetInstance(0);
    if (i && i->HasChannel(request.channel)) i->PlayRequest(request);
}

}  // namespace Vyk::Audio
