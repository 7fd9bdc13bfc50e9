#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/QexaDecoder.h"

namespace {

using zt::movie::Snd::CQEXABLKDecf;

std::vector<uint8_t> Packet(int filter, int shift, std::initializer_list<int> codes) {
    std::vector<uint8_t> p(15, 0);
    p[0] = uint8_t(filter << 4 | shift);
    int i = 0;
    for (int c : codes) {
        p[1 + i / 2] |= uint8_t((c & 15) << (i % 2 ? 0 : 4));
        ++i;
    }
    return p;
}

std::vector<uint8_t> Raw(int16_t h1, int16_t h2, const std::vector<int16_t>& s) {
    std::vector<uint8_t> p = {0xEE, uint8_t(h1 >> 8), uint8_t(h1), uint8_t(h2 >> 8), uint8_t(h2)};
    for (int i = 0; i < 28; ++i) {
        const int16_t v = i < int(s.size()) ? s[size_t(i)] : 0;
        p.push_back(uint8_t(uint16_t(v) >> 8));
        p.push_back(uint8_t(v));
    }
    return p;
}

std::vector<float> DecodeAll(CQEXABLKDecf& d, const std::vector<uint8_t>& data, int samples, int ask = 1000) {
    EXPECT_EQ(d.Feed(data.data(), int(data.size()), samples), 0);
    std::vector<float> out(size_t(std::max(ask, 1)) + 28);
    float* p = out.data();
    out.resize(size_t(d.Decode(&p, ask)));
    return out;
}

TEST(QexaDecoder, TablesAndSinglePackets) {
    EXPECT_EQ(zt::movie::Snd::xatablef[0][1], 4096.0f);
    EXPECT_EQ(zt::movie::Snd::xatablef[0][7], 28672.0f);
    EXPECT_EQ(zt::movie::Snd::xatablef[0][8], -32768.0f);
    EXPECT_EQ(zt::movie::Snd::xatablef[0][15], -4096.0f);
    struct Case {
        const char* what;
        int filter, shift;
        float h1, h2;  // the decoder's history (newest first)
        int code;
        float expected;
    } cases[] = {
        {"s 12, code 7", 0, 12, 0, 0, 7, 7.0f},
        {"s 12, code 8", 0, 12, 0, 0, 8, -8.0f},
        {"s 0, code 1", 0, 0, 0, 0, 1, 4096.0f},
        {"filter 2 from 1000, 1000", 2, 0, 1000, 1000, 0, 984.375f},
        {"filter 1 from 100", 1, 0, 100, 0, 0, 93.75f},
        {"filter 3", 3, 4, 64, 32, 2, 512.0f + 1.53125f * 64 - 0.859375f * 32},
    };
    for (const Case& c : cases) {
        CQEXABLKDecf d;
        d.xap.sample1 = c.h1;
        d.xap.sample2 = c.h2;
        const std::vector<float> out = DecodeAll(d, Packet(c.filter, c.shift, {c.code}), 28);
        ASSERT_EQ(out.size(), 28u) << c.what;
        EXPECT_FLOAT_EQ(out[0], c.expected) << c.what;
    }
}

TEST(QexaDecoder, HeldSamplesOfAPartlyDeliveredPacket) {
    std::vector<uint8_t> data;
    for (int k = 0; k < 3; ++k) {
        std::vector<int> codes;
        for (int i = 0; i < 28; ++i) codes.push_back((i + k) % 8);
        const auto p = Packet(0, 12, std::initializer_list<int>{});
        std::vector<uint8_t> q = p;
        for (int i = 0; i < 28; ++i) q[1 + i / 2] |= uint8_t(codes[size_t(i)] << (i % 2 ? 0 : 4));
        data.insert(data.end(), q.begin(), q.end());
    }
    CQEXABLKDecf d;
    ASSERT_EQ(d.Feed(data.data(), int(data.size()), 84), 0);
    std::vector<float> out(100);
    float* p = out.data();
    EXPECT_EQ(d.Decode(&p, 10), 10);
    EXPECT_EQ(d.xav.residual, 18);
    p = out.data() + 10;
    EXPECT_EQ(d.Decode(&p, 30), 30);
    EXPECT_EQ(d.xav.residual, 16) << "18 held, then 12 of the next packet";
    p = out.data() + 40;
    EXPECT_EQ(d.Decode(&p, 100), 44) << "cut to the fed samples";
    EXPECT_EQ(d.Decode(&p, 100), 0);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 28; ++i) EXPECT_EQ(out[size_t(k * 28 + i)], float((i + k) % 8)) << k << " " << i;
    EXPECT_EQ(d.Feed(data.data(), 15, 10), 0) << "dry again";
    EXPECT_EQ(d.Feed(data.data(), 15, 10), -1) << "fed samples remain";
    EXPECT_EQ(CQEXABLKDecf().Feed(nullptr, 15, 10), -1);
}

