#include "zt/movie/AudioRenderer_Ztac.h"

#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/decoders/PcmDecoders.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/PacketPlayer.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace zt::movie {

namespace core = zt::audio::core;

namespace {

constexpr float kFadeSeconds = 0.02f;

struct SystemLock {
    explicit SystemLock(core::System* s) : s(s) { s->Lock(); }
    ~SystemLock() { s->Unlock(); }
    core::System* s;
};

uint32_t RendererSize() { return uint32_t(sizeof(AudioRenderer_Ztac)); }

bool RendererSupports(uint32_t id) {
    return id == AUDIO_FORMAT_GUID_MSIMAADPCM || id == AUDIO_FORMAT_GUID_FLVIMAADPCM || id == AUDIO_FORMAT_GUID_PCM ||
           id == AUDIO_FORMAT_GUID_QEXA_BLK || id == AUDIO_FORMAT_GUID_QELAYER3;
}

void FreePackets(Qe::Allocator::ICoreAllocator* allocator, core::Packet* packets, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (packets[i].mpData) allocator->Free(const_cast<void*>(packets[i].mpData));
    allocator->Free(packets);
}

// Frees a torn-down renderer's packets on the audio thread, after the records before it.
struct FreePacketsCommand {
    core::Command command;
    Qe::Allocator::ICoreAllocator* allocator;
    core::Packet* packets;
    uint32_t count;
    uint32_t pad;
};
static_assert(sizeof(FreePacketsCommand) % 8 == 0, "records keep the next one aligned");

uint32_t FreePacketsHandler(core::Command* record) {
    auto* c = reinterpret_cast<FreePacketsCommand*>(record);
    FreePackets(c->allocator, c->packets, c->count);
    return sizeof(FreePacketsCommand);
}

bool CreateRenderer(void* memory, const AudioRendererInitParams* p) {
    if (!memory || !p) return false;
    auto* r = new (memory) AudioRenderer_Ztac(p->audioSystem);
    if (!r->Init(p->allocator, p->samplesPerSecond, p->numChannels, p->audioLength)) {
        r->~AudioRenderer_Ztac();
        return false;
    }
    return true;
}

}  // namespace

// ---- the packet ring ----

core::Packet* AudioRenderer_Ztac::PacketManager::GetNextFreePacket() {
    if (IsFull() || !mPackets) return nullptr;
    core::Packet* p = mPackets + mHead;
    mHead = (mHead + 1) % mNumPackets;
    ++mNumPacketsInUse;
    return p;
}

core::Packet* AudioRenderer_Ztac::PacketManager::PacketAt(uint32_t index) {
    return index < mNumPackets && mPackets ? mPackets + index : nullptr;
}

core::Packet* AudioRenderer_Ztac::PacketManager::GetOldestPacket() {
    return IsEmpty() || !mPackets ? nullptr : mPackets + mTail;
}

void AudioRenderer_Ztac::PacketManager::ReleaseOldestPacket() {
    if (IsEmpty() || !mPackets) return;
    core::Packet& p = mPackets[mTail];
    p.mNumSamples = mNumSamplesPerPacket;
    p.mNext = nullptr;
    mTail = (mTail + 1) % mNumPackets;
    --mNumPacketsInUse;
}

// ---- the renderer ----

const AudioRendererDesc& AudioRenderer_Ztac::GetRendererDesc() {
    static const AudioRendererDesc desc{&RendererSize, &RendererSupports, &CreateRenderer};
    return desc;
}

AudioRenderer_Ztac::AudioRenderer_Ztac(core::System* system) : mZTACSystem(system) {
    if (!system) return;
    SystemLock lock(system);
    core::PlugInRegistry* plugIns = system->GetPlugInRegistry();
    if (plugIns) {
        plugIns->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime());
        plugIns->RegisterPlugInRunTime(core::PacketPlayer::GetPlugInDescRunTime());
    }
    if (core::DecoderRegistry* decoders = system->GetDecoderRegistry())
        decoders->RegisterDecoder(core::Pcm16LittleDec::GetDecoderDesc());
}

AudioRenderer_Ztac::~AudioRenderer_Ztac() { Teardown(); }

