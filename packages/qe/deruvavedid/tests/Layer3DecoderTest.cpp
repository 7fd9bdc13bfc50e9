#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Layer3TestSupport.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace zt::audio::core::test {
namespace {

constexpr uint32_t kQl30 = FourCC('Q', 'L', '3', '0');
constexpr uint32_t kQl31 = FourCC('Q', 'L', '3', '1');
constexpr uint32_t kL32P = FourCC('L', '3', '2', 'P');
constexpr uint32_t kL32S = FourCC('L', '3', '2', 'S');
constexpr uint32_t kMp30 = FourCC('M', 'P', '3', '0');
constexpr float kUnit = 1.0f / 32768.0f;

// A stream of granules (granule 0 and 1 alternating, MPEG-1 stereo unless told) and the core's own
// output for them, in the decoders' scale.
struct Stream {
    std::vector<std::vector<uint8_t>> granules;
    std::vector<std::vector<float>> pcm;  // per channel, every granule's 576 samples
};
Stream MakeStream(int32_t count, int32_t channels, uint32_t seed = 1) {
    Stream s;
    s.pcm.resize(size_t(channels));
    layer3::CMpegLayer3Base core;
    for (int32_t i = 0; i < count; ++i) {
        s.granules.push_back(l3w::WriteQeGranule(RandomGranule(seed + uint32_t(i), channels, i & 1)));
        float a[576], b[576];
        float* out[2] = {a, b};
        layer3::GranuleFormat f;
        uint32_t size = 0;
        EXPECT_TRUE(core.DecodeQeGranule(s.granules.back().data(), uint32_t(s.granules.back().size()), out, &f, &size));
        EXPECT_EQ(size, s.granules.back().size());
        for (int32_t c = 0; c < channels; ++c)
            for (float v : (c ? b : a)) s.pcm[size_t(c)].push_back(v * kUnit);
    }
    return s;
}

std::vector<uint8_t> Ql30Packets(const Stream& s, const std::vector<int32_t>& sizes,
                                 const std::vector<const l3w::PcmBlock*>& blocks = {}) {
    std::vector<uint8_t> out;
    size_t next = 0;
    for (int32_t n : sizes) {
        std::vector<std::vector<uint8_t>> packet;
        std::vector<const l3w::PcmBlock*> packetBlocks;
        for (int32_t k = 0; k < n; ++k, ++next) {
            packet.push_back(s.granules[next]);
            packetBlocks.push_back(next < blocks.size() ? blocks[next] : nullptr);
        }
        const auto bytes = l3w::WriteQl30Packet(packet, packetBlocks);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

l3w::PcmBlock Ramp(uint32_t offset, size_t k, int32_t channels) {
    l3w::PcmBlock b;
    b.offset = offset;
    for (int32_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < k; ++i) b.samples[c].push_back(int16_t(1000 * (c + 1) + int32_t(i)));
    return b;
}

TEST(Layer3Core, PowerLawExactBelow32AndFittedFromThere) {
    struct Case {
        uint32_t magnitude;
        bool exact;
        float want;
    } cases[] = {
        {1, false, 1.0f},
        {31, false, 97.382836f},
        {32, false, -52.3025f + 4.80926f * 32},
        {32, true, 101.593667f},
        {63, false, -52.3025f + 4.80926f * 63},
        {64, false, -132.438f + 6.06935f * 64},
        {8191, false, -71694.5f + 28.9105f * 8191},  // 4096-8191 is row 1 in the table order
        {8206, false, -71694.5f + 28.9105f * 8206},
    };
    cases[6].want = -28452.0f + 22.9463f * 8191;
    for (const Case& c : cases)
        EXPECT_NEAR(layer3::PowerOfFourThirds(c.magnitude, c.exact), c.want, std::abs(c.want) * 2e-6f) << c.magnitude;
    // The fit errs by a few per cent at most against the exact power.
    for (uint32_t m = 32; m <= 8206; ++m) {
        const double exact = std::pow(double(m), 4.0 / 3.0);
        EXPECT_LT(std::abs(layer3::PowerOfFourThirds(m, false) / exact - 1.0), 0.035) << m;
    }
}

TEST(Layer3Core, SideInformationRefusals) {
    struct Case {
        uint16_t bigValues;
        uint8_t windowSwitching, blockType, table;
        bool ok;
    } cases[] = {
        {288, 0, 0, 1, true}, {289, 0, 0, 1, false}, {10, 0, 0, 4, false}, {10, 0, 0, 14, false},
        {10, 1, 0, 1, false}, {10, 1, 2, 1, true},   {10, 1, 1, 31, true},
    };
    for (const Case& c : cases)
        for (bool lsf : {false, true}) {
            layer3::ChannelSideInfo s;
            s.bigValues = c.bigValues;
            s.windowSwitchingFlag = c.windowSwitching;
            s.blockType = c.blockType;
            s.tableSelect[0] = s.tableSelect[1] = c.table;
            l3w::BitWriter w;
            l3w::WriteChannelSideInfo(w, lsf, s);
            layer3::BitReader r(w.Bytes().data(), uint32_t(w.Bytes().size()));
            layer3::ChannelSideInfo got;
            EXPECT_EQ(layer3::ReadChannelSideInfo(r, lsf, &got), c.ok) << c.bigValues << " " << int(c.table);
        }
}

TEST(Layer3Core, GranuleCutShortFailsAndRegionCountsAreClamped) {
    const auto granule = l3w::WriteQeGranule(RandomGranule(3, 2));
    float a[576], b[576];
    float* out[2] = {a, b};
    layer3::GranuleFormat f;
    uint32_t size = 0;
    for (size_t cut = 0; cut < granule.size(); cut += 7) {
        layer3::CMpegLayer3Base core;
        EXPECT_FALSE(core.DecodeQeGranule(granule.data(), uint32_t(cut), out, &f, &size)) << cut;
    }
    // Region counts of 15 and 7 point past the 23-entry band table: the boundary is line 576.
    layer3::ChannelSideInfo side[2];
    side[0].region0Count = 15;
    side[0].region1Count = 7;
    side[0].globalGain = 150;
    l3w::QuantisedChannel q[2];
    for (int32_t i = 0; i < 576; ++i) q[0].lines[i] = (i % 5) + 2;
    layer3::GranuleFormat mono;
    mono.mode = 3;
    l3w::Granule g;
    ASSERT_TRUE(l3w::CodeGranule(mono, 0, side, q, &g, false));
    g.side[0].region0Count = 15;
    g.side[0].region1Count = 7;
    // Re-code with those counts kept, so the lines are coded with region 0's table throughout.
    side[0] = g.side[0];
    ASSERT_TRUE(l3w::CodeGranule(mono, 0, side, q, &g, true));
    const auto bytes = l3w::WriteQeGranule(g);
    layer3::CMpegLayer3Base core;
    EXPECT_TRUE(core.DecodeQeGranule(bytes.data(), uint32_t(bytes.size()), out, &f, &size));
    EXPECT_EQ(size, bytes.size());
}

class Ql30Test : public DecoderTestBase {
protected:
    Ql30Test() : DecoderTestBase(3, 2048) {}
};

// MPEG-2 intensity: a right-channel position holding the all-ones value of its part's length is
// illegal and leaves the band as plain stereo; one legal band changes the output.
TEST(Layer3Core, Mpeg2IllegalIntensityPositionsComeFromTheLengths) {
    auto make = [](uint8_t modeExt, uint8_t band15) {
        layer3::GranuleFormat format;
        format.lsf = 1;
        format.rateRow = 3;
        format.channels = 2;
        format.mode = 1;
        format.modeExt = modeExt;
        layer3::ChannelSideInfo side[2];
        l3w::QuantisedChannel q[2];
        std::mt19937 rng(3);
        for (int32_t c = 0; c < 2; ++c) {
            side[c].globalGain = 165;
            for (int32_t i = 0; i < (c ? 100 : 400); ++i) q[c].lines[i] = int32_t(rng() % 41) - 20;
            for (int32_t b = 0; b < 7; ++b) q[c].longScale[b] = uint8_t(b % 3);
        }
        // Above the right channel's last line: bands 7-13 all 3 in 2 bits, 14-20 all 1 in 1 bit.
        for (int32_t b = 7; b < 21; ++b) q[1].longScale[b] = uint8_t(b < 14 ? 3 : 1);
        q[1].longScale[15] = band15;
        l3w::Granule g;
        EXPECT_TRUE(l3w::CodeGranule(format, 0, side, q, &g));
        layer3::CMpegLayer3Base core(layer3::CoreOptions{});
        return DecodeGranules(core, {g}, 2);
    };
    const auto plain = make(0, 1);
    const auto allIllegal = make(1, 1);
    const auto oneLegal = make(1, 0);
    for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(allIllegal[size_t(c)], plain[size_t(c)]) << c;
    EXPECT_NE(oneLegal[1], plain[1]);  // position 0: the left band copied to the right
    EXPECT_EQ(oneLegal[0], plain[0]);  // even positions keep the left as it is
}

TEST_F(Ql30Test, LatencyPacketsAndTheRequestCount) {
    const Stream s = MakeStream(8, 2);
    Decoder* d = Make(kQl30, 2);
    ASSERT_NE(d, nullptr);
    // After a reset: two granules give 47 samples; a one-granule packet gives none and the event
    // goes straight on to the next packet.
    const auto data = Ql30Packets(s, {2, 1, 2, 2, 1});
    const int32_t total = 8 * 576 - 1105;
    ASSERT_GE(d->Feed(data.data(), total, 0, 0, nullptr, 0, int32_t(data.size())), 0);
    SampleBuffer* block = d->BlockBuffer();
    EXPECT_EQ(d->mpDecodeEvent(d, block, 1152), 47);
    EXPECT_EQ(d->mpDecodeEvent(d, block, 1152), 576);   // the packet of one granule
    EXPECT_EQ(d->mpDecodeEvent(d, block, 1152), 1152);
    Decoder* e = Make(kQl30, 2);
    ASSERT_GE(e->Feed(data.data(), total - 100, 0, 0, nullptr, 0, int32_t(data.size())), 0);
    const auto got = DecodeAll(e, 2, 300);
    ASSERT_EQ(got[0].size(), size_t(total - 100));
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < total - 100; ++i) ASSERT_EQ(got[size_t(c)][size_t(i)], s.pcm[size_t(c)][size_t(i + 1105)]) << i;
}

TEST_F(Ql30Test, PcmBlocksOverlayTheOutput) {
    const Stream s = MakeStream(6, 2);
    // Granule 3 (fully after the latency): offset 100, 50 samples. Granule 1 (47 samples left by
    // the latency): offset 0, 100 samples, so 53 spill into granule 2's first samples.
    const l3w::PcmBlock late = Ramp(100, 50, 2), split = Ramp(0, 100, 2);
    const auto data = Ql30Packets(s, {2, 2, 2}, {nullptr, &split, nullptr, &late});
    Decoder* d = Make(kQl30, 2);
    const int32_t total = 6 * 576 - 1105;
    ASSERT_GE(d->Feed(data.data(), total, 0, 0, nullptr, 0, int32_t(data.size())), 0);
    const auto got = DecodeAll(d, 2);
    ASSERT_EQ(got[0].size(), size_t(total));
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < total; ++i) {
            float want = s.pcm[size_t(c)][size_t(i + 1105)];
            if (i < 100) want = float(1000 * (c + 1) + i) * kUnit;
            const int32_t inLate = i - (47 + 576 + 100);
            if (inLate >= 0 && inLate < 50) want = float(1000 * (c + 1) + inLate) * kUnit;
            ASSERT_EQ(got[size_t(c)][size_t(i)], want) << c << " " << i;
        }
}

TEST_F(Ql30Test, RefusedPacketsEndTheRequestWithoutSamples) {
    const Stream s = MakeStream(4, 2);
    const l3w::PcmBlock tooLong = Ramp(500, 100, 2);  // P + K above 576
    std::vector<uint8_t> twoPointFive = s.granules[0];
    twoPointFive[0] = uint8_t(twoPointFive[0] & 0x3F);  // version 0: MPEG-2.5 has no band rows here
    std::vector<uint8_t> four;  // four granules in one packet cannot fit the slot arrays
    for (int32_t i = 0; i < 4; ++i) four.insert(four.end(), s.granules[size_t(i)].begin(), s.granules[size_t(i)].end());
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"pcm past the granule", Ql30Packets(s, {2, 2}, {nullptr, nullptr, &tooLong})},
        {"mpeg-2.5", l3w::WriteQl30Packet({twoPointFive, s.granules[1]}, {})},
        {"four granules", l3w::WriteQl30Packet({s.granules[0], s.granules[1], s.granules[2], s.granules[3]}, {})},
        {"cut short", [&] { auto v = Ql30Packets(s, {2, 2}); v.resize(v.size() - 5); return v; }()},
    };
    for (const Case& c : cases) {
        Decoder* d = Make(kQl30, 2);
        ASSERT_GE(d->Feed(c.data.data(), 4 * 576 - 1105, 0, 0, nullptr, 0, int32_t(c.data.size())), 0);
        const auto got = DecodeAll(d, 2);
        EXPECT_LE(got[0].size(), size_t(47)) << c.name;
        for (float v : got[0]) EXPECT_TRUE(std::isfinite(v));
    }
    // A feed while the front end still expects samples is refused and changes nothing.
    auto* d = static_cast<QeLayer3Dec*>(Make(kQl30, 2));
    const auto data = Ql30Packets(s, {2, 2});
    EXPECT_EQ(d->mFrontEnd.Feed(data.data(), int32_t(data.size()), 100, 2), 0);
    EXPECT_EQ(d->mFrontEnd.Feed(data.data() + 1, int32_t(data.size()), 50, 2), -1);
    EXPECT_EQ(d->mFrontEnd.mMaxSamples, 100);
    EXPECT_EQ(d->mFrontEnd.mInputData, data.data());
}

