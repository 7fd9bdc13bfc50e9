#include "zt/audio/core/CpuLoadBalancer.h"

#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace zt::audio::core {

namespace {
constexpr float kCoreFrequency = 729000000.0f;
constexpr float kPassShare = 0.390625f;  // 100 / 256: percent of one 256-sample pass
}  // namespace

void CpuCycleAverager::OverRide(float cycles) {
    mAverage = mHistory[0] = mHistory[1] = cycles / kCpuCyclesPerTick;
}

void CpuCycleAverager::Average(uint32_t ticks) {
    mAverage = (mHistory[0] + mHistory[1] + float(ticks)) / 3.0f;
    mHistory[mSlotSwitcher] = float(ticks);
    mSlotSwitcher ^= 1;
}

void CpuCycleCounter::Start() {
    mCpuCycleStart = System::CostTicks();
    mStarted = 1;
}

void CpuCycleCounter::Stop() {
    if (!mStarted) return;
    mCpuCycles += System::CostTicks() - mCpuCycleStart;
    mStarted = 0;
}

void CpuLoadBalancer::Init(System* system) {
    mpSystem = system;
    Reset();
    system->mCpuFrequency = kCoreFrequency;
}

void CpuLoadBalancer::Reset() {
    mOverheadCounter = CpuCycleCounter{};
    mOverheadAverager.OverRide(0.0f);
}

Voice* CpuLoadBalancer::FindLowestPriorityVoice(System* system) {
    Voice* best = nullptr;
    uint32_t bestStamp = 0;
    const uint32_t latestBatch = system->mCommandTimeStamp - 1;
    for (uint32_t i = 0; i < system->mNumActiveVoices; ++i) {
        Voice* voice = system->mpVoiceListNodes[i].pVoice;
        if (voice->mState == 2) continue;
        // The latest batch's voices count as the oldest stamp: newest go first, then the oldest.
        const uint32_t stamp = voice->mCreationTimeStamp == latestBatch ? 0 : voice->mCreationTimeStamp;
        if (!best || voice->mPriority < best->mPriority || (voice->mPriority == best->mPriority && stamp < bestStamp)) {
            best = voice;
            bestStamp = stamp;
        }
    }
    return best && best->mPriority < 100.0f ? best : nullptr;
}

void CpuLoadBalancer::Balance() {
    const uint32_t start = System::CostTicks();
    mOverheadCounter.Stop();
    mOverheadAverager.Average(mOverheadCounter.mCpuCycles);
    mOverheadCounter.mCpuCycles = 0;
    mOverheadCounter.Start();

    System* system = mpSystem;
    if (system->mCpuLoadLimit < 100.0f) {
        const float budget = system->mCpuFrequency / (kPassShare * system->mSampleRate) * system->mCpuLoadLimit;
        float averages = mOverheadAverager.mAverage;
        for (uint32_t i = 0; i < system->mNumActiveVoices; ++i)
            averages += system->mpVoiceListNodes[i].pVoice->mCpuCycleAverager.mAverage;
        float excess = kCpuCyclesPerTick * averages - budget;
        while (excess > 0.0f) {
            Voice* voice = FindLowestPriorityVoice(system);
            if (!voice) break;
            excess -= kCpuCyclesPerTick * voice->mCpuCycleAverager.mAverage;
            voice->ExpelImmediate(EXPELREASON_CPULIMIT);
        }
    }
    const uint32_t ticks = System::CostTicks() - start;
    mOverheadCounter.mCpuCycles += ticks;
    system->mLoadBalancerCpuTicks = ticks;
}

}  // namespace zt::audio::core
