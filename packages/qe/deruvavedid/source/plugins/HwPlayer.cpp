#include "zt/audio/core/plugins/HwPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ax/AX.h"
#include "ztcore/ConsoleAddress.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
#include "zt/audio/core/private/InterruptsOff.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

enum Attribute : int32_t { kPause, kPitch, kGain, kDry, kWet0, kHandle = 15, kPosition = 16, kLength = 17 };
constexpr int32_t kWets = 8;
constexpr uint32_t kTrusted = 0xFFFFFFFFu;

ParameterDescRunTime gParams[1 + HwPlayer::kNumAttributes + 5] = {
    {0, PARAMETERTYPE_FLOAT32, Param::Double(1), 1, 255, nullptr},  // constructor: requests
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},       // pause
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 32, nullptr},   // pitch
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 2, nullptr},    // gain
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 2, nullptr},    // dry
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},    // wets 0 to 7
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 2, nullptr},
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 3, nullptr},            // not used by the player
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 96000, nullptr},     // not used
    {1, PARAMETERTYPE_FLOAT32, Param::Double(192000), 0, 192000, nullptr},  // not used
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},   // out: current handle
    {1, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 1e300, nullptr},     // out: position, seconds
    {1, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 1e300, nullptr},     // out: length, seconds
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},         // play: header
    {0, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},            // play: expel mode
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},   // play: out handle
    {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},   // over: handle
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},            // over: out
};
const EventDescRunTime kEvents[3] = {{3, nullptr}, {0, nullptr}, {2, nullptr}};
const ChannelMapPair kMaps[] = {{0, -3}, {-1, -1}};

PlugInDescRunTime MakeDesc() {
    PlugInDescRunTime d = detail::MakePlugInDesc({"HwPlayer", "HPl0", 0, &HwPlayer::GetSize, &HwPlayer::CreateInstance,
                                                  &HwPlayer::PreProcess, &HwPlayer::Process, kMaps, gParams, kEvents, 1,
                                                  HwPlayer::kNumAttributes, 3});
    d.isVariableOutputChannels = 1;
    return d;
}
PlugInDescRunTime gDesc = MakeDesc();

constexpr uint32_t kAttributeOffset = uint32_t(detail::AttributeOffset<HwPlayer>());
constexpr uint32_t kRequestsOffset = kAttributeOffset + HwPlayer::kNumAttributes * uint32_t(sizeof(Param));

uint8_t RequestCount(const Param* constructorParams) {
    const float requested = constructorParams ? constructorParams[0].GetFloat() : 1.0f;
    return uint8_t(std::clamp<long>(std::lround(std::isnan(requested) ? 1.0f : std::clamp(requested, 1.0f, 255.0f)), 1, 255));
}

struct PlayCommand {
    Command command;
    const void* pHeader;
    uint32_t commandSize;
    int32_t expelMode;
    float requestHandle;
};

// Balance tables by channel position for each channel count the player places.
const float* const* PlacementFor(uint32_t channels) {
    static const float* const kMono[] = {HwPlayer::sDolbyPL2BalancesCentre};
    static const float* const kStereo[] = {HwPlayer::sDolbyPL2BalancesLeft, HwPlayer::sDolbyPL2BalancesRight};
    static const float* const kQuad[] = {HwPlayer::sDolbyPL2BalancesLeft, HwPlayer::sDolbyPL2BalancesRight,
                                         HwPlayer::sDolbyPL2BalancesRearLeft, HwPlayer::sDolbyPL2BalancesRearRight};
    static const float* const kFive[] = {HwPlayer::sDolbyPL2BalancesLeft, HwPlayer::sDolbyPL2BalancesCentre,
                                         HwPlayer::sDolbyPL2BalancesRight, HwPlayer::sDolbyPL2BalancesRearLeft,
                                         HwPlayer::sDolbyPL2BalancesRearRight};
    switch (channels) {
    case 1: return kMono;
    case 2: return kStereo;
    case 4: return kQuad;
    case 5: return kFive;
    default: return nullptr;
    }
}

void SplitAddress(uint32_t address, uint16_t* hi, uint16_t* lo) {
    *hi = uint16_t(address >> 16);
    *lo = uint16_t(address);
}

}  // namespace