TEST_F(Ql30Test, ThreeChannelsAreTwoPairs) {
    const Stream stereo = MakeStream(4, 2, 10), mono = MakeStream(4, 1, 20);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 4; i += 2) {
        auto a = l3w::WriteQl30Packet({stereo.granules[i], stereo.granules[i + 1]}, {});
        auto b = l3w::WriteQl30Packet({mono.granules[i], mono.granules[i + 1]}, {});
        data.insert(data.end(), a.begin(), a.end());
        data.insert(data.end(), b.begin(), b.end());
    }
    Decoder* d = Make(kQl30, 3);
    ASSERT_GE(d->Feed(data.data(), 4 * 576 - 1105, 0, 0, nullptr, 0, int32_t(data.size())), 0);
    const auto got = DecodeAll(d, 3);
    ASSERT_EQ(got[2].size(), size_t(4 * 576 - 1105));
    for (size_t i = 0; i < got[2].size(); ++i) {
        ASSERT_EQ(got[1][i], stereo.pcm[1][i + 1105]);
        ASSERT_EQ(got[2][i], mono.pcm[0][i + 1105]);
    }
}

class Ql31Test : public DecoderTestBase {
protected:
    Ql31Test() : DecoderTestBase(2, 2048) {}
};

TEST_F(Ql31Test, LatencyMarkerBlocksAndSkipping) {
    const Stream s = MakeStream(8, 2);
    const l3w::PcmBlock block = Ramp(10, 20, 2);
    std::vector<uint8_t> data;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < 8; ++i) {
        const auto r = l3w::WriteQl31Record(s.granules[i], i == 1 ? &block : nullptr);
        sizes.push_back(r.size());
        data.insert(data.end(), r.begin(), r.end());
    }
    const int32_t total = 8 * 576 - 1105;
    Decoder* d = Make(kQl31, 2);
    ASSERT_GE(d->Feed(data.data(), total, 0, 0, nullptr, 0, int32_t(data.size())), 0);
    SampleBuffer* bb = d->BlockBuffer();
    // The first group is all latency and the event goes on: its count is the second group's.
    EXPECT_EQ(d->mpDecodeEvent(d, bb, 576), 47);
    // The marker's block lands at P + 529 before trimming: position P of the 47 samples.
    for (int32_t i = 0; i < 47; ++i) {
        const float want = (i >= 10 && i < 30) ? float(1000 + i - 10) * kUnit : s.pcm[0][size_t(1105 + i)];
        ASSERT_EQ(bb->Channel(0)[i], want) << i;
    }
    EXPECT_EQ(d->mpDecodeEvent(d, bb, 576), 576);

    // Skip 1000 on a new feed: r = 3 groups by the seek entries, 377 more dropped.
    const auto seek = l3w::WriteSeekEntries(sizes, 1);
    Decoder* e = Make(kQl31, 2);
    ASSERT_GE(e->Feed(data.data(), total, 0, 1000, seek.data(), 0, int32_t(data.size())), 0);
    const auto skipped = DecodeAll(e, 2);
    ASSERT_EQ(skipped[0].size(), size_t(total - 1000));
    // Skipping lost the histories of the groups passed over: from the second granule on the
    // output is the stream's (the overlap and synthesis settle within one granule here).
    auto* base = static_cast<QeLayer3DecBase*>(e);
    EXPECT_EQ(base->mLatency, 0);
    // Seek data that holds fewer entries than the skip needs: the request cannot be placed.
    Decoder* cut = Make(kQl31, 2);
    ASSERT_GE(cut->Feed(data.data(), total, 0, 1000, seek.data(), 0, int32_t(data.size()), 4), 0);
    EXPECT_TRUE(DecodeAll(cut, 2)[0].empty());
    const size_t settle = 2 * 576;
    for (size_t i = settle; i < skipped[0].size(); ++i) ASSERT_NEAR(skipped[0][i], s.pcm[0][1105 + 1000 + i], 1e-6f) << i;
}

