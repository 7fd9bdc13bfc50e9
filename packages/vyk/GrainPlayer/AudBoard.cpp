#include "GrainPlayer/AudBoard.h"

#include <cmath>

#include "ztcore/Endian.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace Vyk::Audio {

namespace core = zt::audio::core;

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

struct EngineLock {
    explicit EngineLock(core::System* s) : s(s) {
        if (s) s->Lock();
    }
    ~EngineLock() {
        if (s) s->Unlock();
    }
    core::System* s;
};

// Positions in a grain voice's chain.
enum : uint32_t { kPlayer = 0, kResample = 1, kGainFader = 2, kSend = 3, kChain = 4 };

void Fade(core::PlugIn** plugIns, float seconds, float target) {
    if (!plugIns || !plugIns[kGainFader]) return;
    core::Param p[4];
    p[0].SetDouble(0.0);
    p[1].SetFloat(seconds);
    p[2].SetFloat(target);
    p[3].SetFloat(0.0f);
    plugIns[kGainFader]->Event1(0, p);
}

}  // namespace

// ---- slots ----

void AudBoard::SampleDef::FadeIn(float seconds) {
    Fade(pPlugIn, seconds, 1.0f);
    mTimeLeftOfState = seconds;
    eEnvelopeState = kFadingIn;
}

void AudBoard::SampleDef::FadeOut(float seconds) {
    Fade(pPlugIn, seconds, 0.0f);
    mTimeLeftOfState = seconds;
    eEnvelopeState = kFadingOut;
}

void AudBoard::SampleDef::Reset(core::System* engine) {
    EngineLock lock(engine);
    pPlugIn = nullptr;
    if (pVoice) pVoice->Release();
    pVoice = nullptr;
    eEnvelopeState = kFadingIn;
    mTimeLeftOfState = mStartTime = mIntensity = 0.0f;
}

// ---- life cycle ----

AudBoard::AudBoard(core::System* engine) : mpEngine(engine) {
    mParams = UpdateParams{};
    mGrainParams = GrainParams{};
    for (SampleDef& s : mSamples) s.Reset(Engine());
    for (GrainDescription& g : mGrainUsagePattern) g.Clear();
}

AudBoard::~AudBoard() { Destroy(); }

core::System* AudBoard::Engine() const { return mpEngine ? mpEngine : core::System::spInstance; }

AudBoard::eGrainData AudBoard::CheckGrainData(const void* data, uint32_t size) {
    if (!data) return eGrainData::kNoData;
    if (size < 8) return eGrainData::kTooShort;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t offset = reinterpret_cast<const zt::core::be<int32_t>*>(bytes)[0];
    const float length = reinterpret_cast<const zt::core::be<float>*>(bytes)[1];
    if (offset < 8 || uint32_t(offset) >= size) return eGrainData::kBadOffset;
    if (!(length > 0.0f) || !std::isfinite(length)) return eGrainData::kBadLength;
    const uint8_t* sample = bytes + offset;
    const uint32_t sampleBytes = size - uint32_t(offset);
    if (core::ValidateSampleFile(sample, sampleBytes) != core::SampleFileCheck::kOk) return eGrainData::kBadSample;
    core::SampleHeader h{};
    if (!core::SndPlayer1::UnpackHeader(sample, sampleBytes, &h)) return eGrainData::kBadSample;
    if (h.numChannels != 1) return eGrainData::kNotMono;
    if (h.playType != 0) return eGrainData::kNotInMemory;
    return eGrainData::kOk;
}

AudBoard::eGrainData AudBoard::Initialize(core::PlugIn* subMix, const void* data, uint32_t size) {
    const eGrainData check = CheckGrainData(data, size);
    if (check != eGrainData::kOk) return check;
    Destroy();
    InitVariables();
    mSubMix = subMix;
    mData = static_cast<const uint8_t*>(data);
    mSnrOffset = reinterpret_cast<const zt::core::be<int32_t>*>(mData)[0];
    mFileLength = reinterpret_cast<const zt::core::be<float>*>(mData)[1];
    mSekData = mData + 8;
    mSekSize = uint32_t(mSnrOffset - 8);
    mSnrData = mData + mSnrOffset;
    core::System* engine = Engine();
    EngineLock lock(engine);
    if (core::PlugInRegistry* registry = engine ? engine->GetPlugInRegistry() : nullptr) {
        // The fader is not among the engine's standard plug-ins: registered here, once.
        registry->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime());
        sndplayerHandle = registry->GetPlugInHandle(FourCC('S', 'n', 'P', '1'));
        resampleHandle = registry->GetPlugInHandle(FourCC('R', 's', 'p', '0'));
        gainFaderHandle = registry->GetPlugInHandle(FourCC('G', 'a', 'F', '0'));
        sendHandle = registry->GetPlugInHandle(FourCC('S', 'e', 'n', '0'));
        gainHandle = registry->GetPlugInHandle(FourCC('G', 'a', 'i', '0'));
    }
    return eGrainData::kOk;
}