bool AudioRenderer_Ztac::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond,
                              uint32_t numChannels, float audioLength) {
    Teardown();
    if (!mZTACSystem || !allocator || samplesPerSecond < kPacketsPerSecond || numChannels == 0 || numChannels > 6)
        return false;
    mAllocator = allocator;
    mSamplesPerSecond = samplesPerSecond;
    mNumChannels = numChannels;
    mLength = audioLength;
    mFinished = false;

    // 32 packets of 1/16 s: two seconds buffered at most.
    PacketManager& pm = mPacketManager;
    pm = PacketManager{};
    const uint32_t samples = samplesPerSecond / kPacketsPerSecond;
    const uint32_t bytes = numChannels * samples * 2;
    void* array = allocator->Alloc(kNumPackets * sizeof(core::Packet), "VAVidor packets", 0, 16);
    if (!array) return false;
    pm.mPackets = new (array) core::Packet[kNumPackets];
    pm.mNumPackets = kNumPackets;
    pm.mNumSamplesPerPacket = samples;
    for (uint32_t i = 0; i < kNumPackets; ++i) {
        void* data = allocator->Alloc(bytes, "VAVidor packet data", 0, 32);
        if (!data) {
            Teardown();
            return false;
        }
        std::memset(data, 0, bytes);
        pm.mPackets[i].mpData = data;
        pm.mPackets[i].mNumSamples = samples;
    }

    SystemLock lock(mZTACSystem);
    core::PlugInRegistry* registry = mZTACSystem->GetPlugInRegistry();
    if (!registry) return false;
    const uint8_t ch = uint8_t(numChannels);
    const core::PlugInConfig1 chain[5] = {
        {nullptr, registry->RegisterPlugInRunTime(core::PacketPlayer::GetPlugInDescRunTime()), ch},
        {nullptr, registry->RegisterPlugInRunTime(core::Rechannel::GetPlugInDescRunTime()), ch},
        {nullptr, registry->RegisterPlugInRunTime(core::Resample::GetPlugInDescRunTime()), ch},
        {nullptr, registry->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime()), ch},
        {nullptr, registry->RegisterPlugInRunTime(core::Send::GetPlugInDescRunTime()), ch}};
    mVoice = core::Voice::CreateInstanceBody(mZTACSystem, 0, 5, chain);
    if (!mVoice) return false;
    mVoice->mpName = "VAVidor Voice";
    core::Param connect[1];
    connect[0].SetPointer(mZTACSystem->GetMasteringSubMix());
    mVoice->GetPlugIn(4)->Event1(0, connect);
    mPacketPlayerPlugin = mVoice->GetPlugIn(0);
    mResamplePlugin = mVoice->GetPlugIn(2);
    mGainFaderPlugin = mVoice->GetPlugIn(3);
    return true;
}

float AudioRenderer_Ztac::GetRenderingPosition() {
    if (!mZTACSystem) return -1.0f;
    SystemLock lock(mZTACSystem);
    if (!mPacketPlayerPlugin) return -1.0f;
    double seconds = 0.0;
    mPacketPlayerPlugin->GetAttribute(0, &seconds);
    return float(seconds * 1000.0);
}

void AudioRenderer_Ztac::AddAudioLength(float seconds) {
    mLengthMutex.Lock();
    mLength += seconds;
    mFinished = false;
    mLengthMutex.Unlock();
}

float AudioRenderer_Ztac::GetAudioLength() {
    mLengthMutex.Lock();
    const float length = mLength;
    mLengthMutex.Unlock();
    return length;
}

void AudioRenderer_Ztac::SetAudioDecodeCallback(DecodeCallback callback, IAudioDecoder* decoder) {
    mAudioDecodeCallbackFunc = callback;
    mAudioDecodeCallbackFuncContext = decoder;
}

void AudioRenderer_Ztac::SetAudioFinishedCallback(FinishedCallback callback, void* context) {
    mAudioFinishedCallbackFunc = callback;
    mAudioFinishedCallbackFuncContext = context;
}

void AudioRenderer_Ztac::Fade(float gain) {
    if (!mGainFaderPlugin) return;
    core::Param p[4];
    p[0].SetDouble(0.0);  // now
    p[1].SetFloat(kFadeSeconds);
    p[2].SetFloat(gain);
    p[3].SetFloat(0.0f);
    mGainFaderPlugin->Event1(0, p);
}

void AudioRenderer_Ztac::SetVolume(float volume) {
    mVolume = volume;
    if (!mZTACSystem) return;
    SystemLock lock(mZTACSystem);
    Fade(volume);
}

void AudioRenderer_Ztac::Begin() {
    if (!mZTACSystem || !mPacketPlayerPlugin) return;
    SystemLock lock(mZTACSystem);
    core::Param play[3];
    play[0].SetFloat(0.0f);  // 16-bit little-endian
    play[1].SetFloat(float(mSamplesPerSecond));
    play[2].SetFloat(float(mNumChannels));
    mPacketPlayerPlugin->Event1(0, play);
    if (!mTimerAdded)
        mTimerAdded = mZTACSystem->mTimerManager.AddTimer(&mTimerHandle, &DeRuvavEdidTimer, this,
                                                          "VAVidor audiorenderer_ztac", core::TIMERSTAGE_BEFORECOMMANDS,
                                                          core::TIMERVISIBILITY_SHOWN) == 0;
}

void AudioRenderer_Ztac::Stop() {
    if (!mZTACSystem) return;
    SystemLock lock(mZTACSystem);
    if (mTimerAdded) mZTACSystem->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = false;
    if (mPacketPlayerPlugin) mPacketPlayerPlugin->Event1(1, nullptr);
}

void AudioRenderer_Ztac::Pause() {
    if (!mZTACSystem || !mResamplePlugin) return;
    SystemLock lock(mZTACSystem);
    mResamplePlugin->SetAttribute(0, 0.0f);  // the voice stops consuming: the clock stands
    Fade(0.0f);
}

void AudioRenderer_Ztac::Resume() {
    if (!mZTACSystem || !mResamplePlugin) return;
    SystemLock lock(mZTACSystem);
    mResamplePlugin->SetAttribute(0, 1.0f);
    Fade(mVolume);
}