const float HwPlayer::sDolbyPL2BalancesLeft[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesCentre[5] = {0.707f, 0.0f, 0.707f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesRight[5] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesRearLeft[5] = {0.0f, 0.0f, 0.0f, 0.87f, 0.492f};
const float HwPlayer::sDolbyPL2BalancesRearRight[5] = {0.0f, 0.0f, 0.0f, 0.492f, 0.87f};

bool ReadGcAdpcmLayout(const uint8_t* data, uint32_t size, uint32_t channels, bool loop, GcAdpcmLayout* out) {
    if (!data || channels == 0 || uint64_t(size) < sizeof(tGcAdpcmDataBlock) + uint64_t(channels) * sizeof(tGcAdpcmChannelRecord))
        return false;
    tGcAdpcmDataBlock block;
    std::memcpy(&block, data, sizeof block);
    const GcAdpcmLayout layout{block.mDataOffset, block.mLoopStartNibble, block.mEndNibble, block.mChannelDistance};
    // Nibbles 0 and 1 of every 16 are a frame's header byte, never a sample.
    if (layout.endNibble % 16 < 2) return false;
    if (loop && (layout.loopStartNibble % 16 < 2 || layout.loopStartNibble > layout.endNibble)) return false;
    const uint64_t channelBytes = uint64_t(layout.endNibble) / 2 + 1;
    const uint64_t last = 8 + uint64_t(layout.dataOffset) + uint64_t(channels - 1) * layout.channelDistance + channelBytes;
    if (last > size) return false;
    *out = layout;
    return true;
}

PlugInDescRunTime* HwPlayer::GetPlugInDescRunTime() { return &gDesc; }

uint32_t HwPlayer::GetSize(const PlugInConfig1* config) {
    return kRequestsOffset + uint32_t(sizeof(Request)) * RequestCount(config ? config->pConstructorParams : nullptr);
}

uint32_t HwPlayer::AxPriority(float voicePriority) {
    if (voicePriority >= 100.0f) return AX_PRIORITY_NODROP;
    const long p = std::isnan(voicePriority) ? 1 : std::lround(std::max(voicePriority, 0.0f) * 30.0f / 100.0f);
    return uint32_t(std::max<long>(p, 1));
}

uint32_t HwPlayer::SrcRatio(float pitch, float sampleRate, float engineRate) {
    if (!(engineRate > 0.0f)) return 0;
    const double ratio = double(pitch) * 65536.0 * double(sampleRate) / double(engineRate);
    return ratio > 0.0 ? uint32_t(std::min(ratio, 4294967295.0)) : 0;
}

void HwPlayer::TakeAttributesAsSent() {
    mCurrentRequestPitch = mpAttribute[kPitch].GetFloat();
    mCurrentRequestGain = mpAttribute[kGain].GetFloat();
    mCurrentRequestDry = mpAttribute[kDry].GetFloat();
    for (int32_t i = 0; i < kWets; ++i) mCurrentRequestWetMono[i] = mpAttribute[kWet0 + i].GetFloat();
}

bool HwPlayer::CreateInstance(void* memory, const Param* constructorParams) {
    HwPlayer* self = PlugIn::Initialize<HwPlayer>(memory, int32_t(kAttributeOffset));
    System* system = self->mpSystemUseGetSystemAccessor;
    self->mMaxRequests = RequestCount(constructorParams);
    self->mpRequest = reinterpret_cast<Request*>(static_cast<uint8_t*>(memory) + kRequestsOffset);
    for (uint32_t i = 0; i < self->mMaxRequests; ++i) self->mpRequest[i] = Request{0.0f, 0.0f, 0, -1, kFree, 0, 0, 0, nullptr};
    self->mMaxChannels = uint8_t(std::min<uint32_t>(self->mOutputChannels, kMaxHwVoices));
    self->TakeAttributesAsSent();
    self->mCurrentRequestSampleRate = system->mSampleRate;
    if (system->mTimerManager.AddTimer(&self->mTimerHandle, &ZtacTimerClient, self, "HwPlayer", TIMERSTAGE_BEFOREMIXER,
                                       TIMERVISIBILITY_HIDDEN) != 0)
        return false;
    self->mTimerAdded = 1;
    if (!WiiHal::GetInstance()) {
        system->mTimerManager.RemoveTimer(&self->mTimerHandle);
        self->mTimerAdded = 0;
        return false;
    }
    self->mpVoice->mpHwContext = self->mHwId;
    return true;
}

void HwPlayer::ReleaseEvent() {
    if (mpVoice && mpVoice->mpHwContext == mHwId) mpVoice->mpHwContext = nullptr;
    if (mTimerAdded) mpSystemUseGetSystemAccessor->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = 0;
    if (mpRequest) {
        Request& r = mpRequest[mCurrentRequest];
        if (r.state != kFree) {
            r.expelMode = 0;  // the voice is going already
            {
                InterruptsOff off;
                for (AXVPB* v : mpHwVoices)
                    if (v) AXSetVoiceState(v, AX_PB_STATE_STOP);
            }
            RemoveRequest(r);
        }
    }
}

void HwPlayer::EventEvent(uint32_t eventIndex, Param* p) {
    System* system = mpSystemUseGetSystemAccessor;
    switch (eventIndex) {
    case 0: {
        float handle = mRequestHandle + 1.0f;
        if (handle > kMaxHandle) handle = 1.0f;
        mRequestHandle = handle;
        auto* record = static_cast<PlayCommand*>(system->GetCommandSlot(sizeof(PlayCommand)));
        if (record)
            *record = PlayCommand{{&PlayHandler, this}, p[0].GetPointer(), uint32_t(sizeof(PlayCommand)),
                                  int32_t(p[1].GetFloat()), handle};
        else
            mLastRequestHandleProcessed = handle;  // dropped as a full ring drops it: over at once
        p[2].SetFloat(handle);
        break;
    }
    case 1:
        if (auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command))))
            *record = Command{&StopHandler, this};
        break;
    case 2: {
        const float handle = p[0].GetFloat();
        const float current = mpAttribute[kHandle].GetFloat();
        bool over;
        if (handle < current) over = true;
        else if (handle == current) over = mpAttribute[kLength].GetDouble() == 0.0;
        else over = handle > mLastRequestHandleSuccessfullyProcessed && handle <= mLastRequestHandleProcessed;
        p[1].SetFloat(over ? 1.0f : 0.0f);
        break;
    }
    default: break;
    }
}

