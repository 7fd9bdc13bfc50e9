#include <gtest/gtest.h>

#include <cmath>

#include "Layer3TestSupport.h"
#include "SndPlayer1TestSupport.h"

namespace zt::audio::core::test {
namespace {

writer::SampleSource Tones(uint8_t channels, uint32_t frames) {
    writer::SampleSource s;
    s.channels = channels;
    s.sampleRate = 32000;
    for (uint32_t k = 0; k < frames; ++k)
        for (uint32_t c = 0; c < channels; ++c)
            s.interleaved.push_back(float(0.4 * std::sin(2 * M_PI * 500.0 * k / 32000 + c) +
                                          0.2 * std::sin(2 * M_PI * 2100.0 * k / 32000)));
    return s;
}

// Layer-3 sample files (codecs 5, 6, 7) from our encoder play through the sample player from
// memory, in time with the source: the writer and the codecs take the filter banks' delay out.
TEST_F(SndPlayer1Test, Layer3SamplesPlayInTimeWithTheSource) {
    for (uint8_t codec : {writer::kCodecQl31, writer::kCodecL32P, writer::kCodecL32S})
        for (uint8_t format : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "codec " << int(codec) << " format " << int(format));
            writer::SampleHeaderDesc h;
            h.codec = codec;
            h.formatVersion = format;
            const writer::SampleSource source = Tones(2, 6000);
            const writer::SampleFile file = writer::WriteSample(h, source, 2000);
            ASSERT_FALSE(file.memory.empty());
            ASSERT_EQ(ValidateSampleFile(file.memory.data(), uint32_t(file.memory.size())), SampleFileCheck::kOk);
            MakeVoice(2);
            const float handle = Play(file.memory.data());
            Passes(26);
            const auto& out = recorder()->channels;
            ASSERT_EQ(out.size(), 2u);
            ASSERT_GE(out[0].size(), size_t(6400));
            for (uint32_t c = 0; c < 2; ++c) {
                std::vector<float> want(6000);
                for (uint32_t k = 0; k < 6000; ++k) want[k] = source.interleaved[2 * k + c];
                EXPECT_GE(Snr(out[c], 100, want, 100, 5800), 20.0);
                for (uint32_t k = 6000; k < 6400; ++k) ASSERT_EQ(out[c][k], 0.0f) << k;
            }
            EXPECT_TRUE(Over(handle));
            Release();
        }
    // What the writer cannot make: loops and memory heads.
    writer::SampleHeaderDesc looped;
    looped.codec = writer::kCodecQl31;
    looped.loop = true;
    EXPECT_TRUE(writer::WriteSample(looped, Tones(1, 2000), 2000).memory.empty());
}

}  // namespace
}  // namespace zt::audio::core::test
