#include "audiocore/AudioCore.h"

#include <atomic>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Audio {

namespace {
SamplePlayerFactory sFactory;
std::atomic<bool> sInitialized{false};
std::atomic<bool> sOutput{false};
}  // namespace

SamplePlayerFactory* GetGameSamplePlayerFactory() { return &sFactory; }
void ReleaseSamplePlayerFactory() { CallTrace("SamplePlayerFactory::Release"); }

void AudioCore::InitializeAudioCore(SamplePlayerFactory*) {
    CallTrace("AudioCore::InitializeAudioCore");
    sInitialized = true;
    sOutput = true;
}

Qe::Allocator::ICoreAllocator* AudioCore::GetAudioAllocator() {
    return sInitialized ? dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Audio) : nullptr;
}

void AudioCore::DisableAudio() {
    CallTrace("AudioCore::DisableAudio");
    sOutput = false;
}

void AudioCore::ShutDownAudioCore() {
    CallTrace("AudioCore::ShutDownAudioCore");
    sInitialized = false;
    sOutput = false;
}

bool AudioCore::IsInitialized() { return sInitialized; }
bool AudioCore::IsOutputEnabled() { return sOutput; }

}  // namespace Vyk::Audio