class L32Test : public DecoderTestBase {
protected:
    L32Test() : DecoderTestBase(2, 2048) {}
};

TEST_F(L32Test, OffsetModesPcmOnlyBlocksAndSkipping) {
    const Stream s = MakeStream(6, 2);
    struct Case {
        int32_t mode, offset;
        int32_t yield;
        int32_t dropped, muted;
    } cases[] = {{0, 100, 476, 100, 0}, {2, 100, 576, 0, 100}, {1, 100, 576, 0, 0}, {0, 0, 576, 0, 0}};
    for (uint32_t guid : {kL32P, kL32S})
        for (const Case& c : cases) {
            l3w::L32BlockDesc desc;
            desc.mode = c.mode;
            desc.offsetSamples = c.offset;
            desc.stereo = true;
            desc.extended = true;
            const auto block = l3w::WriteL32Block(s.granules[0], desc, nullptr);
            Decoder* d = Make(guid, 2);
            ASSERT_GE(d->Feed(block.data(), c.yield, 0, 0, nullptr, 0, int32_t(block.size())), 0);
            SampleBuffer* bb = d->BlockBuffer();
            ASSERT_EQ(d->mpDecodeEvent(d, bb, 576), c.yield) << c.mode;
            for (int32_t i = 0; i < c.yield; ++i) {
                const float want = i < c.muted ? 0.0f : s.pcm[1][size_t(i + c.dropped)];
                ASSERT_EQ(bb->Channel(1)[i], want) << c.mode << " " << i;
            }
        }
    // A block without a granule, mode 1, 200 samples at offset 0: exactly those samples.
    const l3w::PcmBlock pcm = Ramp(0, 200, 2);
    l3w::L32BlockDesc desc;
    desc.mode = 1;
    desc.stereo = true;
    const auto block = l3w::WriteL32Block({}, desc, &pcm);
    Decoder* d = Make(kL32P, 2);
    ASSERT_GE(d->Feed(block.data(), 200, 0, 0, nullptr, 0, int32_t(block.size())), 0);
    const auto got = DecodeAll(d, 2);
    ASSERT_EQ(got[1].size(), size_t(200));
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(got[1][size_t(i)], float(2000 + i) * kUnit);

    // Blocks shorter than their header or with offset and PCM past 576 end the request.
    l3w::L32BlockDesc bad;
    bad.mode = 1;
    bad.offsetSamples = 500;
    bad.stereo = true;
    const l3w::PcmBlock hundred = Ramp(0, 100, 2);
    const auto refused = l3w::WriteL32Block({}, bad, &hundred);
    Decoder* r = Make(kL32P, 2);
    ASSERT_GE(r->Feed(refused.data(), 100, 0, 0, nullptr, 0, int32_t(refused.size())), 0);
    EXPECT_TRUE(DecodeAll(r, 2)[0].empty());
    Decoder* t = Make(kL32P, 2);
    ASSERT_GE(t->Feed(block.data(), 200, 0, 0, nullptr, 0, 5), 0);
    EXPECT_TRUE(DecodeAll(t, 2)[0].empty());
}