void AudBoard::InitVariables() {
    mLastCreated = 0;
    ResetUsage(false);
    IsDebugPLayback = 0;
    core::System* engine = Engine();
    EngineLock lock(engine);
    if (engine && !mTimerAdded)
        mTimerAdded = engine->mTimerManager.AddTimer(&mTimerHandle, &AudBoard::DeRuvavEdidTimer, this, "Grain Player",
                                                     core::TIMERSTAGE_BEFORECOMMANDS, core::TIMERVISIBILITY_SHOWN) == 0;
    bInitialized = 1;
}

// keepLast: record 0 becomes the last used grain; else record 0 is the used stretch before the
// recording, so the first choice is free. Either way records 1-15 are the free list.
void AudBoard::ResetUsage(bool keepLast) {
    GrainDescription kept{-2.0f, -1.0f, -1};
    if (keepLast && mLastUsed >= 0 && mLastUsed < kNumUsageRecords) kept = mGrainUsagePattern[mLastUsed];
    kept.Next = -1;
    mGrainUsagePattern[0] = kept;
    for (int32_t i = 1; i < kNumUsageRecords; ++i) {
        mGrainUsagePattern[i].Clear();
        mGrainUsagePattern[i].Next = int16_t(i + 1 < kNumUsageRecords ? i + 1 : -1);
    }
    mStartUsedList = 0;
    mLastUsed = 0;
    mStartOfUnusedList = 1;
}

void AudBoard::Start() {
    if (!bInitialized) return;
    CreateNewSlice(0, GetNextGrainOffset());
    mLastCreated = 0;
}

void AudBoard::Update(const UpdateParams& params) {
    // Under the engine lock: the timer reads the four values on the audio thread.
    EngineLock lock(Engine());
    mParams = params;
    mParams.Volume *= 3.0f;
}

void AudBoard::Destroy() {
    if (!bInitialized) return;
    core::System* engine = Engine();
    for (SampleDef& s : mSamples) s.Reset(engine);
    {
        EngineLock lock(engine);
        if (engine && mTimerAdded) engine->mTimerManager.RemoveTimer(&mTimerHandle);
        mTimerAdded = false;
    }
    bInitialized = 0;
}

void AudBoard::DeRuvavEdidTimer(void* self, float period) {
    if (self) static_cast<AudBoard*>(self)->Process(period);
}

// ---- choosing grains ----

int32_t AudBoard::CollectCandidates(float (&starts)[kMaxCandidates]) const {
    const float L = mGrainParams.Length();
    const float w0 = mParams.Intensity * (mFileLength - mGrainParams.WindowSize);
    const float w1 = w0 + mGrainParams.WindowSize;
    int32_t count = 0;
    if (!(L > 0.0f)) return 0;  // a grain of no length would tile for ever
    auto tile = [&](float from, float to) {
        from = from < w0 ? w0 : from;
        to = to > w1 ? w1 : to;
        if (!(to - from >= L)) return;
        for (float s = from; s + L <= to && count < kMaxCandidates; s += L) starts[count++] = s;
    };
    int32_t head = mStartUsedList;
    if (head >= 0 && head < kNumUsageRecords && w0 < mGrainUsagePattern[head].Start) tile(w0, mGrainUsagePattern[head].Start);
    // The list is walked at most once over every record, whatever its links say.
    for (int32_t r = head, steps = 0; r >= 0 && r < kNumUsageRecords && steps < kNumUsageRecords; ++steps) {
        const int32_t next = mGrainUsagePattern[r].Next;
        const bool hasNext = next >= 0 && next < kNumUsageRecords;
        tile(mGrainUsagePattern[r].End, hasNext ? mGrainUsagePattern[next].Start : mFileLength);
        r = hasNext ? next : -1;
    }
    return count;
}

float AudBoard::GetNextGrainOffset() { return ChooseGrain(false); }

float AudBoard::ChooseGrain(bool retried) {
    const float L = mGrainParams.Length();
    const float w0 = mParams.Intensity * (mFileLength - mGrainParams.WindowSize);
    const int32_t n = L > 0.0f ? int32_t(mGrainParams.WindowSize / L) : 0;
    float starts[kMaxCandidates];
    const int32_t count = CollectCandidates(starts);
    const int32_t freeRecord = mStartOfUnusedList;
    if (count > 0 && mLastUsed != kNumUsageRecords - 1 && freeRecord > 0 && freeRecord < kNumUsageRecords) {
        GrainDescription& g = mGrainUsagePattern[freeRecord];
        mStartOfUnusedList = g.Next;
        int32_t pick = int32_t(GetRandom() * float(count));
        pick = pick < 0 ? 0 : pick >= count ? count - 1 : pick;
        g.Start = starts[pick];
        g.End = starts[pick] + L;
        mLastUsed = int16_t(freeRecord);
        // Into the used list, ascending by start.
        int16_t* link = &mStartUsedList;
        for (int32_t steps = 0; *link >= 0 && *link < kNumUsageRecords && steps < kNumUsageRecords; ++steps) {
            if (!(mGrainUsagePattern[*link].Start < g.Start)) break;
            link = &mGrainUsagePattern[*link].Next;
        }
        g.Next = *link;
        *link = int16_t(freeRecord);
        return g.Start;
    }
    ResetUsage(true);
    // Parameters whose window leaves no hole beside the one kept grain would choose for ever:
    // one renewed choice, then the window's start.
    if (n > 1 && !retried) return ChooseGrain(true);
    return w0;
}

