#include "zt/audio/core/plugins/PacketPlayer.h"

#include <algorithm>
#include <cmath>

#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

using detail::FourCC;

// Sample formats to PCM decoders, and each one's bytes per sample.
constexpr uint32_t sDecoderGuidLut[2] = {FourCC("P6L0"), FourCC("PFN0")};
constexpr uint32_t kSampleBytes[2] = {2, 4};

ParameterDescRunTime gParams[] = {
    {1, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 1e300, nullptr},  // attribute 0: position, seconds
    // event 0: play
    {0, PARAMETERTYPE_ENUM, Param::Double(1), 0, 1, nullptr},
    {0, PARAMETERTYPE_FLOAT32, Param::Double(48000), 0, 192000, nullptr},
    {0, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 6, nullptr},
    // event 2: submit
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},
    // event 3: packet done
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
};
const EventDescRunTime kEvents[4] = {{3, nullptr}, {0, nullptr}, {1, nullptr}, {2, nullptr}};
const ChannelMapPair kChannelMaps[] = {{0, -2}, {-1, -1}};

constexpr uint32_t kAttributeOffset = uint32_t(detail::AttributeOffset<PacketPlayer>());
uint32_t GetSize(const PlugInConfig1* config) {
    return kAttributeOffset + uint32_t(sizeof(Param)) + 4u * (config ? config->outputChannels : 0);
}

PlugInDescRunTime MakeDesc() {
    PlugInDescRunTime d = detail::MakePlugInDesc({"PacketPlayer", "PPl0", 0, &GetSize, &PacketPlayer::CreateInstance,
                                                  &PacketPlayer::PreProcess, &PacketPlayer::Process, kChannelMaps, gParams,
                                                  kEvents, 0, 1, 4});
    d.isVariableOutputChannels = 1;
    return d;
}
PlugInDescRunTime gDesc = MakeDesc();

struct PlayCommand {
    Command command;
    int32_t sampleFormat;
    float sampleRate;
    int32_t numChannels;
};
struct SubmitCommand {
    Command command;
    Packet* packet;
};

}  // namespace

void PacketQueue::Enqueue(Packet* p) {
    p->mNext = nullptr;
    if (pQueueTail)
        pQueueTail->mNext = p;
    else
        pQueueHead = p;
    pQueueTail = p;
}

Packet* PacketQueue::Dequeue() {
    Packet* p = pQueueHead;
    if (!p) return nullptr;
    pQueueHead = p->mNext;
    if (!pQueueHead) pQueueTail = nullptr;
    p->mNext = nullptr;
    return p;
}

bool PacketQueue::Contains(const Packet* packet) const {
    for (const Packet* p = pQueueHead; p; p = p->mNext)
        if (p == packet) return true;
    return false;
}

PlugInDescRunTime* PacketPlayer::GetPlugInDescRunTime() { return &gDesc; }

bool PacketPlayer::CreateInstance(void* memory, const Param*) {
    PacketPlayer* self = PlugIn::Initialize<PacketPlayer>(memory, int32_t(kAttributeOffset));
    System* system = self->mpSystemUseGetSystemAccessor;
    self->mMaxChannels = self->mOutputChannels;
    self->mDeclickOffset = uint16_t(kAttributeOffset + sizeof(Param));
    std::fill(self->Declick(), self->Declick() + self->mMaxChannels, 0.0f);
    self->mpRequestExternal = static_cast<RequestExternal*>(
        system->Alloc(uint32_t(sizeof(RequestExternal)), "PacketPlayer RequestExternal array", 16, nullptr, 0));
    if (!self->mpRequestExternal) return false;
    *self->mpRequestExternal = RequestExternal{};
    self->mPreviousSampleRate = system->mSampleRate;
    self->mPreviousChannels = self->mOutputChannels;
    if (system->mTimerManager.AddTimer(&self->mTimerHandle, &ZtacTimerClient, self, "PacketPlayer",
                                       TIMERSTAGE_BEFOREMIXER, TIMERVISIBILITY_HIDDEN) != 0)
        return false;
    self->mTimerAdded = 1;
    return true;
}