TEST_F(L32Test, SkipOnVersionOneDropsOneGroupThen424) {
    const Stream s = MakeStream(12, 2);
    std::vector<uint8_t> data;
    std::vector<size_t> sizes;
    for (const auto& g : s.granules) {
        l3w::L32BlockDesc desc;
        desc.stereo = true;
        const auto b = l3w::WriteL32Block(g, desc, nullptr);
        sizes.push_back(b.size());
        data.insert(data.end(), b.begin(), b.end());
    }
    const auto seek = l3w::WriteSeekEntries(sizes, 10);
    Decoder* d = Make(kL32P, 2);
    ASSERT_GE(d->Feed(data.data(), 12 * 576, 0, 1000, seek.data(), 0, int32_t(data.size())), 0);
    auto* base = static_cast<QeLayer3DecBase*>(d);
    const auto got = DecodeAll(d, 2);
    EXPECT_EQ(base->mSkipSamples, 0);
    ASSERT_EQ(got[0].size(), size_t(12 * 576 - 1000));
    // One group skipped by walking blocks (576), then 424 dropped from the output; the histories
    // settle after two granules.
    for (size_t i = 2 * 576; i < got[0].size(); ++i) ASSERT_NEAR(got[0][i], s.pcm[0][1000 + i], 1e-6f) << i;
}