uint32_t HwPlayer::PlayHandler(Command* record) {
    auto* c = reinterpret_cast<PlayCommand*>(record);
    auto* self = static_cast<HwPlayer*>(c->command.pObject);
    self->mLastRequestHandleProcessed = c->requestHandle;
    Request& r = self->mpRequest[self->mNextFreeRequest];
    SampleHeader h{};
    if (r.state != kFree || !SndPlayer1::UnpackHeader(c->pHeader, kTrusted, &h) || h.sampleRate <= 0) return c->commandSize;
    r.requestHandle = c->requestHandle;
    r.expelMode = uint8_t(c->expelMode == 1 ? 1 : 0);
    r.pData = static_cast<const uint8_t*>(c->pHeader) + h.size;
    r.state = kPending;
    r.sampleRate = float(h.sampleRate);
    r.numSamples = uint32_t(h.numSamples);
    r.loopStart = h.loop ? h.loopStart : -1;
    r.numChannels = h.numChannels;
    r.codec = h.codec;
    self->mNextFreeRequest = uint8_t((self->mNextFreeRequest + 1) % self->mMaxRequests);
    self->mLastRequestHandleSuccessfullyProcessed = c->requestHandle;
    return c->commandSize;
}

uint32_t HwPlayer::StopHandler(Command* record) {
    auto* self = static_cast<HwPlayer*>(record->pObject);
    Request& current = self->mpRequest[self->mCurrentRequest];
    if (current.state == kSetUp || current.state == kPlaying) {
        {
            InterruptsOff off;
            for (AXVPB* v : self->mpHwVoices)
                if (v) AXSetVoiceState(v, AX_PB_STATE_STOP);
        }
        self->RemoveRequest(current);
    }
    self->HwVoicesCleanup();
    for (uint32_t i = 0; i < self->mMaxRequests; ++i) self->mpRequest[i] = Request{0.0f, 0.0f, 0, -1, kFree, 0, 0, 0, nullptr};
    self->mNextFreeRequest = self->mCurrentRequest = 0;
    self->mCurrentRequestSamplesPlayed = self->mCurrentRequestNumSamples = 0;
    self->mCurrentRequestHandle = self->mRequestHandle;
    self->mpAttribute[kHandle].SetFloat(self->mRequestHandle);
    return sizeof(Command);
}