void PacketPlayer::ReleaseDecoder() {
    if (mPlayRequestInfo.pDecoder) mPlayRequestInfo.pDecoder->Release();
    mPlayRequestInfo.pDecoder = nullptr;
    mpLoadedDecoder = nullptr;
}

void PacketPlayer::ReleaseEvent() {
    System* system = mpSystemUseGetSystemAccessor;
    ReleaseDecoder();
    if (mTimerAdded) system->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = 0;
    if (mpRequestExternal) system->Free(mpRequestExternal);
    mpRequestExternal = nullptr;
}

void PacketPlayer::EventEvent(uint32_t eventIndex, Param* p) {
    System* system = mpSystemUseGetSystemAccessor;
    switch (eventIndex) {
    case 0: {
        // Only the two formats have a decoder; no channels or no rate would reach the decoder and
        // the position's division: such a play is refused and the player stays as it is.
        const float format = p[0].GetFloat(), rate = p[1].GetFloat(), channels = p[2].GetFloat();
        if (!(format >= 0.0f && format < 2.0f) || !(rate > 0.0f && rate <= 192000.0f) ||
            !(channels >= 1.0f && channels < 7.0f))
            break;
        auto* c = static_cast<PlayCommand*>(system->GetCommandSlot(sizeof(PlayCommand)));
        if (c) *c = PlayCommand{{&PlayHandler, this}, int32_t(format), rate, int32_t(channels)};
        break;
    }
    case 1: {
        auto* c = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)));
        if (c) *c = Command{&StopHandler, this};
        break;
    }
    case 2: {
        auto* packet = const_cast<Packet*>(static_cast<const Packet*>(p[0].GetPointer()));
        if (!packet) break;
        auto* c = static_cast<SubmitCommand*>(system->GetCommandSlot(sizeof(SubmitCommand)));
        if (c) *c = SubmitCommand{{&SubmitHandler, this}, packet};
        break;
    }
    case 3: {
        const auto* packet = static_cast<const Packet*>(p[0].GetPointer());
        bool held = mSubmittedPackets.Contains(packet);
        for (const PlayFeedDesc& slot : mFeedDesc)
            if (slot.pPacket == packet && slot.feedState != 0 && slot.feedState != 2) held = true;
        p[1].SetFloat(packet && held ? 0.0f : 1.0f);
        break;
    }
    default: break;
    }
}

uint32_t PacketPlayer::PlayHandler(Command* record) {
    auto* c = reinterpret_cast<PlayCommand*>(record);
    auto* self = static_cast<PacketPlayer*>(c->command.pObject);
    // A play while playing: the old decoder goes, and its slots' packets are done.
    self->ReleaseDecoder();
    for (PlayFeedDesc& slot : self->mFeedDesc) slot = PlayFeedDesc{};
    self->mNextFeedSlotToFill = self->mNextFeedSlotToFree = 0;
    self->mPlayRequestInfo = PlayRequestInfo{};
    self->mPlayRequestInfo.sampleFormat = uint8_t(c->sampleFormat);
    self->mPlayRequestInfo.numChannels = uint8_t(c->numChannels);
    self->mPlayRequestInfo.sampleRate = c->sampleRate;
    self->mPlayRequestInfo.state = kStateStarting;
    self->mCurrentSamplesPlayed = 0;
    self->mpRequestExternal->numSamplesFed = 0;
    self->mpRequestExternal->codec = uint8_t(c->sampleFormat);
    return sizeof(PlayCommand);
}

uint32_t PacketPlayer::StopHandler(Command* record) {
    auto* self = static_cast<PacketPlayer*>(record->pObject);
    self->ReleaseDecoder();
    self->mPlayRequestInfo = PlayRequestInfo{};
    self->mPlayRequestInfo.state = kStateStopped;
    while (self->mSubmittedPackets.Dequeue()) {
    }
    for (PlayFeedDesc& slot : self->mFeedDesc) slot = PlayFeedDesc{};
    self->mNextFeedSlotToFill = self->mNextFeedSlotToFree = 0;
    self->mNumDeclickSamples = kDeclickSamples;
    return sizeof(Command);
}