// ---- voices ----

void AudBoard::CreateNewSlice(int32_t slot, float offset) {
    core::System* engine = Engine();
    if (!engine || slot < 0 || slot > 1) return;
    EngineLock lock(engine);
    SampleDef& s = mSamples[slot];
    if (s.pVoice) s.Reset(engine);
    const float start = offset < 0.0f ? 0.0f : offset > mFileLength ? mFileLength : offset;
    if (!sndplayerHandle || !resampleHandle || !gainFaderHandle || !sendHandle) return;
    core::Param ctor[1];
    ctor[0].SetFloat(1.0f);  // one request
    const core::PlugInConfig1 chain[kChain] = {
        {ctor, static_cast<core::PlugInDescRunTime*>(sndplayerHandle), 1},
        {nullptr, static_cast<core::PlugInDescRunTime*>(resampleHandle), 1},
        {nullptr, static_cast<core::PlugInDescRunTime*>(gainFaderHandle), 1},
        {nullptr, static_cast<core::PlugInDescRunTime*>(sendHandle), 1}};
    core::Voice* voice = core::Voice::CreateInstanceBody(engine, 0, kChain, chain);
    if (!voice) return;
    voice->mpName = "Grain Player";
    s.pVoice = voice;
    s.pPlugIn = voice->mpPlugIns;
    // Play with seek: start 0, no stream offset, the position, no name, the sample, its seek
    // table and the table's size, pool 0, expel when over.
    core::Param play[10];
    core::InitEventParams(engine, static_cast<core::PlugInDescRunTime*>(sndplayerHandle), 5, play);
    play[0].SetDouble(0.0);
    play[1].SetDouble(0.0);
    play[2].SetDouble(double(start));
    play[3].SetPString(nullptr);
    play[4].SetPointer(mSnrData);
    play[5].SetPointer(mSekData);
    play[6].SetGuid(mSekSize);
    play[7].SetGuid(0);
    play[8].SetFloat(1.0f);
    s.pPlugIn[kPlayer]->Event1(5, play);
    Fade(s.pPlugIn, 0.0f, 0.0f);
    s.FadeIn(mGrainParams.FadeInTime);
    if (mSubMix) {
        core::Param connect[1];
        connect[0].SetPointer(mSubMix);
        s.pPlugIn[kSend]->Event1(0, connect);
    }
    s.pPlugIn[kSend]->SetAttribute(0, mParams.Volume);
    s.mStartTime = start;
    s.mIntensity = mParams.Intensity;
}

void AudBoard::Process(float dt) {
    if (!bInitialized) return;
    if (!(dt > 0.0f)) dt = 0.0f;  // the engine's period is unknown until the output runs
    core::System* engine = Engine();
    EngineLock lock(engine);
    const UpdateParams params = mParams;  // read once a frame
    SampleDef& newest = mSamples[mLastCreated];
    SampleDef& other = mSamples[1 - mLastCreated];
    if (std::fabs(newest.mIntensity - params.Intensity) > mGrainParams.PercentageDrift && !IsDebugPLayback && newest.pVoice) {
        if (other.pVoice) {
            if (other.eEnvelopeState != kFadingOut) other.FadeOut(mGrainParams.FadeOutTime);
            return;
        }
        if (newest.eEnvelopeState != kFadingOut) newest.FadeOut(mGrainParams.FadeOutTime);
        const int32_t slot = 1 - mLastCreated;
        CreateNewSlice(slot, GetNextGrainOffset());
        mLastCreated = slot;
    }
    for (int32_t i = 0; i < 2; ++i) {
        SampleDef& s = mSamples[i];
        if (!s.pVoice) continue;
        s.pPlugIn[kSend]->SetAttribute(0, params.Volume);
        s.pPlugIn[kResample]->SetAttribute(0, params.Pitch);
        s.mTimeLeftOfState -= s.eEnvelopeState == kSustaining ? dt * params.Pitch : dt;
        if (!(s.mTimeLeftOfState < 0.0f)) continue;
        switch (s.eEnvelopeState) {
        case kFadingIn:
            s.eEnvelopeState = kSustaining;
            s.mTimeLeftOfState = mGrainParams.SustainTime;
            break;
        case kSustaining:
            s.FadeOut(mGrainParams.FadeOutTime);
            if (!IsDebugPLayback) {
                const int32_t slot = 1 - i;
                mSamples[slot].Reset(engine);
                CreateNewSlice(slot, GetNextGrainOffset());
                mLastCreated = slot;
            }
            break;
        default: s.Reset(engine); break;
        }
    }
}

}  // namespace Vyk::Audio