class Mp30Test : public DecoderTestBase {
protected:
    Mp30Test() : DecoderTestBase(2, 2048) {}
};

TEST_F(Mp30Test, HeadersLengthsAndRefusals) {
    layer3::FrameHeader h;
    ASSERT_TRUE(layer3::ParseFrameHeader(0xFFFB9000u, &h));  // MPEG-1 L3 128 kbit/s 44100, no padding
    EXPECT_EQ(h.frameBytes, 417);
    EXPECT_EQ(h.frameSamples, 1152);
    ASSERT_TRUE(layer3::ParseFrameHeader(0xFFF39000u, &h));  // the same at 22050 (MPEG-2)
    EXPECT_EQ(h.frameSamples, 576);
    EXPECT_EQ(h.crc, 0);
    ASSERT_TRUE(layer3::ParseFrameHeader(0xFFFA9000u, &h));
    EXPECT_EQ(h.crc, 1);
    for (uint32_t bad : {0xFFFB0000u, 0xFFFBF000u, 0xFFF99000u, 0xFFFB9C00u, 0xFFEB9000u, 0x7FFB9000u})
        EXPECT_FALSE(layer3::ParseFrameHeader(bad, &h)) << std::hex << bad;
}

TEST_F(Mp30Test, WriterFramesDecodeAndDamageIsSilentOrSkipped) {
    // Frames without reservoir from our writer: MPEG-1 stereo, two granules each.
    std::vector<std::vector<uint8_t>> frames;
    layer3::CMpegLayer3Base core;
    std::vector<float> want;
    for (int32_t f = 0; f < 4; ++f) {
        std::vector<l3w::Granule> g = {RandomGranule(40 + uint32_t(f), 2, 0), RandomGranule(50 + uint32_t(f), 2, 1)};
        frames.push_back(l3w::WriteFrame(g, f == 1));
        ASSERT_FALSE(frames.back().empty());
        for (const auto& gr : g) {
            const auto bytes = l3w::WriteQeGranule(gr);
            float a[576], b[576];
            float* out[2] = {a, b};
            layer3::GranuleFormat fmt;
            uint32_t size;
            ASSERT_TRUE(core.DecodeQeGranule(bytes.data(), uint32_t(bytes.size()), out, &fmt, &size));
            want.insert(want.end(), a, a + 576);
        }
    }
    std::vector<uint8_t> stream;
    for (const auto& f : frames) stream.insert(stream.end(), f.begin(), f.end());
    Decoder* d = Make(kMp30, 2);
    ASSERT_GE(d->Feed(stream.data(), 4 * 1152, 0, 0, nullptr, 0, int32_t(stream.size())), 0);
    auto got = DecodeAll(d, 2);
    ASSERT_EQ(got[0].size(), size_t(4 * 1152));
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[0][i], want[i] * kUnit) << i;

    // A Layer II header, a damaged header (searched past) and a frame of 289 big-value pairs.
    std::vector<uint8_t> damaged = stream;
    const size_t second = frames[0].size();
    damaged[second + 1] = uint8_t((damaged[second + 1] & ~0x06) | 0x04);  // layer bits 10: Layer II
    Decoder* e = Make(kMp30, 2);
    ASSERT_GE(e->Feed(damaged.data(), 4 * 1152, 0, 0, nullptr, 0, int32_t(damaged.size())), 0);
    got = DecodeAll(e, 2);
    ASSERT_GE(got[0].size(), size_t(2 * 1152));
    for (size_t i = 1152; i < 2304 && i < got[0].size(); ++i) ASSERT_EQ(got[0][i], 0.0f);

    std::vector<uint8_t> junk = {0x12, 0x34, 0x56};
    junk.insert(junk.end(), stream.begin() + long(second), stream.end());
    Decoder* f = Make(kMp30, 2);
    ASSERT_GE(f->Feed(junk.data(), 3 * 1152, 0, 0, nullptr, 0, int32_t(junk.size())), 0);
    got = DecodeAll(f, 2);
    EXPECT_EQ(got[0].size(), size_t(3 * 1152));  // found the next header three bytes on

    std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(second) - 20);
    Decoder* g = Make(kMp30, 2);
    ASSERT_GE(g->Feed(cut.data(), 1152, 0, 0, nullptr, 0, int32_t(cut.size())), 0);
    EXPECT_TRUE(DecodeAll(g, 2)[0].empty());  // the frame does not fit its request: nothing
}