uint32_t PacketPlayer::SubmitHandler(Command* record) {
    auto* c = reinterpret_cast<SubmitCommand*>(record);
    static_cast<PacketPlayer*>(c->command.pObject)->mSubmittedPackets.Enqueue(c->packet);
    return sizeof(SubmitCommand);
}

PacketPlayer::PlayFeedDesc* PacketPlayer::GetFeedSlot() {
    PlayFeedDesc* slot = &mFeedDesc[mNextFeedSlotToFill];
    return slot->feedState == 0 ? slot : nullptr;
}

bool PacketPlayer::SubmitNextPacket(bool reset) {
    bool any = false;
    Decoder* decoder = mPlayRequestInfo.pDecoder;
    const uint32_t bytesPerFrame = kSampleBytes[mPlayRequestInfo.sampleFormat] * mPlayRequestInfo.numChannels;
    while (decoder && mSubmittedPackets.pQueueHead) {
        PlayFeedDesc* slot = GetFeedSlot();
        if (!slot) break;
        Packet* packet = mSubmittedPackets.pQueueHead;
        if (packet->mNumSamples == 0 || packet->mNumSamples > 0x7FFFFFFFu / bytesPerFrame) {
            mSubmittedPackets.Dequeue();  // nothing to play: done at once
            continue;
        }
        // The packet's real size, not 0, so the decoder's reads stay inside it.
        const int32_t handle = decoder->Feed(packet->mpData, int32_t(packet->mNumSamples), reset ? 0 : 1, 0, nullptr, 0,
                                             int32_t(packet->mNumSamples * bytesPerFrame));
        if (handle == kFeedRefused) break;
        mSubmittedPackets.Dequeue();
        mpRequestExternal->feedSlotLatest = mNextFeedSlotToFill;
        *slot = PlayFeedDesc{packet, 0, uint8_t(handle), 1};
        mNextFeedSlotToFill = uint8_t((mNextFeedSlotToFill + 1) % kFeedSlots);
        mpRequestExternal->numSamplesFed += int32_t(packet->mNumSamples);
        any = true;
    }
    return any;
}

bool PacketPlayer::StartPlaying() {
    System* system = mpSystemUseGetSystemAccessor;
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    const DecoderDesc* desc = registry ? registry->GetDecoderHandle(sDecoderGuidLut[mPlayRequestInfo.sampleFormat]) : nullptr;
    Decoder* decoder = desc ? DecoderRegistry::DecoderFactory(desc, mPlayRequestInfo.numChannels, kFeedSlots, system) : nullptr;
    system->Unlock();
    if (!decoder) return false;
    mPlayRequestInfo.pDecoder = decoder;
    mPlayRequestInfo.decoderInstanceSize = uint16_t(std::min<uint32_t>(decoder->mInstanceSize, 0xFFFF));
    SubmitNextPacket(true);
    return true;
}

void PacketPlayer::FeedCleanup() {
    for (PlayFeedDesc& slot : mFeedDesc)
        if (slot.feedState == 2) slot = PlayFeedDesc{};  // its packet is the producer's again
}

void PacketPlayer::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<PacketPlayer*>(context);
    if (self->mpVoice && self->mpVoice->mState == 2) return;
    self->FeedCleanup();
    if (!self->IsPlaying()) {
        self->mpAttribute[0].SetDouble(0.0);
        return;
    }
    self->mpAttribute[0].SetDouble(double(self->mCurrentSamplesPlayed) / double(self->mPlayRequestInfo.sampleRate));
    while (self->IsPlaying() && self->mFeedDesc[self->mNextFeedSlotToFill].feedState == 0) {
        if (self->mPlayRequestInfo.state == kStateStarting) {
            if (!self->StartPlaying()) break;  // no decoder yet: try again next frame
            self->mPlayRequestInfo.state = kStatePlaying;
        } else if (!self->SubmitNextPacket(false)) {
            break;
        }
    }
}

