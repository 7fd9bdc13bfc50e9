#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/layer3/Layer3Encoder.h"
#include "tools/layer3/Layer3Writer.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "zt/movie/QeLayer3DecF.h"

namespace {

using zt::movie::Snd::CQeLayer3DecF;
namespace l3 = corvalo::tools::layer3;
namespace mw = corvalo::tools::movieaudio;

class Heap : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char*, unsigned) override { return Grant(size); }
    void* Alloc(size_t size, const char*, unsigned, unsigned, unsigned) override { return Grant(size); }
    void Free(void* p, size_t) override {
        --live;
        std::free(p);
    }
    void* Grant(size_t size) {
        if (refuse) return nullptr;
        ++live;
        return std::malloc(size);
    }
    bool refuse = false;
    int live = 0;
};

// Granules of a mono tone at `rate`, in-house coded.
std::vector<std::vector<uint8_t>> Granules(int32_t rate, int count, int32_t channels = 1) {
    l3::EncoderConfig c;
    c.sampleRate = rate;
    c.channels = channels;
    c.kbps = 64;
    l3::Layer3Encoder e(c);
    EXPECT_TRUE(e.Valid());
    std::vector<float> in(size_t(576) * count * channels);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(0.4 * std::sin(0.05 * double(i / channels) + double(i % channels)));
    std::vector<std::vector<uint8_t>> out;
    for (const l3::Granule& g : e.EncodeGranules(in)) out.push_back(l3::WriteQeGranule(g));
    out.resize(size_t(count));
    return out;
}

// The core's own output of the granules (no latency dropped), one channel.
std::vector<float> CoreDecode(const std::vector<std::vector<uint8_t>>& granules) {
    zt::audio::core::layer3::CMpegLayer3Base core(zt::movie::Snd::MovieLayer3Options());
    std::vector<float> out;
    for (const auto& g : granules) {
        float a[576], b[576];
        float* planes[2] = {a, b};
        zt::audio::core::layer3::GranuleFormat f;
        uint32_t size = 0;
        EXPECT_TRUE(core.DecodeQeGranule(g.data(), uint32_t(g.size()), planes, &f, &size));
        out.insert(out.end(), a, a + 576);
    }
    return out;
}

std::vector<float> Feed1(CQeLayer3DecF& d, const std::vector<uint8_t>& data, int32_t limit, int32_t ask = 5000) {
    EXPECT_EQ(d.Feed(data.data(), int32_t(data.size()), limit), 0);
    std::vector<float> out(size_t(ask) + 8);
    float* p = out.data();
    out.resize(size_t(d.Decode(&p, ask)));
    return out;
}

TEST(Qel3Decoder, FeedsLimitsAndTheStartUpLatency) {
    Heap heap;
    const auto g = Granules(32000, 4);
    const std::vector<float> core = CoreDecode(g);
    std::vector<uint8_t> two, four;
    for (int i = 0; i < 4; ++i) {
        const auto r = mw::WriteQel3Record(g[size_t(i)]);
        if (i < 2) two.insert(two.end(), r.begin(), r.end());
        four.insert(four.end(), r.begin(), r.end());
    }
    {
        CQeLayer3DecF d;
        ASSERT_TRUE(d.Init(&heap, 1));
        const std::vector<float> out = Feed1(d, two, -1);
        ASSERT_EQ(out.size(), 47u) << "2 x 576 - 1105";
        for (size_t i = 0; i < 47; ++i) EXPECT_EQ(out[i], core[1105 + i]) << i;
    }
    {
        CQeLayer3DecF d;
        ASSERT_TRUE(d.Init(&heap, 1));
        EXPECT_EQ(d.Feed(four.data(), 9, -1), -2);
        EXPECT_EQ(d.Feed(nullptr, 100, -1), -2);
        EXPECT_TRUE(Feed1(d, four, 0).empty()) << "limit 0";
        EXPECT_EQ(d.Feed(four.data(), int32_t(four.size()), 100), 0);
        EXPECT_EQ(d.Feed(four.data(), int32_t(four.size()), 100), -1) << "samples remain";
        std::vector<float> out(2000);
        float* p = out.data();
        EXPECT_EQ(d.Decode(&p, 60), 60);
        p = out.data() + 60;
        EXPECT_EQ(d.Decode(&p, 2000), 40) << "the limit";
        EXPECT_EQ(d.Decode(&p, 2000), 0);
        for (size_t i = 0; i < 100; ++i) EXPECT_EQ(out[i], core[1105 + i]);
        // A new feed drops what the last granule still held and goes on from its own data.
        const std::vector<float> next = Feed1(d, four, -1);
        EXPECT_EQ(next.size(), 4u * 576) << "no reset: the core carries on";
    }
    {
        CQeLayer3DecF d;
        heap.refuse = true;
        EXPECT_FALSE(d.Init(&heap, 1));
        heap.refuse = false;
        EXPECT_EQ(d.Feed(four.data(), int32_t(four.size()), -1), 0);
        std::vector<float> out(100);
        float* p = out.data();
        EXPECT_EQ(d.Decode(&p, 100), 0) << "no frame: nothing runs";
    }
    EXPECT_EQ(heap.live, 0);
}