TEST(QexaDecoder, RawPacketsAndWhatFollowsThem) {
    std::vector<int16_t> s;
    for (int i = 0; i < 28; ++i) s.push_back(int16_t(i * 1000 - 14000));
    std::vector<uint8_t> data = Raw(13000, 12000, s);
    const auto next = Packet(1, 12, {0});
    data.insert(data.end(), next.begin(), next.end());
    CQEXABLKDecf d;
    std::vector<float> out = DecodeAll(d, data, 56);
    ASSERT_EQ(out.size(), 56u);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(out[size_t(i)], float(s[size_t(i)]));
    EXPECT_FLOAT_EQ(out[28], 0.9375f * 13000.0f) << "predicted from the raw packet's last sample";

    // Raw packet at a call's end: the next call predicts from its history values.
    CQEXABLKDecf e;
    ASSERT_EQ(e.Feed(data.data(), int(data.size()), 56), 0);
    std::vector<float> o(64);
    float* p = o.data();
    ASSERT_EQ(e.Decode(&p, 28), 28);
    EXPECT_EQ(e.xap.sample1, 13000.0f);
    EXPECT_EQ(e.xap.sample2, 12000.0f);
    p = o.data() + 28;
    ASSERT_EQ(e.Decode(&p, 28), 28);
    EXPECT_FLOAT_EQ(o[28], 0.9375f * 13000.0f);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

TEST(QexaDecoder, BadPacketsAndShortDataGiveSilence) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int samples;
    } cases[] = {
        {"filter 4", Packet(4, 0, {1, 1, 1}), 28},
        {"filter 15", Packet(15, 3, {7}), 28},
        {"data ends mid-packet", Cut(Packet(0, 0, {1}), 9), 28},
        {"raw packet cut short", std::vector<uint8_t>(30, 0xEE), 28},
        {"more samples than packets", Packet(0, 12, {}), 84},
    };
    for (const Case& c : cases) {
        CQEXABLKDecf d;
        d.xap.sample1 = 500;
        const std::vector<float> out = DecodeAll(d, c.data, c.samples);
        ASSERT_EQ(out.size(), size_t(c.samples)) << c.what;
        for (size_t i = 0; i < out.size(); ++i) {
            const bool decoded = std::string(c.what) == "more samples than packets" && i < 28;
            if (!decoded) {
                EXPECT_EQ(out[i], 0.0f) << c.what << " " << i;
            }
        }
    }
}

// A double-precision reading of the format, written apart from the decoder.
std::vector<double> ModelDecode(const std::vector<uint8_t>& data, int samples) {
    static const double k[4][2] = {{0, 0}, {60.0 / 64, 0}, {115.0 / 64, -52.0 / 64}, {98.0 / 64, -55.0 / 64}};
    std::vector<double> out;
    double p1 = 0, p2 = 0;
    size_t at = 0;
    while (int(out.size()) < samples && at < data.size()) {
        if (data[at] == 0xEE) {
            for (int i = 0; i < 28; ++i) out.push_back(double(int16_t(data[at + 5 + 2 * i] << 8 | data[at + 6 + 2 * i])));
            p1 = out[out.size() - 1];
            p2 = out[out.size() - 2];
            at += 61;
            continue;
        }
        const int f = data[at] >> 4, s = data[at] & 15;
        for (int i = 0; i < 28; ++i) {
            int code = (data[at + 1 + i / 2] >> (i % 2 ? 0 : 4)) & 15;
            if (code >= 8) code -= 16;
            const double y = std::ldexp(double(code) * 4096.0, -s) + k[f][0] * p1 + k[f][1] * p2;
            out.push_back(y);
            p2 = p1;
            p1 = y;
        }
        at += 15;
    }
    out.resize(size_t(samples));
    return out;
}

TEST(QexaDecoder, OurEncoderAgainstTheModel) {
    std::mt19937 rng(79);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    const uint32_t n = 28 * 60;
    std::vector<float> src(n);
    for (uint32_t i = 0; i < n; ++i)
        src[i] = 0.6f * std::sin(2.0f * float(M_PI) * 440.0f * float(i) / 32000.0f) + noise(rng);
    corvalo::tools::movieaudio::QexaChannelState st;
    const std::vector<uint8_t> coded = corvalo::tools::movieaudio::EncodeQexaChannel(src.data(), n, 1, st, {5, 6, 40});
    EXPECT_EQ(coded.size(), 57u * 15 + 3u * 61);
    CQEXABLKDecf d;
    ASSERT_EQ(d.Feed(coded.data(), int(coded.size()), int(n)), 0);
    // Odd pieces, so held samples and whole packets mix.
    std::vector<float> out(n + 64);
    uint32_t got = 0;
    for (int ask : {5, 23, 28, 100, 1, 27, 2000}) {
        float* p = out.data() + got;
        got += uint32_t(d.Decode(&p, ask));
    }
    ASSERT_EQ(got, n);
    const std::vector<double> model = ModelDecode(coded, int(n));
    double maxDiff = 0, sig = 0, err = 0;
    for (uint32_t i = 0; i < n; ++i) {
        maxDiff = std::max(maxDiff, std::fabs(model[i] - out[i]));
        const double x = double(src[i]) * 32767.0;
        sig += x * x;
        err += (x - out[i]) * (x - out[i]);
    }
    EXPECT_LT(maxDiff, 0.05) << "float decoder against the double model";
    EXPECT_GT(10 * std::log10(sig / err), 30.0) << "encoder SNR";
}

}  // namespace
