#pragma once
// The sample player's fixtures: a voice of SndPlayer1 and a recorder of every channel and pass,
// and a ramp source whose every sample is known.

#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "tools/audio/SampleWriter.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace zt::audio::core::test {

namespace writer = corvalo::tools::audio;

// Keeps every channel of every pass.
struct Recorder : PlugIn {
    explicit Recorder(const PlugIn& base) : PlugIn(base) {}
    std::vector<std::vector<float>> channels;
};
inline uint32_t RecorderSize(const PlugInConfig1*) { return sizeof(Recorder); }
inline bool RecorderCreate(void* memory, const Param*) {
    PlugIn::Initialize<Recorder>(memory, -1);
    return true;
}
inline BufferStatus RecorderProcess(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* r = static_cast<Recorder*>(plugIn);
    r->channels.resize(r->mInputChannels);
    for (uint32_t c = 0; c < r->mInputChannels; ++c) {
        const float* in = mixer->mpSampleBuffer[0]->Channel(c);
        r->channels[c].insert(r->channels[c].end(), in, in + 256);
    }
    return BUFFERSTATUS_AVAILABLE;
}

// Sample k of channel c is (k + 1000 c) / 32768, exact in 16 bits, wrapping below full scale.
inline writer::SampleSource Ramp(uint8_t channels, uint32_t frames) {
    writer::SampleSource s;
    s.channels = channels;
    for (uint32_t k = 0; k < frames; ++k)
        for (uint32_t c = 0; c < channels; ++c) s.interleaved.push_back(float((k + 1000 * c) % 30000) / 32768.0f);
    return s;
}
inline float RampAt(uint32_t channel, uint32_t k) { return float((k + 1000 * channel) % 30000) / 32768.0f; }

class SndPlayer1Test : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        system->SetSampleRate(32000.0f);  // as the output sets it: samples at this rate start at once
        system->Lock();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->Unlock();
        recorderDesc = MakeDesc(FourCC('R', 'e', 'c', '0'), 4, &RecorderProcess, nullptr, &RecorderCreate);
        recorderDesc.GetSize = &RecorderSize;
    }
    void TearDown() override {
        if (voice) ReleaseVoice(system, mixer, voice);
        EngineTest::TearDown();
    }
    void MakeVoice(uint8_t channels, float requests = 1.0f) {
        Param ctor[1];
        ctor[0].SetFloat(requests);
        const PlugInConfig1 configs[2] = {{ctor, SndPlayer1::GetPlugInDescRunTime(), channels},
                                          {nullptr, &recorderDesc, 0}};
        system->Lock();
        voice = Voice::CreateInstanceBody(system, 0, 2, configs);
        system->Unlock();
        ASSERT_NE(voice, nullptr);
        // A long decay: passes without sound reach the recorder as silence, so indexes are times.
        voice->mDecaySamples = 1e9f;
        RunPass(system, mixer);  // the creation
        recorder()->channels.clear();
    }
    SndPlayer1* player() const { return static_cast<SndPlayer1*>(voice->GetPlugIn(0)); }
    Recorder* recorder() const { return static_cast<Recorder*>(voice->GetPlugIn(1)); }
    float Play(const void* header, double startTime = 0.0) {
        Param p[7];
        SndPlayer1::SetPlayParams(p, header, startTime);
        system->Lock();
        player()->EventEvent(0, p);
        system->Unlock();
        return p[6].GetFloat();
    }
    float PlayWithSeek(const void* header, double seconds, const std::vector<uint8_t>& table) {
        Param p[10];
        p[0].SetDouble(0.0);
        p[1].SetDouble(0.0);
        p[2].SetDouble(seconds);
        p[3].SetPString(nullptr);
        p[4].SetPointer(header);
        p[5].SetPointer(table.data());
        p[6].SetGuid(uint32_t(table.size()));
        p[7].SetGuid(0);
        p[8].SetFloat(0.0f);
        system->Lock();
        player()->EventEvent(5, p);
        system->Unlock();
        return p[9].GetFloat();
    }
    bool Over(float handle) {
        Param p[2];
        p[0].SetFloat(handle);
        player()->EventEvent(2, p);
        return p[1].GetFloat() == 1.0f;
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            BeforePass();
            RunPass(system, mixer);
        }
    }
    virtual void BeforePass() {}
    void Release() {
        system->Lock();
        voice->Release();
        system->Unlock();
        RunPass(system, mixer);
        voice = nullptr;
    }

    PlugInDescRunTime recorderDesc{};
    Voice* voice = nullptr;
};

}  // namespace zt::audio::core::test