void HwPlayer::HwVoicesCleanup() {
    WiiHal* hal = WiiHal::GetInstance();
    InterruptsOff off;
    for (int32_t i = 0; i < kMaxHwVoices; ++i) {
        if (mHwId[i] >= 0 && hal) hal->RemoveVoice(mHwId[i]);
        if (mpHwVoices[i]) AXFreeVoice(mpHwVoices[i]);
        mHwId[i] = -1;
        mpHwVoices[i] = nullptr;
    }
}

void HwPlayer::RemoveRequest(Request& r) {
    HwVoicesCleanup();
    if (r.expelMode == 1 && mpVoice) {
        mpVoice->ExpelAfterDecay();
        mCurrentRequestHandle = mRequestHandle;
    }
    r = Request{0.0f, 0.0f, 0, -1, kFree, 0, 0, 0, nullptr};
}

bool HwPlayer::SetupRequest(Request& r) {
    TakeAttributesAsSent();
    WiiHal* hal = WiiHal::GetInstance();
    if (!hal) return false;
    uint32_t channels = std::min<uint32_t>(r.numChannels == 6 ? 5 : r.numChannels, mMaxChannels);
    const float* const* placement = PlacementFor(channels);
    // Other counts have no speaker placement, so their voices could never be registered.
    if (!placement) return false;
    GcAdpcmLayout layout{};
    if (!ReadGcAdpcmLayout(r.pData, kTrusted, r.numChannels, r.loopStart >= 0, &layout)) return false;
    // The voices address console memory in nibbles, so the data must lie there.
    const uint64_t span = 8 + uint64_t(layout.dataOffset) + uint64_t(r.numChannels - 1) * layout.channelDistance +
                          layout.endNibble / 2 + 1;
    if (span > 0x7FFFFFFFu || !zt::core::IsInConsoleMemory(r.pData, uint32_t(span))) return false;
    // The DSP reads a frame header wherever a nibble address is a multiple of 16: channel data
    // off 8-byte boundaries would decode as noise.
    const uint8_t* data0 = r.pData + 8 + layout.dataOffset;
    if (zt::core::ToConsoleAddress(data0) % 8 != 0 || layout.channelDistance % 8 != 0) return false;

    const uint32_t priority = AxPriority(mpVoice ? mpVoice->mPriority : 100.0f);
    InterruptsOff off;
    for (uint32_t c = 0; c < channels; ++c) {
        mpHwVoices[c] = AXAcquireVoice(priority, &WiiDropVoiceCallback, this);
        if (mpHwVoices[c])
            mHwId[c] = hal->AddVoice(mpHwVoices[c], placement[c], mCurrentRequestGain, mCurrentRequestDry,
                                     mCurrentRequestWetMono);
        if (!mpHwVoices[c] || mHwId[c] < 0) {
            HwVoicesCleanup();
            return false;
        }
    }
    const auto* records = reinterpret_cast<const uint8_t*>(r.pData) + sizeof(tGcAdpcmDataBlock);
    const bool loop = r.loopStart >= 0;
    const uint32_t ratio = SrcRatio(mCurrentRequestPitch, r.sampleRate, mpSystemUseGetSystemAccessor->mSampleRate);
    for (uint32_t c = 0; c < channels; ++c) {
        tGcAdpcmChannelRecord rec;
        std::memcpy(&rec, records + c * sizeof(tGcAdpcmChannelRecord), sizeof rec);
        const uint8_t* bytes = r.pData + 8 + layout.dataOffset + c * layout.channelDistance;
        const uint32_t a = 2 * zt::core::ToConsoleAddress(bytes);
        hal->SetSampleStartAddr(mHwId[c], int32_t(a));
        AXVPB* v = mpHwVoices[c];
        AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
        AXPBSRC src{};
        src.ratioHi = uint16_t(ratio >> 16);
        src.ratioLo = uint16_t(ratio);
        AXSetVoiceSrc(v, &src);
        AXPBADPCM adpcm{};
        for (int32_t k = 0; k < 16; ++k) adpcm.a[k / 2][k % 2] = rec.mCoefs[k];
        adpcm.gain = 0;
        adpcm.pred_scale = rec.mPredScale;
        AXSetVoiceAdpcm(v, &adpcm);
        AXPBADPCMLOOP loopContext{};
        if (loop) loopContext = AXPBADPCMLOOP{rec.mLoopPredScale, rec.mLoopYn1, rec.mLoopYn2};
        AXSetVoiceAdpcmLoop(v, &loopContext);
        AXPBADDR addr{};
        addr.loopFlag = loop ? 1 : 0;
        addr.format = AX_PB_FORMAT_ADPCM;
        SplitAddress(loop ? a + layout.loopStartNibble : a + 2, &addr.loopAddressHi, &addr.loopAddressLo);
        SplitAddress(a + layout.endNibble, &addr.endAddressHi, &addr.endAddressLo);
        SplitAddress(a + 2, &addr.currentAddressHi, &addr.currentAddressLo);
        AXSetVoiceAddr(v, &addr);
        AXSetVoiceType(v, AX_PB_TYPE_NORMAL);
        AXSetVoiceRmtOn(v, 0);
    }
    r.numChannels = uint8_t(channels);
    return true;
}

