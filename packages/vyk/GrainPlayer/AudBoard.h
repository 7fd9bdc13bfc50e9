#pragma once
// The grain player: an endless rolling sound made of short slices (grains) of one long recorded
// sample, chosen at random inside a window that the intensity moves along the recording (0 its
// start, 1 its end), two engine voices crossfading from each grain to the next. Recently used
// stretches of the window are remembered in 16 records and avoided. It runs on its own engine
// timer ("Grain Player", every engine frame); Initialize, Start, Update and Destroy run on the
// game thread, Process on the audio thread; voices, the timer and the controls change under the
// engine lock.
//
// Grain data (one block, big-endian): word 0 the sample's offset in the block (s32), word 1 the
// recording's length in seconds (float), the sample's seek table from byte 8 up to the sample,
// then the sample itself, a mono memory sample the software player plays.

#include <cstdint>

#include "ztmath/Random.h"
#include "zt/audio/core/Timer.h"

namespace zt::audio::core {
class PlugIn;
class System;
class Voice;
}  // namespace zt::audio::core

namespace Vyk::Audio {

class AudBoard {
public:
    static constexpr int32_t kNumUsageRecords = 16;
    static constexpr int32_t kMaxCandidates = 64;
    enum eEnvelopeStates : int32_t { kFadingIn = 1, kSustaining = 2, kFadingOut = 3 };
    // Why Initialize refused a block (the player then stays silent).
    enum class eGrainData : uint8_t { kOk, kNoData, kTooShort, kBadOffset, kBadSample, kNotMono, kNotInMemory, kBadLength };

    struct UpdateParams {
        float Volume = 1.0f;
        float Pitch = 1.0f;
        int32_t Azimuth = 0;
        float Intensity = 0.0f;
    };
    struct GrainParams {
        float FadeInTime = 0.01f;
        float SustainTime = 0.5f;
        float FadeOutTime = 0.01f;
        float WindowSize = 4.0f;
        float PercentageDrift = 0.05f;
        float Length() const { return FadeInTime + SustainTime + FadeOutTime; }
    };
    struct SampleDef {
        zt::audio::core::PlugIn** pPlugIn = nullptr;
        zt::audio::core::Voice* pVoice = nullptr;
        float mTimeLeftOfState = 0.0f;
        float mStartTime = 0.0f;
        float mIntensity = 0.0f;
        int32_t eEnvelopeState = kFadingIn;
        int16_t GrainUsageIndex = 0;
        void FadeIn(float seconds);
        void FadeOut(float seconds);
        void Reset(zt::audio::core::System* engine);  // releases the voice
    };
    struct GrainDescription {
        float Start = -1.0f;
        float End = -1.0f;
        int16_t Next = 0;
        void Clear() { Start = End = -1.0f, Next = 0; }
    };

    // The engine the voices are made in (the running one by default).
    explicit AudBoard(zt::audio::core::System* engine = nullptr);
    ~AudBoard();
    AudBoard(const AudBoard&) = delete;
    AudBoard& operator=(const AudBoard&) = delete;

    // Checks the block (offset and seek table inside it, a mono memory sample), then as
    // InitVariables. A refused block leaves the player uninitialised and silent.
    eGrainData Initialize(zt::audio::core::PlugIn* subMix, const void* data, uint32_t size);
    static eGrainData CheckGrainData(const void* data, uint32_t size);
    void Start();
    void Update(const UpdateParams& params);  // Volume is taken three times over
    void Destroy();
    static void DeRuvavEdidTimer(void* self, float period);
    void Process(float seconds);

    float GetNextGrainOffset();
    // The candidate starts (seconds) of the current window, as the choice sees them.
    int32_t CollectCandidates(float (&starts)[kMaxCandidates]) const;
    float GetRandom() { return float(double(mRandom.Random()) * 0.5 / 2147483648.0); }
    void SeedRandom(uint32_t seed) { mRandom.Seed(seed); }
    bool IsInitialized() const { return bInitialized != 0; }
    int32_t CountVoices() const { return (mSamples[0].pVoice ? 1 : 0) + (mSamples[1].pVoice ? 1 : 0); }

    UpdateParams mParams;
    GrainParams mGrainParams;
    uint8_t IsDebugPLayback = 0;
    zt::audio::core::PlugIn* mSubMix = nullptr;
    uint8_t bInitialized = 0;
    const uint8_t* mData = nullptr;
    int32_t mSnrOffset = 0;
    float mFileLength = 0.0f;
    const uint8_t* mSekData = nullptr;
    const uint8_t* mSnrData = nullptr;
    uint32_t mSekSize = 0;  // bytes of the seek table (up to the sample)
    void* sndplayerHandle = nullptr;
    void* resampleHandle = nullptr;
    void* gainFaderHandle = nullptr;
    void* sendHandle = nullptr;
    void* gainHandle = nullptr;
    SampleDef mSamples[2];
    int32_t mLastCreated = 0;
    zt::audio::core::TimerHandle mTimerHandle;
    GrainDescription mGrainUsagePattern[kNumUsageRecords];
    int16_t mStartUsedList = 0;
    int16_t mLastUsed = 0;
    int16_t mStartOfUnusedList = 1;

private:
    void InitVariables();
    void ResetUsage(bool keepLast);
    float ChooseGrain(bool retried);
    void CreateNewSlice(int32_t slot, float offset);
    zt::audio::core::System* Engine() const;

    zt::audio::core::System* mpEngine = nullptr;
    bool mTimerAdded = false;
    zt::math::RandomNumberGenerator mRandom;
};

}  // namespace Vyk::Audio