TEST(Qel3Decoder, PcmBlocksReplaceSamplesCountedFromTheGranulesEnd) {
    Heap heap;
    const auto g = Granules(32000, 4);
    const std::vector<float> core = CoreDecode(g);
    std::vector<int16_t> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(int16_t(1000 * i - 30000));
    struct Case {
        const char* what;
        int32_t v;
        int32_t k;  // samples in the block
        int32_t firstReplaced;  // in the third granule; -1: none
        bool failsChunk;
    } cases[] = {
        {"V 576, K 10: the first ten", 576, 10, 0, false},
        {"V 10, K 10: the last ten", 10, 10, 566, false},
        {"V 300", 300, 10, 276, false},
        {"V 0 is ignored", 0, 10, -1, false},
        {"V 577 is ignored", 577, 10, -1, false},
        {"K above V is ignored", 5, 10, -1, false},
        {"K 0", 100, 0, -1, false},
        {"negative K fails the chunk", 100, -3, -1, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> r;
            if (i == 2) {
                std::vector<int16_t> pcm(ten.begin(), ten.begin() + std::max(c.k, 0));
                r = mw::WriteQel3Record(g[2], &pcm, 1, c.v);
                if (c.k < 0) {  // the count as written
                    r[r.size() - 2] = uint8_t(uint16_t(c.k) >> 8);
                    r[r.size() - 1] = uint8_t(c.k);
                }
            } else {
                r = mw::WriteQel3Record(g[size_t(i)]);
            }
            data.insert(data.end(), r.begin(), r.end());
        }
        CQeLayer3DecF d;
        ASSERT_TRUE(d.Init(&heap, 1));
        const std::vector<float> out = Feed1(d, data, -1);
        if (c.failsChunk) {
            EXPECT_EQ(out.size(), 47u) << c.what << ": only what came before the block";
            EXPECT_EQ(d.Feed(data.data(), int32_t(data.size()), -1), 0) << c.what;
            continue;
        }
        ASSERT_EQ(out.size(), 47u + 2 * 576) << c.what;
        for (int32_t i = 0; i < 576; ++i) {
            const bool replaced = c.firstReplaced >= 0 && i >= c.firstReplaced && i < c.firstReplaced + c.k;
            const float want = replaced ? float(ten[size_t(i - c.firstReplaced)]) : core[size_t(1152 + i)];
            EXPECT_EQ(out[size_t(47 + i)], want) << c.what << " " << i;
        }
        for (int32_t i = 0; i < 576; ++i) EXPECT_EQ(out[size_t(47 + 576 + i)], core[size_t(1728 + i)]) << c.what;
    }
    // A block that runs past the data fails the chunk.
    std::vector<uint8_t> data;
    for (int i = 0; i < 3; ++i) {
        const auto r = mw::WriteQel3Record(g[size_t(i)]);
        data.insert(data.end(), r.begin(), r.end());
    }
    data.insert(data.end(), {0xEE, 0x00, 0x10, 0x00, 0x10, 0x12});
    CQeLayer3DecF d;
    ASSERT_TRUE(d.Init(&heap, 1));
    EXPECT_EQ(Feed1(d, data, -1).size(), 47u);
}

TEST(Qel3Decoder, DamagedRecordsAtEveryRateRowNeverReadOutside) {
    Heap heap;
    std::mt19937 rng(4880);
    for (int32_t rate : {11025, 12000, 8000, 22050, 44100}) {
        const auto g = Granules(rate, 6, 2);
        std::vector<uint8_t> clean;
        for (const auto& x : g) {
            const auto r = mw::WriteQel3Record(x);
            clean.insert(clean.end(), r.begin(), r.end());
        }
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> data = clean;
            for (int k = 0; k < 1 + round % 8; ++k) data[rng() % data.size()] ^= uint8_t(1u << (rng() % 8));
            if (round % 5 == 0) data.resize(rng() % data.size() + 1);
            std::vector<uint8_t> exact(data);  // no slack after the data
            CQeLayer3DecF d;
            ASSERT_TRUE(d.Init(&heap, 2));
            if (d.Feed(exact.data(), int32_t(exact.size()), -1) != 0) continue;
            std::vector<float> a(8000), b(8000);
            float* planes[2] = {a.data(), b.data()};
            const int32_t n = d.Decode(planes, 8000);
            EXPECT_LE(n, 6 * 576 - 1105) << rate << " " << round;
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(a[size_t(i)]) && std::isfinite(b[size_t(i)]));
        }
    }
    EXPECT_EQ(heap.live, 0);
}

}  // namespace
