#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/adpcm/AdpcmEncoder.h"

namespace {

using namespace corvalo::tools::adpcm;

std::vector<int16_t> Sine(uint32_t count, double hz, double amplitude, double rate = 32000.0) {
    std::vector<int16_t> s(count);
    for (uint32_t i = 0; i < count; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

double SignalToNoiseDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& got) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        signal += double(ref[i]) * ref[i];
        noise += (double(got[i]) - ref[i]) * (double(got[i]) - ref[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

TEST(AdpcmEncoder, FramesHoldFourteenSamplesBehindAHeader) {
    Encoded e = Encode(Sine(30, 1000, 8000));
    EXPECT_EQ(e.sampleCount, 30u);
    EXPECT_EQ(e.data.size(), 3u * kBytesPerFrame) << "30 samples fill three frames";
    EXPECT_EQ(e.initialPredScale, e.data[0]);
    EXPECT_EQ(NibbleOfSample(0), 2u);
    EXPECT_EQ(NibbleOfSample(13), 15u);
    EXPECT_EQ(NibbleOfSample(14), 18u);
    for (size_t f = 0; f < 3; ++f) EXPECT_LE(e.data[f * kBytesPerFrame] & 15, 12) << "scale shift";
}

TEST(AdpcmEncoder, TonesSurviveTheRoundTrip) {
    struct Case {
        double hz, amplitude, minSnrDb;
    };
    const Case cases[] = {{440, 12000, 30}, {1000, 30000, 30}, {5000, 8000, 20}};
    for (const Case& c : cases) {
        std::vector<int16_t> pcm = Sine(3200, c.hz, c.amplitude);
        std::vector<int16_t> decoded = Decode(Encode(pcm));
        ASSERT_EQ(decoded.size(), pcm.size());
        EXPECT_GT(SignalToNoiseDb(pcm, decoded), c.minSnrDb) << c.hz << " Hz";
    }
}

TEST(AdpcmEncoder, LoopContextIsTheDecoderStateAtTheLoopStart) {
    std::vector<int16_t> pcm = Sine(200, 700, 10000);
    Encoded e = Encode(pcm, 47);
    std::vector<int16_t> decoded = Decode(e);
    EXPECT_EQ(e.loopPredScale, e.data[(47 / kSamplesPerFrame) * kBytesPerFrame]);
    EXPECT_EQ(e.loopYn1, decoded[46]);
    EXPECT_EQ(e.loopYn2, decoded[45]);
}

}  // namespace
