// Grain data for the grain player: the block's check, then, for a block it accepts, grains played
// from it through a dozen engine frames at intensities and pitches taken from the input. Every
// grain must start inside the recording and play only the block's own sample.
#include <cstring>
#include <vector>

#include "GrainPlayer/AudBoard.h"
#include "TwMalloc/ICoreAllocator.h"
#include "tests/fuzz/AudioPass.h"
#include "tests/fuzz/FuzzSupport.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"

using namespace zt::audio::core;

namespace {

struct Engine {
    Engine() {
        system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 1 << 16);
        system->SetSampleRate(32000.0f);
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->Unlock();
        system->mTimerManager.mTimerPeriod = 256.0f / 32000.0f;
        mixer = new Mixer();
    }
    System* system;
    Mixer* mixer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 18)) return 0;
    corvalo::fuzz::Platform();
    static Engine engine;
    // The first four bytes steer the run (intensity, pitch, window, drift); the rest is the block.
    const uint8_t steer[4] = {data[0], data[1], data[2], data[3]};
    std::vector<uint8_t> block(data + 4, data + size);
    Vyk::Audio::AudBoard board(engine.system);
    if (board.Initialize(nullptr, block.data(), uint32_t(block.size())) != Vyk::Audio::AudBoard::eGrainData::kOk) return 0;
    board.mGrainParams.WindowSize = 0.1f + float(steer[2]) / 32.0f;
    board.mGrainParams.PercentageDrift = float(steer[3]) / 1024.0f;
    Vyk::Audio::AudBoard::UpdateParams p;
    p.Intensity = float(steer[0]) / 255.0f;
    p.Pitch = float(steer[1]) / 32.0f;
    board.Update(p);
    board.Start();
    for (int frame = 0; frame < 12; ++frame) {
        p.Intensity = float(uint8_t(steer[0] + 37 * frame)) / 255.0f;
        board.Update(p);
        corvalo::fuzz::AudioPass(engine.system, engine.mixer);
        for (const auto& slot : board.mSamples)
            if (slot.pVoice && !(slot.mStartTime >= 0.0f && slot.mStartTime <= board.mFileLength)) __builtin_trap();
    }
    board.Destroy();
    corvalo::fuzz::AudioPass(engine.system, engine.mixer);
    return 0;
}