void AudioRenderer_Ztac::ReleasePlayedPackets() {
    while (core::Packet* oldest = mPacketManager.GetOldestPacket()) {
        core::Param p[2];
        p[0].SetPointer(oldest);
        mPacketPlayerPlugin->Event1(3, p);
        if (p[1].GetFloat() != 1.0f) break;  // queued or playing
        mPacketManager.ReleaseOldestPacket();
    }
}

void AudioRenderer_Ztac::DeRuvavEdidTimer(void* renderer, float) {
    auto* self = static_cast<AudioRenderer_Ztac*>(renderer);
    if (!self || !self->mPacketPlayerPlugin) return;
    // The engine holds its system lock around timers; the lock is recursive.
    const float position = self->GetRenderingPosition();
    if (self->mAudioFinishedCallbackFunc && int32_t(position + 1.0f) >= int32_t(1000.0f * self->GetAudioLength())) {
        bool tell = false, over = false;
        self->mLengthMutex.Lock();
        // A stitched movie may have added length since the first look.
        if (int32_t(self->GetRenderingPosition() + 1.0f) >= int32_t(1000.0f * self->mLength)) {
            over = true;
            tell = !self->mFinished;
            self->mFinished = true;
        }
        self->mLengthMutex.Unlock();
        if (tell) self->mAudioFinishedCallbackFunc(self->mAudioFinishedCallbackFuncContext);
        if (over) return;
    }
    if (!self->mAudioDecodeCallbackFunc) return;
    self->ReleasePlayedPackets();
    for (uint32_t submitted = 0; submitted < kMaxSubmitsPerCall; ++submitted) {
        core::Packet* packet = self->mPacketManager.GetNextFreePacket();
        if (!packet) break;
        AudioRenderable renderable;
        renderable.mData = static_cast<uint8_t*>(const_cast<void*>(packet->mpData));
        renderable.mSize = self->mNumChannels * self->mPacketManager.mNumSamplesPerPacket * 2;
        renderable.mNumChannels = self->mNumChannels;
        renderable.mNumSamples = packet->mNumSamples;
        renderable.mFormat = AUDIOFORMAT_PCM16;
        AudioRenderable* list = &renderable;
        self->mAudioDecodeCallbackFunc(&list, self->mAudioDecodeCallbackFuncContext);
        // Nothing decoded: the packet stays taken unsubmitted; the player answers "done" for a
        // packet it never held, so it is given back once it is the oldest.
        if (renderable.mNumSamples == 0) break;
        packet->mNumSamples = renderable.mNumSamples;
        core::Param p[1];
        p[0].SetPointer(packet);
        self->mPacketPlayerPlugin->Event1(2, p);
    }
}

void AudioRenderer_Ztac::Teardown() {
    PacketManager& pm = mPacketManager;
    if (mZTACSystem && (mVoice || mTimerAdded)) {
        // The voice is stopped and released before any packet memory goes, and the memory goes
        // on the audio thread itself, by a record queued after theirs: the engine runs records in
        // order, so the stop (which empties the player's queue) has run by then.
        bool queued = false;
        uint32_t stamp = 0;
        {
            SystemLock lock(mZTACSystem);
            if (mTimerAdded) mZTACSystem->mTimerManager.RemoveTimer(&mTimerHandle);
            mTimerAdded = false;
            if (mPacketPlayerPlugin) mPacketPlayerPlugin->Event1(1, nullptr);
            if (mVoice) mVoice->Release();
            stamp = mZTACSystem->mCommandTimeStamp;
            if (pm.mPackets && mAllocator) {
                if (auto* c = static_cast<FreePacketsCommand*>(mZTACSystem->GetCommandSlot(sizeof(FreePacketsCommand)))) {
                    *c = FreePacketsCommand{{&FreePacketsHandler, nullptr}, mAllocator, pm.mPackets, pm.mNumPackets, 0};
                    queued = true;
                }
            }
        }
        mVoice = nullptr;
        mPacketPlayerPlugin = mGainFaderPlugin = mResamplePlugin = nullptr;
        if (queued) {
            pm = PacketManager{};
            return;
        }
        // No room for the record: wait for the walk that runs the stop and the release.
        bool walked = false;
        for (uint32_t i = 0; i < kTeardownWaits && !walked; ++i) {
            {
                SystemLock lock(mZTACSystem);
                walked = mZTACSystem->mCommandTimeStamp != stamp;
            }
            if (!walked) Qe::Thread::ThreadSleep(1);
        }
        if (!walked && pm.mNumPacketsInUse != 0) {
            // The engine does not run: its queued stop would still reach the packets, so they
            // are left allocated rather than freed under it.
            OSReport("AudioRenderer_Ztac: the audio engine did not run its commands; %u packets are kept\n",
                     unsigned(pm.mNumPacketsInUse));
            pm = PacketManager{};
            return;
        }
    }
    if (pm.mPackets && mAllocator) FreePackets(mAllocator, pm.mPackets, pm.mNumPackets);
    pm = PacketManager{};
}

}  // namespace zt::movie