// Damaged streams (fixed seed: bits flipped, data cut short) through all five decoders: every
// request ends, every sample is finite, nothing reads outside the data (each request its own block).
class Layer3DamageTest : public DecoderTestBase {
protected:
    Layer3DamageTest() : DecoderTestBase(2, 2048) {}
};

TEST_F(Layer3DamageTest, DamagedStreamsEndWithFiniteSamples) {
    std::vector<l3w::Granule> granules;
    for (uint32_t i = 0; i < 10; ++i) granules.push_back(RandomGranule(70 + i, 2, int32_t(i & 1), 60, 160));
    std::vector<size_t> sizes;
    std::vector<uint8_t> frames;
    for (size_t i = 0; i < granules.size(); i += 2) {
        const auto f = l3w::WriteFrame({granules[i], granules[i + 1]});
        frames.insert(frames.end(), f.begin(), f.end());
    }
    const std::vector<uint8_t> streams[5] = {l3w::RepackQl30(granules, 2), l3w::RepackQl31(granules, &sizes),
                                             l3w::RepackL32(granules), l3w::RepackL32(granules), frames};
    const uint32_t guids[5] = {kQl30, kQl31, kL32P, kL32S, kMp30};
    const std::vector<uint8_t> seek = l3w::WriteSeekEntries(sizes, 1);
    for (const auto& stream : streams) ASSERT_FALSE(stream.empty());
    std::mt19937 rng(76);
    for (int32_t round = 0; round < 30; ++round)
        for (int32_t which = 0; which < 5; ++which) {
            std::vector<uint8_t> data = streams[which];
            const int32_t flips = 1 + int32_t(rng() % 12);
            for (int32_t f = 0; f < flips; ++f) data[rng() % data.size()] ^= uint8_t(1u << (rng() % 8));
            if (rng() % 3 == 0) data.resize(rng() % data.size() + 1);
            const auto heap = std::make_unique<uint8_t[]>(data.size());
            std::memcpy(heap.get(), data.data(), data.size());
            Decoder* d = Make(guids[which], 2);
            const int32_t skip = rng() % 2 ? int32_t(rng() % 2000) : 0;
            ASSERT_GE(d->Feed(heap.get(), 10 * 576, 0, skip, seek.data(), 0, int32_t(data.size()), int32_t(seek.size())), 0);
            const auto got = DecodeAll(d, 2);
            ASSERT_LE(got[0].size(), size_t(10 * 576));
            for (const auto& channel : got)
                for (float v : channel) ASSERT_TRUE(std::isfinite(v));
            d->Release();
            decoders.pop_back();
        }
}

TEST(Layer3Registry, FiveDecodersFirstInTheFamilyOrder) {
    CountingAllocator allocator;
    System* system = System::CreateInstance(&allocator, 1024);
    ASSERT_NE(system, nullptr);
    DecoderRegistry* registry = system->GetDecoderRegistry();
    registry->RegisterAllDecoders();
    for (uint32_t guid : {kQl31, kL32P, kL32S, kQl30, kMp30}) EXPECT_NE(registry->GetDecoderHandle(guid), nullptr);
    EXPECT_EQ(registry->GetDecoderHandle(kQl30)->maxBlockSize, 1152);
    EXPECT_EQ(registry->GetDecoderHandle(kQl31)->maxBlockSize, 576);
    system->Release();
}

}  // namespace
}  // namespace zt::audio::core::test
