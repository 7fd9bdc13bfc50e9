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

// Play with seek on codecs 5-7: from each seek point the player gives, sample for sample, what a
// whole play gives from that point on. The points sit where the codecs' skipping changes its
// counting: inside the latency, at 47 and 1152 after a chunk's fresh start, on group and chunk
// boundaries and on either side of them, and near the end.
TEST_F(SndPlayer1Test, Layer3PlayWithSeekMatchesAWholePlayFromThePoint) {
    struct Case {
        uint8_t codec;
        uint8_t channels;
        uint32_t chunkSamples;  // 2000: chunks of 3 groups; 7000: 12, so "L32" seek entries are used
    };
    const Case cases[] = {{writer::kCodecQl31, 2, 2000}, {writer::kCodecQl31, 1, 7000}, {writer::kCodecL32P, 2, 2000},
                          {writer::kCodecL32P, 2, 7000}, {writer::kCodecL32S, 2, 2000}, {writer::kCodecL32S, 1, 7000}};
    constexpr uint32_t kTotal = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << int(c.codec) << " channels " << int(c.channels) << " chunk "
                                        << c.chunkSamples);
        writer::SampleHeaderDesc h;
        h.codec = c.codec;
        h.formatVersion = 1;
        const writer::SampleSource source = Tones(c.channels, kTotal);
        const writer::SampleFile file = writer::WriteSample(h, source, c.chunkSamples);
        ASSERT_FALSE(file.seekTable.empty());
        constexpr int kPasses = kTotal / 256 + 4;
        MakeVoice(c.channels);
        Play(file.memory.data());
        Passes(kPasses);
        const std::vector<std::vector<float>> whole = recorder()->channels;
        Release();
        ASSERT_EQ(whole.size(), c.channels);
        for (uint32_t k = kTotal; k < whole[0].size(); ++k) ASSERT_EQ(whole[0][k], 0.0f) << k;

        const uint32_t points[] = {1,    500,  1104, 1105, 1106, 1130, 1151, 1152, 1153, 1727, 1728,
                                   1729, 2255, 2256, 2303, 2304, 3409, 3456, 5760, 6911, 6912, 6913,
                                   7000, 7800, 8017, 8640, 9216, 9500, 9999};
        for (uint32_t p : points) {
            SCOPED_TRACE(testing::Message() << "seek to " << p);
            MakeVoice(c.channels);
            PlayWithSeek(file.memory.data(), (p + 0.5) / 32000.0, file.seekTable);
            Passes(kPasses);
            const std::vector<std::vector<float>>& out = recorder()->channels;
            ASSERT_EQ(out.size(), c.channels);
            for (uint32_t ch = 0; ch < c.channels; ++ch) {
                uint32_t k = 0;
                while (k < kTotal - p && out[ch][k] == whole[ch][p + k]) ++k;
                ASSERT_EQ(k, kTotal - p) << "channel " << ch << ": first difference at " << p + k << ", "
                                         << out[ch][k] << " for " << whole[ch][p + k];
                while (k < out[ch].size() && out[ch][k] == 0.0f) ++k;
                ASSERT_EQ(k, out[ch].size()) << "channel " << ch << ": sound after the end";
            }
            Release();
        }
    }
}

}  // namespace
}  // namespace zt::audio::core::test
