#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "AudioTestSupport.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/decoders/PcmDecoders.h"

namespace zt::audio::core::test {
namespace {

class PcmDecoderTest : public DecoderTestBase {
protected:
    PcmDecoderTest() : DecoderTestBase(4, 64) {}
};

struct ConversionCase {
    const char* id;
    uint8_t channels;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<float>> expected;  // per channel
};

TEST_F(PcmDecoderTest, EachFormatConvertsItsSamplesToPlanarFloats) {
    const std::vector<ConversionCase> cases = {
        {"P8S0", 2, {0x7F, 0x80, 0x00, 0x01}, {{0.9921875f, 0.0f}, {-1.0f, 0.0078125f}}},
        {"P8U0", 1, {0x00, 0x80, 0xFF}, {{-1.0f, 0.0f, 0.9921875f}}},
        {"P6B0", 1, {0x80, 0x00, 0x40, 0x00}, {{-1.0f, 0.5f}}},
        {"P6L0", 1, {0x00, 0x80, 0xFF, 0x7F}, {{-1.0000305f, 1.0f}}},
        {"P2B0", 1, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00}, {{0.99999988f, -1.0f}}},
        {"P2L0", 1, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0}, {{0.99999988f, -0.5f}}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.id);
        Decoder* d = Make(FourCC(c.id[0], c.id[1], c.id[2], c.id[3]), c.channels);
        ASSERT_NE(d, nullptr);
        const int32_t frames = int32_t(c.expected[0].size());
        ASSERT_GE(d->Feed(c.bytes.data(), frames, 0, 0, nullptr, 0, int32_t(c.bytes.size())), 0);
        ASSERT_EQ(d->Decode(&buffer, frames), frames);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (int32_t i = 0; i < frames; ++i) EXPECT_FLOAT_EQ(At(ch, uint32_t(i)), c.expected[ch][size_t(i)]) << ch << "," << i;
    }
}

TEST_F(PcmDecoderTest, FloatsAreCopiedBitForBit) {
    Decoder* d = Make(FourCC('P', 'F', 'N', '0'), 1);
    const float values[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f};
    ASSERT_GE(d->Feed(values, 3, 0, 0, nullptr, 0, sizeof values), 0);
    ASSERT_EQ(d->Decode(&buffer, 3), 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(At(0, i)), std::bit_cast<uint32_t>(values[i]));
}

TEST_F(PcmDecoderTest, SixteenBitBigEndianAppliesTheSkipOthersStartAtTheFirstFrame) {
    std::vector<uint8_t> data(2 * 200);
    for (uint32_t i = 0; i < 200; ++i) {
        data[2 * i] = uint8_t(i >> 8);
        data[2 * i + 1] = uint8_t(i);
    }
    Decoder* big = Make(FourCC('P', '6', 'B', '0'), 1);
    ASSERT_GE(big->Feed(data.data(), 200, 0, 100, nullptr, 0, int32_t(data.size())), 0);
    EXPECT_EQ(big->Decode(&buffer, 64), 64);
    EXPECT_FLOAT_EQ(At(0, 0), 100.0f / 32768.0f) << "starts 100 frames in";
    EXPECT_EQ(big->Decode(&buffer, 64), 36) << "delivers the count less the skip";
    EXPECT_FLOAT_EQ(At(0, 35), 199.0f / 32768.0f);

    Decoder* little = Make(FourCC('P', '6', 'L', '0'), 1);
    ASSERT_GE(little->Feed(data.data(), 200, 0, 100, nullptr, 0, int32_t(data.size())), 0);
    EXPECT_EQ(little->Decode(&buffer, 64), 64);
    EXPECT_FLOAT_EQ(At(0, 1), float(int16_t(0x0100)) * 3.0518509e-05f) << "frame 1 of the data, not frame 101";
}

TEST_F(PcmDecoderTest, FramesTheBytesDoNotCoverAreSilence) {
    // A request whose byte count holds 3 of its 8 frames: the rest is never read.
    const uint8_t data[6] = {0x40, 0x00, 0x40, 0x00, 0x40, 0x00};
    Decoder* d = Make(FourCC('P', '6', 'B', '0'), 1);
    ASSERT_GE(d->Feed(data, 8, 0, 0, nullptr, 0, 6), 0);
    ASSERT_EQ(d->Decode(&buffer, 8), 8);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(At(0, i), i < 3 ? 0.5f : 0.0f) << i;

    // A skip past the covered frames moves no further than the bytes.
    Decoder* skipper = Make(FourCC('P', '6', 'B', '0'), 2);
    ASSERT_GE(skipper->Feed(data, 10, 0, 5, nullptr, 0, 6), 0);
    ASSERT_EQ(skipper->Decode(&buffer, 10), 5);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(At(0, i), 0.0f);
}

TEST_F(PcmDecoderTest, ARequestWithoutSourceBytesIsSilenceOnEveryChannel) {
    // No source at all: every channel of the request is silence, and no channel reads from it.
    Decoder* d = Make(FourCC('P', '6', 'B', '0'), 2);
    ASSERT_GE(d->Feed(nullptr, 6, 0, 0, nullptr, 0, 12), 0);
    ASSERT_EQ(d->Decode(&buffer, 6), 6);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(At(c, i), 0.0f) << c << " " << i;
}

TEST_F(PcmDecoderTest, RequestsFollowOneAnotherWithoutHistory) {
    const uint8_t first[2] = {0x7F, 0x01};
    const uint8_t second[3] = {0x80, 0x02, 0x03};
    Decoder* d = Make(FourCC('P', '8', 'S', '0'), 1);
    ASSERT_GE(d->Feed(first, 2, 0, 0, nullptr, 0, 2), 0);
    ASSERT_GE(d->Feed(second, 3, 0, 0, nullptr, 0, 3), 0);
    ASSERT_EQ(d->Decode(&buffer, 5), 5);
    const float expected[5] = {127 / 128.0f, 1 / 128.0f, -1.0f, 2 / 128.0f, 3 / 128.0f};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(At(0, i), expected[i]);
    EXPECT_EQ(d->Decode(&buffer, 4), 0) << "nothing more was fed";
}

}  // namespace
}  // namespace zt::audio::core::test