void HwPlayer::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<HwPlayer*>(context);
    if (self->mpVoice && self->mpVoice->mState != 0) return;
    Request* r = &self->mpRequest[self->mCurrentRequest];
    if (r->state == kFree) {
        self->mCurrentRequestHandle = self->mRequestHandle;
        self->mpAttribute[kHandle].SetFloat(self->mCurrentRequestHandle);
        self->mpAttribute[kPosition].SetDouble(0.0);
        self->mpAttribute[kLength].SetDouble(0.0);
        return;
    }
    self->mpAttribute[kHandle].SetFloat(r->requestHandle);
    self->mpAttribute[kPosition].SetDouble(double(self->mCurrentRequestSamplesPlayed) / double(r->sampleRate));
    self->mpAttribute[kLength].SetDouble(double(r->numSamples) / double(r->sampleRate));
    if (r->state == kPending) r->state = self->SetupRequest(*r) ? kSetUp : kDone;
    if (r->state == kVoiceDropped) {
        self->HwVoicesCleanup();
        *r = Request{0.0f, 0.0f, 0, -1, kFree, 0, 0, 0, nullptr};
        if (self->mpVoice) self->mpVoice->ExpelImmediate(EXPELREASON_HWVOICEDROPPED);
        return;
    }
    while (r->state == kDone) {
        self->RemoveRequest(*r);
        self->mCurrentRequest = uint8_t((self->mCurrentRequest + 1) % self->mMaxRequests);
        self->mCurrentRequestSamplesPlayed = 0;
        r = &self->mpRequest[self->mCurrentRequest];
        if (r->state == kPending) r->state = self->SetupRequest(*r) ? kSetUp : kDone;
    }
}

void HwPlayer::Pause(const Request& r) {
    WiiHal* hal = WiiHal::GetInstance();
    mPauseState = 0;
    for (uint32_t c = 0; c < r.numChannels; ++c) {
        hal->SetGain(mHwId[c], 0.0f);
        hal->SetPitch(mHwId[c], 0.0f);
    }
    mCurrentRequestPitch = mCurrentRequestGain = 0.0f;
}

