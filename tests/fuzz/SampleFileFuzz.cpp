// Engine sample files and seek tables: the file check, then, for a file it accepts, playback
// through the sample player; the same bytes as a seek table at a few positions; and as PCM
// requests whose byte counts fall short of their sample counts.
#include <cstring>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tests/fuzz/AudioPass.h"
#include "tests/fuzz/FuzzSupport.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SeekTableParser.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

using namespace zt::audio::core;

namespace {

struct Engine {
    Engine() {
        system = System::CreateInstance(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), 16384);
        system->SetSampleRate(32000.0f);
        system->Lock();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->Unlock();
        mixer = new Mixer();
    }
    void Pass() { corvalo::fuzz::AudioPass(system, mixer); }
    System* system;
    Mixer* mixer;
};

void Play(Engine& engine, const std::vector<uint8_t>& file, uint8_t channels) {
    Param requests[1];
    requests[0].SetFloat(2.0f);
    const PlugInConfig1 config{requests, SndPlayer1::GetPlugInDescRunTime(), channels};
    engine.system->Lock();
    Voice* voice = Voice::CreateInstanceBody(engine.system, 0, 1, &config);
    engine.system->Unlock();
    if (!voice) return;
    engine.Pass();
    Param p[7];
    SndPlayer1::SetPlayParams(p, file.data());
    engine.system->Lock();
    voice->GetPlugIn(0)->EventEvent(0, p);
    engine.system->Unlock();
    for (int i = 0; i < 24; ++i) engine.Pass();
    engine.system->Lock();
    voice->Release();
    engine.system->Unlock();
    engine.Pass();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    corvalo::fuzz::Platform();
    static Engine engine;
    const std::vector<uint8_t> bytes(data, data + size);
    const uint32_t n = uint32_t(size);

    SampleHeader header{};
    if (ValidateSampleFile(bytes.data(), n) == SampleFileCheck::kOk &&
        SndPlayer1::UnpackHeader(bytes.data(), n, &header) && header.playType == 0 && header.numSamples < (1 << 16))
        Play(engine, bytes, header.numChannels);

    SeekTableParser parser;
    for (int32_t position : {0, 1, 1000, 2500, 1 << 20}) (void)parser.Parse(bytes.data(), n, position);
    (void)SeekTableParser::ParseHeaderData(bytes.data(), n);

    // PCM requests claiming more samples than the bytes hold: what is not covered is silence.
    static const char* const kPcm[] = {"P6B0", "P6L0", "P2B0", "P2L0", "P8S0", "P8U0", "PFN0"};
    engine.system->Lock();
    DecoderRegistry* registry = engine.system->GetDecoderRegistry();
    engine.system->Unlock();
    std::vector<float> out(2 * 256);
    SampleBuffer buffer{engine.system, out.data(), nullptr, 0, 256, 2};
    for (const char* id : kPcm) {
        const uint32_t guid = uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 |
                              uint32_t(uint8_t(id[2])) << 8 | uint8_t(id[3]);
        Decoder* d = DecoderRegistry::DecoderFactory(registry->GetDecoderHandle(guid), 2, 4, engine.system);
        if (!d) continue;
        const int32_t claimed = size >= 2 ? int32_t(data[0]) * 4 + 1 : 1;
        const int32_t skip = size >= 2 ? int32_t(data[1]) % claimed : 0;
        if (d->Feed(bytes.data(), claimed, 0, skip, nullptr, 0, n) >= 0)
            while (d->Decode(&buffer, 256) > 0) {
            }
        d->Release();
    }
    return 0;
}