int32_t PacketPlayer::PreProcess(PlugIn* plugIn, Mixer*, bool, int32_t numSamples) {
    static_cast<PacketPlayer*>(plugIn)->mSamplesRequested = uint16_t(std::clamp(numSamples, 0, int32_t(kMixBlockSamples)));
    return 0;
}

BufferStatus PacketPlayer::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<PacketPlayer*>(plugIn);
    const int32_t wanted = self->mSamplesRequested;
    SampleBuffer* out = mixer->mpSampleBuffer[1];
    float* declick = self->Declick();
    if (self->mNumDeclickSamples && self->mDcOffsetsGathered) {
        const int32_t n = std::min<int32_t>(wanted, self->mNumDeclickSamples);
        for (uint32_t c = 0; c < self->mMaxChannels; ++c) {
            const float step = declick[c] / float(kDeclickSamples);
            for (int32_t i = 0; i < n; ++i) out->Channel(c)[i] = step * float(self->mNumDeclickSamples - 1 - i);
        }
        self->mNumDeclickSamples = uint8_t(self->mNumDeclickSamples - n);
        if (self->mNumDeclickSamples == 0) self->mDcOffsetsGathered = 0;
        mixer->SwapBuffers();
        mixer->mSrcNumSamples = n;
        mixer->mSrcNumChannels = self->mMaxChannels;
        mixer->mSrcSampleRate = self->mPreviousSampleRate;
        return BUFFERSTATUS_AVAILABLE;
    }
    self->mNumDeclickSamples = 0;
    if (!self->IsPlaying()) return BUFFERSTATUS_UNAVAILABLE;
    const PlayRequestInfo& info = self->mPlayRequestInfo;
    const uint8_t channels = std::min<uint8_t>(info.numChannels, uint8_t(kMixBufferChannels));
    if (info.sampleRate != self->mPreviousSampleRate || channels != self->mPreviousChannels) {
        self->mPreviousSampleRate = info.sampleRate;
        self->mPreviousChannels = channels;
        mixer->mSrcNumSamples = 0;
        mixer->mSrcNumChannels = channels;
        mixer->mSrcSampleRate = info.sampleRate;
        return BUFFERSTATUS_AVAILABLE;
    }
    PlayFeedDesc& slot = self->mFeedDesc[self->mNextFeedSlotToFree];
    if (slot.feedState != 1 || !info.pDecoder) return wanted > 0 ? BUFFERSTATUS_UNAVAILABLE : BUFFERSTATUS_AVAILABLE;
    self->mpLoadedDecoder = info.pDecoder;
    const int32_t n = std::min<int32_t>(wanted, int32_t(slot.pPacket->mNumSamples) - slot.packetSamplesPlayed);
    const int32_t decoded = n > 0 ? info.pDecoder->Decode(out, n) : 0;
    mixer->SwapBuffers();
    mixer->mSrcNumSamples = decoded;
    mixer->mSrcNumChannels = channels;
    mixer->mSrcSampleRate = info.sampleRate;
    self->mCurrentSamplesPlayed += decoded;
    slot.packetSamplesPlayed += decoded;
    while (self->mFeedDesc[self->mNextFeedSlotToFree].feedState == 1 &&
           self->mFeedDesc[self->mNextFeedSlotToFree].packetSamplesPlayed >=
               int32_t(self->mFeedDesc[self->mNextFeedSlotToFree].pPacket->mNumSamples)) {
        self->mFeedDesc[self->mNextFeedSlotToFree].feedState = 2;
        self->mNextFeedSlotToFree = uint8_t((self->mNextFeedSlotToFree + 1) % kFeedSlots);
    }
    if (decoded > 0) {
        const SampleBuffer* heard = mixer->mpSampleBuffer[0];
        for (uint32_t c = 0; c < self->mMaxChannels; ++c) declick[c] = c < channels ? heard->Channel(c)[decoded - 1] : 0.0f;
        self->mDcOffsetsGathered = 1;
        return BUFFERSTATUS_AVAILABLE;
    }
    return wanted > 0 ? BUFFERSTATUS_UNAVAILABLE : BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