void HwPlayer::SendChanges(const Request& r, float outputRate) {
    WiiHal* hal = WiiHal::GetInstance();
    const float pitch = mpAttribute[kPitch].GetFloat(), gain = mpAttribute[kGain].GetFloat();
    const float dry = mpAttribute[kDry].GetFloat();
    for (uint32_t c = 0; c < r.numChannels; ++c) {
        if (pitch != mCurrentRequestPitch) hal->SetPitch(mHwId[c], pitch * r.sampleRate / outputRate);
        if (gain != mCurrentRequestGain) hal->SetGain(mHwId[c], gain);
        if (dry != mCurrentRequestDry) hal->SetDry(mHwId[c], dry);
        for (int32_t w = 0; w < kWets; ++w) {
            const float wet = mpAttribute[kWet0 + w].GetFloat();
            if (wet != mCurrentRequestWetMono[w]) hal->SetWet(mHwId[c], wet, w);
        }
    }
    mCurrentRequestPitch = pitch;
    mCurrentRequestGain = gain;
    mCurrentRequestDry = dry;
    for (int32_t w = 0; w < kWets; ++w) mCurrentRequestWetMono[w] = mpAttribute[kWet0 + w].GetFloat();
}

int32_t HwPlayer::PreProcess(PlugIn*, Mixer*, bool, int32_t) { return 0; }

BufferStatus HwPlayer::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<HwPlayer*>(plugIn);
    WiiHal* hal = WiiHal::GetInstance();
    if (!hal || !hal->ProcessHwPlugIns()) return BUFFERSTATUS_UNAVAILABLE;
    const float outputRate = mixer->mpMixerExecuteParams->outputSampleRate;
    mixer->mSrcNumSamples = kMixBlockSamples;
    mixer->mSrcSampleRate = outputRate;
    Request& r = self->mpRequest[self->mCurrentRequest];
    const bool paused = self->mpAttribute[kPause].GetFloat() == 1.0f;
    bool startedNow = false;
    {
        // The drop callback clears voices with interrupts disabled: none changes hands meanwhile.
        InterruptsOff off;
        if (r.state == kSetUp) {
            if (paused) self->Pause(r);
            else self->mPauseState = 1;
            if (r.numChannels != self->mOutputChannels) {
                self->mOutputChannels = r.numChannels;
                mixer->mSrcNumSamples = 0;
            }
            for (uint32_t c = 0; c < r.numChannels; ++c)
                if (self->mpHwVoices[c]) AXSetVoiceState(self->mpHwVoices[c], AX_PB_STATE_RUN);
            r.state = kPlaying;
            startedNow = true;
        } else if (r.state == kPlaying) {
            if (self->mPauseState == 1 && paused) self->Pause(r);
            else if (self->mPauseState == 0 && !paused) self->mPauseState = 1;
            if (self->mPauseState == 1) self->SendChanges(r, outputRate);
            bool done = false;
            self->mCurrentRequestSamplesPlayed = uint32_t(std::max(0, hal->SamplesPlayed(self->mHwId[0], &done)));
            if (done) r.state = kDone;
        }
    }
    mixer->mSrcNumChannels = self->mOutputChannels;
    if (r.state != kFree) {
        self->mCurrentRequestHandle = r.requestHandle;
        self->mCurrentRequestSampleRate = r.sampleRate;
        self->mCurrentRequestNumSamples = r.numSamples;
    }
    if (startedNow || (r.state == kPlaying && self->mPauseState == 1)) {
        for (uint32_t c = 0; c < self->mOutputChannels; ++c)
            std::memset(mixer->mpSampleBuffer[1]->Channel(c), 0, sizeof(float) * kMixBlockSamples);
        mixer->SwapBuffers();
        return BUFFERSTATUS_AVAILABLE;
    }
    return BUFFERSTATUS_UNAVAILABLE;
}

void HwPlayer::WiiDropVoiceCallback(void* vpb) {
    auto* voice = static_cast<AXVPB*>(vpb);
    auto* self = static_cast<HwPlayer*>(voice->userContext);
    if (!self) return;
    for (int32_t i = 0; i < kMaxHwVoices; ++i) {
        if (self->mpHwVoices[i] != voice) continue;
        // The layer's record goes too: the voice's next owner registers the same index.
        if (self->mHwId[i] >= 0)
            if (WiiHal* hal = WiiHal::GetInstance()) hal->RemoveVoice(self->mHwId[i]);
        self->mpHwVoices[i] = nullptr;
        self->mHwId[i] = -1;
        self->mpRequest[self->mCurrentRequest].state = kVoiceDropped;
    }
}

}  // namespace zt::audio::core
