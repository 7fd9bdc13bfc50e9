#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "AudioTestSupport.h"
#include "tools/audio/XasEncoder.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/decoders/XasDecoders.h"

namespace zt::audio::core::test {
namespace {

constexpr uint32_t kXas0 = FourCC('X', 'a', 's', '0');
constexpr uint32_t kXas1 = FourCC('X', 'a', 's', '1');
constexpr uint32_t kMax = 512;

// The block formula in double precision, from a plain 19-byte block (x0 x1 y0 y1, residuals).
std::vector<double> ModelBlock(const uint8_t* b) {
    static const double pairs[4][2] = {{0, 0}, {60 / 64.0, 0}, {115 / 64.0, -52 / 64.0}, {98 / 64.0, -55 / 64.0}};
    const uint32_t filter = b[0] & 15, shift = b[2] & 15;
    std::vector<double> y(32, 0.0);
    if (filter > 3 || shift > 12) return y;
    y[0] = int16_t(uint16_t(b[1] << 8 | (b[0] & 0xF0))) / 32768.0;
    y[1] = int16_t(uint16_t(b[3] << 8 | (b[2] & 0xF0))) / 32768.0;
    for (uint32_t k = 2; k < 32; ++k) {
        const uint8_t byte = b[4 + (k - 2) / 2];
        int32_t nibble = k % 2 == 0 ? byte >> 4 : byte & 15;
        if (nibble > 7) nibble -= 16;
        y[k] = pairs[filter][0] * y[k - 1] + pairs[filter][1] * y[k - 2] + nibble * std::ldexp(1.0, 12 - int(shift)) / 32768.0;
    }
    return y;
}

std::vector<uint8_t> PlainBlock(uint8_t x0, uint8_t x1, uint8_t y0, uint8_t y1, uint8_t residual) {
    std::vector<uint8_t> b = {x0, x1, y0, y1};
    b.resize(19, residual);
    return b;
}

// Plain blocks rearranged into the two layouts (n channels, one 32-sample block each for "Xas0";
// four blocks a channel for "Xas1").
std::vector<uint8_t> ToXas0(const std::vector<std::vector<uint8_t>>& perChannel) {
    const size_t n = perChannel.size();
    std::vector<uint8_t> out(19 * n);
    for (size_t c = 0; c < n; ++c) {
        out[2 * c] = perChannel[c][0], out[2 * c + 1] = perChannel[c][1];
        out[2 * n + 2 * c] = perChannel[c][2], out[2 * n + 2 * c + 1] = perChannel[c][3];
        for (size_t r = 0; r < 15; ++r) out[4 * n + r * n + c] = perChannel[c][4 + r];
    }
    return out;
}
std::vector<uint8_t> ToXas1Row(const std::vector<std::vector<uint8_t>>& four) {
    std::vector<uint8_t> out(76);
    for (size_t s = 0; s < 4; ++s) {
        std::memcpy(&out[4 * s], four[s].data(), 4);
        for (size_t r = 0; r < 15; ++r) out[16 + 4 * r + s] = four[s][4 + r];
    }
    return out;
}

std::vector<uint8_t> RandomBlock(std::mt19937& rng, bool valid = true) {
    std::vector<uint8_t> b(19);
    for (uint8_t& v : b) v = uint8_t(rng());
    if (valid) {
        b[0] = uint8_t((b[0] & 0xF0) | (rng() % 4));
        b[2] = uint8_t((b[2] & 0xF0) | (rng() % 13));
    }
    return b;
}

class XasDecoderTest : public DecoderTestBase {
protected:
    XasDecoderTest() : DecoderTestBase(8, kMax) {}
};

TEST_F(XasDecoderTest, BlockEdgeCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        bool valid;
        std::vector<std::pair<uint32_t, float>> expect;  // sample index, value
    };
    const std::vector<Case> cases = {
        {"filter 0, nibbles 7", PlainBlock(0x00, 0x00, 0x00, 0x00, 0x77), true, {{0, 0.0f}, {1, 0.0f}, {2, 0.875f}, {31, 0.875f}}},
        {"filter 1 decays", PlainBlock(0x01, 0x00, 0x00, 0x40, 0x00), true, {{1, 0.5f}, {2, 0.46875f}, {3, 0.439453125f}}},
        {"start sample 4688", PlainBlock(0x53, 0x12, 0x0C, 0x00, 0x00), true, {{0, 4688 / 32768.0f}}},
        {"filter 15 is silence", PlainBlock(0x5F, 0x12, 0x00, 0x40, 0x77), false, {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}}},
        {"shift 13 is silence", PlainBlock(0x01, 0x40, 0x0D, 0x40, 0x77), false, {{0, 0.0f}, {31, 0.0f}}},
        {"negative nibbles", PlainBlock(0x00, 0x00, 0x0C, 0x00, 0x88), true, {{2, -8 / 32768.0f}, {3, -8 / 32768.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float y[32];
        EXPECT_EQ(xas::DecodeBlock(&c.block[0], &c.block[2], &c.block[4], 1, y), c.valid);
        for (auto [i, v] : c.expect) EXPECT_FLOAT_EQ(y[i], v) << i;
        // Both layouts give the same samples.
        for (uint32_t id : {kXas0, kXas1}) {
            Decoder* d = Make(id, 1);
            const std::vector<uint8_t> data = id == kXas0 ? ToXas0({c.block}) : ToXas1Row({c.block, c.block, c.block, c.block});
            const int32_t n = id == kXas0 ? 32 : 128;
            ASSERT_GE(d->Feed(data.data(), n, 0, 0, nullptr, 0, int32_t(data.size())), 0);
            ASSERT_EQ(d->Decode(&buffer, n), n);
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(At(0, uint32_t(i)), y[i % 32]) << i;
        }
    }
}

TEST_F(XasDecoderTest, BothLayoutsFollowTheDoublePrecisionModel) {
    std::mt19937 rng(77);
    for (uint8_t channels : {1, 2, 3, 6}) {
        SCOPED_TRACE(int(channels));
        // Two "Xas0" blocks and one "Xas1" row per channel, a few invalid blocks among them.
        std::vector<std::vector<std::vector<uint8_t>>> blocks(channels);  // [channel][block]
        for (auto& ch : blocks)
            for (int b = 0; b < 4; ++b) ch.push_back(RandomBlock(rng, rng() % 8 != 0));
        std::vector<uint8_t> xas0;
        for (int b = 0; b < 4; ++b) {
            std::vector<std::vector<uint8_t>> row;
            for (auto& ch : blocks) row.push_back(ch[size_t(b)]);
            const std::vector<uint8_t> block = ToXas0(row);
            xas0.insert(xas0.end(), block.begin(), block.end());
        }
        std::vector<uint8_t> xas1;
        for (auto& ch : blocks) {
            const std::vector<uint8_t> row = ToXas1Row(ch);
            xas1.insert(xas1.end(), row.begin(), row.end());
        }
        for (uint32_t id : {kXas0, kXas1}) {
            const std::vector<uint8_t>& data = id == kXas0 ? xas0 : xas1;
            Decoder* d = Make(id, channels);
            ASSERT_GE(d->Feed(data.data(), 128, 0, 0, nullptr, 0, int32_t(data.size())), 0);
            ASSERT_EQ(d->Decode(&buffer, 128), 128);
            for (uint32_t c = 0; c < channels; ++c)
                for (uint32_t b = 0; b < 4; ++b) {
                    const std::vector<double> model = ModelBlock(blocks[c][b].data());
                    for (uint32_t k = 0; k < 32; ++k)
                        ASSERT_NEAR(At(c, b * 32 + k), model[k], 1e-5 * (1 + std::abs(model[k]))) << c << "," << b << "," << k;
                }
        }
    }
}

TEST_F(XasDecoderTest, Xas1SkipDropsWholeBlocksThenTheFirstBlocksHead) {
    // Four rows of one channel whose start samples count the rows: row r holds 0.25 × r at sample 0.
    std::vector<uint8_t> data;
    for (uint8_t r = 0; r < 4; ++r) {
        const std::vector<uint8_t> b = PlainBlock(0x00, uint8_t(r * 0x20), 0x00, 0x00, 0x00);
        const std::vector<uint8_t> row = ToXas1Row({b, b, b, b});
        data.insert(data.end(), row.begin(), row.end());
    }
    Decoder* d = Make(kXas1, 1);
    ASSERT_GE(d->Feed(data.data(), 512, 0, 300, nullptr, 0, int32_t(data.size())), 0);
    ASSERT_EQ(d->Decode(&buffer, 84), 84);
    // Sample 300 is sample 44 of row 2: sub-block 1's sample 12, filter 0 gives 0 there; the row's
    // sub-block starts (samples 320, 352) carry 0.5.
    EXPECT_EQ(At(0, 0), 0.0f);
    EXPECT_EQ(At(0, 20), 0.5f) << "sample 320";
    EXPECT_EQ(At(0, 52), 0.5f) << "sample 352";
    ASSERT_EQ(d->Decode(&buffer, 200), 128) << "the request's rest: 512 - 300 - 84";
    EXPECT_EQ(At(0, 0), 0.75f) << "row 3";
    EXPECT_EQ(d->Decode(&buffer, 10), 0);
}

TEST_F(XasDecoderTest, Xas0AppliesTheSkipLikeTheOtherBlockDecoder) {
    std::vector<uint8_t> data;
    for (uint8_t b = 0; b < 3; ++b) {
        const std::vector<uint8_t> block = ToXas0({PlainBlock(0x00, uint8_t(b * 0x10), 0x00, 0x00, 0x00)});
        data.insert(data.end(), block.begin(), block.end());
    }
    Decoder* d = Make(kXas0, 1);
    ASSERT_GE(d->Feed(data.data(), 96, 0, 64, nullptr, 0, int32_t(data.size())), 0);
    ASSERT_EQ(d->Decode(&buffer, 96), 32);
    EXPECT_EQ(At(0, 0), 0.25f) << "block 2";
}

TEST_F(XasDecoderTest, ShortDataDecodesAsSilenceAndIsNeverReadPast) {
    const std::vector<uint8_t> block = PlainBlock(0x00, 0x00, 0x00, 0x00, 0x77);
    for (uint32_t id : {kXas0, kXas1}) {
        SCOPED_TRACE(id == kXas0 ? "Xas0" : "Xas1");
        const uint32_t unit = id == kXas0 ? 19 * 2 : 76 * 2;
        std::vector<uint8_t> full = id == kXas0 ? ToXas0({block, block}) : ToXas1Row({block, block, block, block});
        if (id == kXas1) full.insert(full.end(), full.begin(), full.end());
        // The request claims two frames of blocks; the bytes hold one and a piece.
        std::vector<uint8_t> data(full.begin(), full.end());
        data.insert(data.end(), full.begin(), full.begin() + 10);
        // An allocation of exactly the bytes: the sanitizer build sees any read past it.
        const std::unique_ptr<uint8_t[]> heap(new uint8_t[data.size()]);
        std::memcpy(heap.get(), data.data(), data.size());
        const int32_t n = id == kXas0 ? 64 : 256;
        Decoder* d = Make(id, 2);
        ASSERT_GE(d->Feed(heap.get(), n, 0, 0, nullptr, 0, int32_t(data.size())), 0);
        ASSERT_EQ(d->Decode(&buffer, n), n);
        for (uint32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(At(c, 2), 0.875f);
            EXPECT_EQ(At(c, uint32_t(n) - 1), 0.0f) << "not covered by the bytes";
        }
        EXPECT_EQ(unit, full.size());
        for (Decoder* used : decoders) used->Release();
        decoders.clear();
    }
}

TEST_F(XasDecoderTest, RegisteredByTheDecoderList) {
    EXPECT_NE(registry->GetDecoderHandle(kXas0), nullptr);
    EXPECT_EQ(registry->GetDecoderHandle(kXas1), Xas1Dec::GetDecoderDesc());
    EXPECT_EQ(Xas1Dec::GetDecoderDesc()->maxBlockSize, 128);
    EXPECT_EQ(XasDec::GetDecoderDesc()->maxBlockSize, 32);
}

TEST(XasDecoders, TheStandardRunTimeRegistersThePlayersCodecOnly) {
    CountingAllocator allocator;
    System* system = System::CreateInstance(&allocator, 1024);
    ASSERT_NE(system, nullptr);
    system->Lock();
    system->RegisterStandardRunTime();
    EXPECT_NE(system->GetDecoderRegistry()->GetDecoderHandle(kXas1), nullptr);
    EXPECT_EQ(system->GetDecoderRegistry()->GetDecoderHandle(kXas0), nullptr);
    system->Unlock();
    system->Release();
    EXPECT_EQ(allocator.live.load(), 0);
}

double SnrDb(const std::vector<float>& ref, const std::vector<float>& got) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        signal += double(ref[i]) * ref[i];
        noise += double(ref[i] - got[i]) * (ref[i] - got[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

TEST_F(XasDecoderTest, OurEncoderRoundTripsAToneInBothLayouts) {
    constexpr uint32_t kFrames = 4096;
    for (uint8_t channels : {1, 2}) {
        std::vector<float> tone(kFrames * channels);
        for (uint32_t i = 0; i < kFrames; ++i)
            for (uint32_t c = 0; c < channels; ++c)
                tone[i * channels + c] = float((c ? 0.3 : 0.7) * std::sin(2 * std::numbers::pi * 1000.0 * i / 32000.0 + c));
        for (uint32_t id : {kXas0, kXas1}) {
            SCOPED_TRACE(::testing::Message() << int(channels) << (id == kXas0 ? " Xas0" : " Xas1"));
            const std::vector<uint8_t> coded = id == kXas0 ? corvalo::tools::audio::EncodeXas0(tone, channels)
                                                           : corvalo::tools::audio::EncodeXas1(tone, channels);
            EXPECT_EQ(coded.size(), (id == kXas0 ? 19 * kFrames / 32 : 76 * kFrames / 128) * channels);
            Decoder* d = Make(id, channels);
            ASSERT_GE(d->Feed(coded.data(), kFrames, 0, 0, nullptr, 0, int32_t(coded.size())), 0);
            std::vector<std::vector<float>> ref(channels), got(channels);
            for (uint32_t done = 0; done < kFrames;) {
                const int32_t n = d->Decode(&buffer, 500);
                ASSERT_GT(n, 0);
                for (uint32_t c = 0; c < channels; ++c)
                    for (int32_t i = 0; i < n; ++i) {
                        got[c].push_back(At(c, uint32_t(i)));
                        ref[c].push_back(tone[(done + uint32_t(i)) * channels + c]);
                    }
                done += uint32_t(n);
            }
            for (uint32_t c = 0; c < channels; ++c) EXPECT_GE(SnrDb(ref[c], got[c]), 25.0) << c;
        }
    }
}

// Random blocks with a fixed seed: bad headers, truncated data, any skip and channel count. Every
// allocation is exact, so the sanitizer build sees any read past the data.
TEST_F(XasDecoderTest, RandomBlocksTruncatedAndWithBadHeadersDecodeSafely) {
    std::mt19937 rng(4676);
    for (int round = 0; round < 300; ++round) {
        const uint32_t id = rng() % 2 ? kXas1 : kXas0;
        const uint8_t channels = uint8_t(1 + rng() % 8);
        const uint32_t blockSamples = id == kXas0 ? 32 : 128;
        const uint32_t blockBytes = (id == kXas0 ? 19 : 76) * channels;
        const uint32_t blocks = 1 + rng() % 5;
        const size_t bytes = size_t(rng() % (blocks * blockBytes + 1));
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes + 1]);
        for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(rng());
        const int32_t samples = int32_t(blocks * blockSamples);
        const int32_t skip = int32_t(rng() % uint32_t(samples));
        Decoder* d = Make(id, channels);
        ASSERT_NE(d, nullptr);
        ASSERT_GE(d->Feed(bytes ? data.get() : nullptr, samples, 0, skip, nullptr, 0, int32_t(bytes)), 0);
        int32_t delivered = 0;
        while (const int32_t n = d->Decode(&buffer, int32_t(1 + rng() % kMax))) {
            for (uint32_t c = 0; c < channels; ++c)
                for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(At(c, uint32_t(i))));
            delivered += n;
        }
        EXPECT_EQ(delivered, samples - skip) << round;
        d->Release();
        decoders.clear();
    }
}

}  // namespace
}  // namespace zt::audio::core::test
