// The layer-3 decoders against an independent decoder on streams of an independent encoder (and
// on our writer's granules with mixed blocks and intensity stereo, which that encoder never
// writes). Only this test executable links the two libraries.

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <vector>

#include "Layer3TestSupport.h"
#include "tools/layer3/Layer3Encoder.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace zt::audio::core::test {
namespace {

struct Config {
    const char* name;
    int32_t rate, channels;
    MPEG_mode mode;
    int32_t kbps;
    bool crc;
};

// A tone mix with noise and bursts of clicks, so the encoder switches to short blocks.
std::vector<int16_t> TestSignal(int32_t rate, int32_t channels, int32_t frames) {
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    uint32_t seed = 1;
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c) {
            seed = seed * 1103515245u + 12345u;
            const double t = double(i) / rate;
            double v = 8000 * std::sin(2 * M_PI * 440 * t + c) + 5000 * std::sin(2 * M_PI * (rate / 15.0) * t) +
                       double((seed >> 16) % 2000) - 1000;
            if ((i / 4000) % 3 == 2) v = (i % 1000) < 20 ? ((seed >> 16) % 2 ? 20000 : -20000) : v * 0.1;
            pcm[size_t(i) * size_t(channels) + size_t(c)] = int16_t(v);
        }
    return pcm;
}

std::vector<uint8_t> Encode(const Config& cfg, const std::vector<int16_t>& pcm) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, cfg.rate);
    lame_set_out_samplerate(lame, cfg.rate);
    lame_set_num_channels(lame, cfg.channels);
    lame_set_brate(lame, cfg.kbps);
    lame_set_mode(lame, cfg.mode);
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_error_protection(lame, cfg.crc);
    if (cfg.kbps == 0) {  // variable bit rate
        lame_set_VBR(lame, vbr_mtrh);
        lame_set_VBR_q(lame, 4);
    }
    lame_init_params(lame);
    const int32_t frames = int32_t(pcm.size()) / cfg.channels;
    std::vector<uint8_t> out(size_t(frames) * 2 + 20000);
    std::vector<int16_t> mono(pcm);
    int32_t n = cfg.channels == 2
                    ? lame_encode_buffer_interleaved(lame, const_cast<int16_t*>(pcm.data()), frames, out.data(), int(out.size()))
                    : lame_encode_buffer(lame, mono.data(), mono.data(), frames, out.data(), int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    lame_close(lame);
    out.resize(size_t(std::max(n, 0)));
    return out;
}

// The reference decoder's planar float output, every decoded sample kept (no gap removal).
std::vector<std::vector<float>> Reference(const std::vector<uint8_t>& mp3, int32_t rate, int32_t channels) {
    mpg123_init();
    int err = 0;
    mpg123_handle* m = mpg123_new(nullptr, &err);
    mpg123_param(m, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(m, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0);
    mpg123_format_none(m);
    mpg123_format(m, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
    mpg123_open_feed(m);
    std::vector<float> buf(1 << 20);
    size_t got = 0, done = 0;
    int r = mpg123_decode(m, mp3.data(), mp3.size(), reinterpret_cast<unsigned char*>(buf.data()), buf.size() * 4, &done);
    got += done;
    while (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
        if (got * 4 >= buf.size() * 4 - 65536) buf.resize(buf.size() * 2);
        r = mpg123_decode(m, nullptr, 0, reinterpret_cast<unsigned char*>(buf.data()) + got, buf.size() * 4 - got, &done);
        got += done;
        if (done == 0 && r == MPG123_OK) break;
    }
    mpg123_delete(m);
    const size_t frames = got / 4 / size_t(channels);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c) out[size_t(c)].push_back(buf[i * size_t(channels) + size_t(c)]);
    return out;
}

// Max difference in 16-bit steps and the peak SNR over [0, n), got shifted by `lag`.
void ExpectExact(const std::vector<float>& got, const std::vector<float>& want, size_t lag, size_t n, const char* what) {
    double maxDiff = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        const double e = double(got[i]) - want[i + lag];
        maxDiff = std::max(maxDiff, std::abs(e));
        noise += e * e;
    }
    const double psnr = 10 * std::log10(double(n) / std::max(noise, 1e-30));
    EXPECT_LE(maxDiff * 32768, 2.0) << what;
    EXPECT_GE(psnr, 85.0) << what;
}

const Config kConfigs[] = {
    {"44100 joint", 44100, 2, JOINT_STEREO, 128, false}, {"44100 mono", 44100, 1, MONO, 64, false},
    {"48000 joint", 48000, 2, JOINT_STEREO, 192, false}, {"32000 stereo crc", 32000, 2, STEREO, 96, true},
    {"22050 joint", 22050, 2, JOINT_STEREO, 64, false},  {"24000 mono crc", 24000, 1, MONO, 48, true},
    {"16000 joint", 16000, 2, JOINT_STEREO, 32, false},
};

class Layer3Reference : public DecoderTestBase {
protected:
    Layer3Reference() : DecoderTestBase(2, 2048) {}

    // A whole stream through the frame decoder, scaled to full scale 1, a vector a channel;
    // `undecoded` counts the frames that gave no samples of their own.
    static std::vector<std::vector<float>> DecodeFrames(const layer3::CoreOptions& options, const std::vector<uint8_t>& mp3,
                                                        int32_t channels, int* undecoded) {
        layer3::FrameDecoder frames(options);
        std::vector<std::vector<float>> out(static_cast<size_t>(channels));
        *undecoded = 0;
        for (size_t pos = 0; pos + 4 <= mp3.size();) {
            float a[1152], b[1152];
            float* to[2] = {a, b};
            layer3::FrameHeader h;
            bool decoded = false;
            if (!frames.Decode(mp3.data() + pos, int32_t(mp3.size() - pos), to, &h, &decoded)) {
                ADD_FAILURE() << "the frame at byte " << pos << " is refused";
                break;
            }
            *undecoded += !decoded;
            for (int32_t c = 0; c < channels; ++c)
                for (int32_t i = 0; i < h.frameSamples; ++i) out[size_t(c)].push_back(to[c][i] / 32768.0f);
            pos += size_t(h.frameBytes);
        }
        return out;
    }

    // One of the engine's decoders fed `samples` samples of `data` from the start.
    std::vector<std::vector<float>> RunEngine(uint32_t guid, const std::vector<uint8_t>& data, int32_t samples, int32_t channels) {
        Decoder* d = Make(guid, uint8_t(channels));
        EXPECT_NE(d, nullptr);
        if (!d) return std::vector<std::vector<float>>(static_cast<size_t>(channels));
        EXPECT_GE(d->Feed(data.data(), samples, 0, 0, nullptr, 0, int32_t(data.size())), 0);
        return DecodeAll(d, uint32_t(channels));
    }
};

TEST_F(Layer3Reference, EncoderStreamsMatchTheReferenceDecoder) {
    bool sawShortBlocks = false, sawMidSide = false;
    for (const Config& cfg : kConfigs) {
        SCOPED_TRACE(cfg.name);
        const auto mp3 = Encode(cfg, TestSignal(cfg.rate, cfg.channels, cfg.rate));
        ASSERT_FALSE(mp3.empty());
        const auto ref = Reference(mp3, cfg.rate, cfg.channels);
        std::vector<l3w::Granule> granules;
        ASSERT_TRUE(l3w::SplitFrames(mp3.data(), mp3.size(), &granules));
        for (const auto& g : granules) {
            for (int32_t c = 0; c < g.format.channels; ++c)
                sawShortBlocks |= g.side[c].windowSwitchingFlag && g.side[c].blockType == 2;
            sawMidSide |= g.format.mode == 1 && (g.format.modeExt & 2);
        }
        // The last two frames' worth is left out: the reference treats the stream's end its own way.
        const size_t total = granules.size() * 576;
        const size_t n = std::min(total, ref[0].size()) - 2 * 1152;

        // The exact power law: within 2 steps of 16 bits, straight from the frames and from the
        // repacked granules.
        layer3::CoreOptions exact;
        exact.exactPowerLaw = true;
        int undecoded = 0;
        const auto direct = DecodeFrames(exact, mp3, cfg.channels, &undecoded);
        EXPECT_EQ(undecoded, 0);
        layer3::CMpegLayer3Base core(exact);
        const auto repacked = DecodeGranules(core, granules, cfg.channels);
        for (int32_t c = 0; c < cfg.channels; ++c) {
            ExpectExact(direct[size_t(c)], ref[size_t(c)], 0, n, "frames");
            ExpectExact(repacked[size_t(c)], ref[size_t(c)], 0, n, "granules");
        }

        // The engine's decoders, with the fitted law as the game runs them.
        auto run = [&](uint32_t guid, const std::vector<uint8_t>& data, int32_t samples) {
            return RunEngine(guid, data, samples, cfg.channels);
        };
        const auto mp30 = run(FourCC('M', 'P', '3', '0'), mp3, int32_t(total));
        const auto ql31 = run(FourCC('Q', 'L', '3', '1'), l3w::RepackQl31(granules), int32_t(total - 1105));
        const auto l32p = run(FourCC('L', '3', '2', 'P'), l3w::RepackL32(granules), int32_t(total));
        for (int32_t c = 0; c < cfg.channels; ++c) {
            const auto& want = ref[size_t(c)];
            EXPECT_GE(Snr(mp30[size_t(c)], 0, want, 0, n), 27.0);
            EXPECT_GE(Snr(ql31[size_t(c)], 0, want, 1105, n - 1105), 27.0);
            EXPECT_GE(Snr(l32p[size_t(c)], 0, want, 0, n), 27.0);
        }
        if (cfg.rate != 8000 && cfg.rate != 11025 && cfg.rate != 12000) {  // no MPEG-2.5 in this codec
            const auto ql30 = run(FourCC('Q', 'L', '3', '0'), l3w::RepackQl30(granules, granules[0].format.lsf ? 1 : 2),
                                  int32_t(total - 1105));
            for (int32_t c = 0; c < cfg.channels; ++c)
                EXPECT_GE(Snr(ql30[size_t(c)], 0, ref[size_t(c)], 1105, n - 1105), 27.0);
        }
    }
    EXPECT_TRUE(sawShortBlocks);
    EXPECT_TRUE(sawMidSide);
}

TEST_F(Layer3Reference, ReservoirFramesAfterACutAndRecovery) {
    const Config cfg = {"44100 joint", 44100, 2, JOINT_STEREO, 128, false};
    const auto mp3 = Encode(cfg, TestSignal(cfg.rate, 2, cfg.rate / 2));
    // Find a frame whose main data begins in earlier frames and start the stream there.
    size_t pos = 0, cutAt = 0;
    int32_t frameIndex = 0, cutFrame = -1;
    while (pos + 4 <= mp3.size()) {
        layer3::FrameHeader h;
        ASSERT_TRUE(layer3::ParseFrameHeader(uint32_t(mp3[pos]) << 24 | uint32_t(mp3[pos + 1]) << 16 |
                                                 uint32_t(mp3[pos + 2]) << 8 | mp3[pos + 3], &h));
        const uint32_t begin = uint32_t(mp3[pos + 4]) << 1 | mp3[pos + 5] >> 7;
        if (frameIndex > 2 && begin > 0 && cutFrame < 0) cutFrame = frameIndex, cutAt = pos;
        pos += size_t(h.frameBytes);
        ++frameIndex;
    }
    ASSERT_GE(cutFrame, 0);
    const std::vector<uint8_t> cut(mp3.begin() + long(cutAt), mp3.end());
    Decoder* d = Make(FourCC('M', 'P', '3', '0'), 2);
    ASSERT_GE(d->Feed(cut.data(), (frameIndex - cutFrame) * 1152, 0, 0, nullptr, 0, int32_t(cut.size())), 0);
    const auto got = DecodeAll(d, 2);
    ASSERT_EQ(got[0].size(), size_t(frameIndex - cutFrame) * 1152);
    for (size_t i = 0; i < 1152; ++i) ASSERT_EQ(got[0][i], 0.0f);  // nothing to begin with: silence
    const auto ref = Reference(mp3, cfg.rate, 2);
    // Later frames decode; once the histories have settled they follow the whole stream's decode.
    const size_t from = 3 * 1152, n = got[0].size() - from - 1152;
    EXPECT_GE(Snr(got[0], from, ref[0], size_t(cutFrame) * 1152 + from, n), 27.0);
}

TEST_F(Layer3Reference, WriterGranulesWithMixedBlocksAndIntensityStereo) {
    std::vector<l3w::Granule> granules;
    std::mt19937 rng(5);
    for (int32_t f = 0; f < 12; ++f)
        for (int32_t gr = 0; gr < 2; ++gr) {
            layer3::GranuleFormat format;
            format.channels = 2;
            format.mode = 1;
            format.modeExt = uint8_t(f % 2 ? 1 : 3);  // intensity, alone or with mid/side
            layer3::ChannelSideInfo side[2];
            l3w::QuantisedChannel q[2];
            const bool mixed = f % 3 != 0;
            for (int32_t c = 0; c < 2; ++c) {
                side[c].globalGain = 165;
                if (mixed) {
                    side[c].windowSwitchingFlag = 1;
                    side[c].blockType = 2;
                    side[c].mixedBlockFlag = uint8_t(f % 3 == 1);
                    side[c].subBlockGain[1] = 1;
                }
                const int32_t width = c == 0 ? 400 : 120;  // the right channel stops early: intensity above
                for (int32_t i = 0; i < width; ++i) q[c].lines[i] = int32_t(rng() % 41) - 20;
                for (int32_t b = 0; b < 21; ++b) q[c].longScale[b] = uint8_t(c == 1 && b > 8 ? rng() % 7 : rng() % 3);
                for (int32_t b = 0; b < 12; ++b)
                    for (int32_t w = 0; w < 3; ++w) q[c].shortScale[b][w] = uint8_t(c == 1 && b > 3 ? rng() % 7 : rng() % 3);
            }
            l3w::Granule g;
            ASSERT_TRUE(l3w::CodeGranule(format, gr, side, q, &g));
            granules.push_back(g);
        }
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < granules.size(); i += 2) {
        const auto frame = l3w::WriteFrame({granules[i], granules[i + 1]});
        ASSERT_FALSE(frame.empty());
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const auto ref = Reference(stream, 44100, 2);
    // Magnitudes stay below 32 here: the fitted law is exact too.
    for (bool exactLaw : {true, false}) {
        layer3::CoreOptions options;
        options.exactPowerLaw = exactLaw;
        layer3::CMpegLayer3Base core(options);
        const auto got = DecodeGranules(core, granules, 2);
        const size_t n = std::min(got[0].size(), ref[0].size()) - 2 * 1152;
        ASSERT_GT(n, size_t(8 * 1152));
        for (int32_t c = 0; c < 2; ++c) {
            double energy = 0;
            for (size_t i = 0; i < n; ++i) energy += double(ref[size_t(c)][i]) * ref[size_t(c)][i];
            EXPECT_GT(std::sqrt(energy / double(n)), 0.01);  // a real signal on both sides
            ExpectExact(got[size_t(c)], ref[size_t(c)], 0, n, c ? "right" : "left");
        }
    }
}

// MPEG-2 intensity on long blocks, both intensity scales, with and without mid/side. libmpg123
// takes every MPEG-2 position as legal, while the standard makes the all-ones value of a part's
// length illegal; each part here holds a value that fixes its length one step above what the
// positions reach, so both readings agree. The illegal rule itself is in Layer3DecoderTest.
TEST_F(Layer3Reference, WriterGranulesWithMpeg2IntensityStereo) {
    std::vector<l3w::Granule> granules;
    std::mt19937 rng(9);
    for (int32_t f = 0; f < 14; ++f) {
        layer3::GranuleFormat format;
        format.lsf = 1;
        format.rateRow = 3;  // 22.05 kHz
        format.channels = 2;
        format.mode = 1;
        format.modeExt = uint8_t(f % 2 ? 1 : 3);  // intensity, alone or with mid/side
        layer3::ChannelSideInfo side[2];
        l3w::QuantisedChannel q[2];
        for (int32_t c = 0; c < 2; ++c) {
            side[c].globalGain = 165;
            side[c].scaleFacCompress = uint16_t(c == 1 ? f / 2 % 2 : 0);  // the right channel's intensity scale
            const int32_t width = c == 0 ? 400 : 100;  // the right channel stops early: intensity above
            for (int32_t i = 0; i < width; ++i) q[c].lines[i] = int32_t(rng() % 41) - 20;
            for (int32_t b = 0; b < 21; ++b) q[c].longScale[b] = uint8_t(rng() % 3);
        }
        // Right channel parts of 7 bands: 0-6 below the intensity bound, then positions 0-6 in
        // 3 bits and 0-30 in 5 bits (every other granule) or 0-6 in 3 bits.
        const uint32_t top2 = f % 2 ? 31 : 7;
        for (int32_t b = 7; b < 14; ++b) q[1].longScale[b] = uint8_t(b == 9 ? 4 + rng() % 3 : rng() % 7);
        for (int32_t b = 14; b < 21; ++b) q[1].longScale[b] = uint8_t(b == 17 ? top2 / 2 + 1 : rng() % top2);
        l3w::Granule g;
        ASSERT_TRUE(l3w::CodeGranule(format, 0, side, q, &g));
        granules.push_back(g);
    }
    std::vector<uint8_t> stream;
    for (const auto& g : granules) {
        const auto frame = l3w::WriteFrame({g});
        ASSERT_FALSE(frame.empty());
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const auto ref = Reference(stream, 22050, 2);
    for (bool exactLaw : {true, false}) {  // magnitudes stay below 32: the fitted law is exact too
        layer3::CoreOptions options;
        options.exactPowerLaw = exactLaw;
        layer3::CMpegLayer3Base core(options);
        const auto got = DecodeGranules(core, granules, 2);
        const size_t n = std::min(got[0].size(), ref[0].size()) - 576;
        ASSERT_GT(n, size_t(10 * 576));
        for (int32_t c = 0; c < 2; ++c) {
            double energy = 0;
            for (size_t i = 0; i < n; ++i) energy += double(ref[size_t(c)][i]) * ref[size_t(c)][i];
            EXPECT_GT(std::sqrt(energy / double(n)), 0.01);  // a real signal on both sides
            ExpectExact(got[size_t(c)], ref[size_t(c)], 0, n, c ? "right" : "left");
        }
    }
}

}  // namespace
}  // namespace zt::audio::core::test

namespace zt::audio::core::test {
namespace {

TEST(Layer3Encoder, OurFramesDecodeWithTheReferenceDecoder) {
    struct Case {
        int32_t rate, channels, kbps;
    } cases[] = {{44100, 2, 128}, {22050, 1, 64}, {32000, 2, 96}, {8000, 1, 16}};
    for (const Case& c : cases) {
        l3w::EncoderConfig cfg;
        cfg.sampleRate = c.rate;
        cfg.channels = c.channels;
        cfg.kbps = c.kbps;
        l3w::Layer3Encoder encoder(cfg);
        ASSERT_TRUE(encoder.Valid());
        const int32_t n = c.rate;
        std::vector<float> in(size_t(n) * size_t(c.channels));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t ch = 0; ch < c.channels; ++ch)
                in[size_t(i) * size_t(c.channels) + size_t(ch)] =
                    float(0.3 * std::sin(2 * M_PI * 440 * i / c.rate + ch) + 0.2 * std::sin(2 * M_PI * 1234 * i / c.rate) +
                          0.1 * std::sin(2 * M_PI * (c.rate / 13.0) * i / c.rate));
        const auto frames = encoder.EncodeFrames(in);
        ASSERT_FALSE(frames.empty());
        const auto ref = Reference(frames, c.rate, c.channels);
        // The encoder's filter banks and the decoder's together delay the signal by 1057 samples.
        constexpr size_t kDelay = 1057;
        ASSERT_GT(ref[0].size(), size_t(n) - 1000 + kDelay);
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            std::vector<float> want(static_cast<size_t>(n), 0.0f);
            for (int32_t i = 0; i < n; ++i) want[size_t(i)] = in[size_t(i) * size_t(c.channels) + size_t(ch)];
            EXPECT_GE(Snr(ref[size_t(ch)], 1000 + kDelay, want, 1000, size_t(n) - 2000), 20.0) << c.rate;
        }
    }
}

}  // namespace
}  // namespace zt::audio::core::test

// The movie's QEL3 front end (exact law, its own MPEG-2.5 rows) on granule records.
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/QeLayer3DecF.h"

namespace zt::audio::core::test {
namespace {

std::vector<std::vector<float>> Qel3Decode(const std::vector<l3w::Granule>& granules, int32_t channels) {
    std::vector<uint8_t> records;
    for (const l3w::Granule& g : granules) {
        const std::vector<uint8_t> r = corvalo::tools::movieaudio::WriteQel3Record(l3w::WriteQeGranule(g));
        records.insert(records.end(), r.begin(), r.end());
    }
    zt::movie::Snd::CQeLayer3DecF d;
    EXPECT_TRUE(d.Init(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), channels));
    EXPECT_EQ(d.Feed(records.data(), int32_t(records.size()), -1), 0);
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(granules.size() * 576));
    float* planes[2] = {out[0].data(), channels == 2 ? out[1].data() : nullptr};
    const int32_t n = d.Decode(planes, int32_t(granules.size() * 576));
    for (auto& c : out) {
        c.resize(size_t(n));
        for (float& v : c) v /= 32768.0f;
    }
    return out;
}

TEST_F(Layer3Reference, MovieQel3MatchesTheReferenceDecoder) {
    // The independent encoder's streams at the standard rates (short blocks and mid/side among them).
    for (const Config& cfg : kConfigs) {
        SCOPED_TRACE(cfg.name);
        const auto mp3 = Encode(cfg, TestSignal(cfg.rate, cfg.channels, cfg.rate));
        const auto ref = Reference(mp3, cfg.rate, cfg.channels);
        std::vector<l3w::Granule> granules;
        ASSERT_TRUE(l3w::SplitFrames(mp3.data(), mp3.size(), &granules));
        const auto got = Qel3Decode(granules, cfg.channels);
        const size_t n = std::min(got[0].size(), ref[0].size() - 1105) - 2 * 1152;
        for (int32_t c = 0; c < cfg.channels; ++c) ExpectExact(got[size_t(c)], ref[size_t(c)], 1105, n, "QEL3");
    }
    // The MPEG-2.5 rates, whose short-band rows differ from the standard by design: our encoder's
    // long-block frames.
    for (int32_t rate : {8000, 11025, 12000}) {
        SCOPED_TRACE(rate);
        l3w::EncoderConfig ec;
        ec.sampleRate = rate;
        ec.channels = 1;
        ec.kbps = 24;
        l3w::Layer3Encoder encoder(ec);
        ASSERT_TRUE(encoder.Valid());
        std::vector<float> in(static_cast<size_t>(rate));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / rate) + 0.2 * std::sin(2 * M_PI * 3100 * double(i) / rate));
        const auto frames = encoder.EncodeFrames(in);
        const auto ref = Reference(frames, rate, 1);
        std::vector<l3w::Granule> granules;
        ASSERT_TRUE(l3w::SplitFrames(frames.data(), frames.size(), &granules));
        for (const auto& g : granules) ASSERT_FALSE(g.side[0].windowSwitchingFlag);
        const auto got = Qel3Decode(granules, 1);
        const size_t n = std::min(got[0].size(), ref[0].size() - 1105) - 2 * 576;
        ExpectExact(got[0], ref[0], 1105, n, "QEL3 MPEG-2.5");
    }
}

}  // namespace
}  // namespace zt::audio::core::test

// MPEG-2.5 short and mixed blocks, whose region 1 starts at long band 6 (8 when mixed) of the
// rate's row, not at line 36: the independent encoder's 8000 Hz streams and our writer's granules
// at the three rates, through every decoder that takes MPEG-2.5.
namespace zt::audio::core::test {
namespace {

struct Mpeg25Case {
    const char* name;
    int32_t rate, channels;
    MPEG_mode mode;
    int32_t kbps;  // the independent encoder at this rate (0: variable); -1: our writer's granules
};

const Mpeg25Case kMpeg25Cases[] = {
    {"lame 8000 mono 16k", 8000, 1, MONO, 16},      {"lame 8000 mono vbr", 8000, 1, MONO, 0},
    {"lame 8000 stereo 32k", 8000, 2, STEREO, 32},  {"writer 8000", 8000, 1, MONO, -1},
    {"writer 11025", 11025, 2, STEREO, -1},         {"writer 12000", 12000, 1, MONO, -1},
};

// Loud clicks over noise: the encoder switches to short blocks on every burst.
std::vector<int16_t> ClicksAndNoise(int32_t rate, int32_t channels, int32_t frames) {
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    uint32_t seed = 7;
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c) {
            seed = seed * 1103515245u + 12345u;
            double v = double((seed >> 16) % 3000) - 1500 + 6000 * std::sin(2 * M_PI * 300 * i / double(rate) + c);
            if (i % (rate / 5) < 24) v = (i % 6 < 3) ? 24000 : -24000;
            pcm[size_t(i) * size_t(channels) + size_t(c)] = int16_t(std::clamp(v, -32000.0, 32000.0));
        }
    return pcm;
}

// Long, short and mixed granules in turn; big lines below region 1's start, small ones above it
// up to line 300 (below the lines where the movie decoder's own short rows part from the standard).
std::vector<l3w::Granule> WriterGranules(int32_t rate, int32_t channels) {
    layer3::GranuleFormat format;
    format.lsf = 1;
    format.mpeg25 = 1;
    format.rateRow = uint8_t(rate == 11025 ? 6 : rate == 12000 ? 7 : 8);
    format.channels = uint8_t(channels);
    format.mode = channels == 1 ? 3 : 0;
    std::mt19937 rng{uint32_t(rate)};
    std::vector<l3w::Granule> out;
    for (int32_t n = 0; n < 30; ++n) {
        const int32_t kind = n % 4;  // 0 long, 1 and 2 short, 3 mixed
        layer3::ChannelSideInfo side[2];
        l3w::QuantisedChannel q[2];
        for (int32_t c = 0; c < channels; ++c) {
            side[c].globalGain = 150;
            if (kind) {
                side[c].windowSwitchingFlag = 1;
                side[c].blockType = 2;
                side[c].mixedBlockFlag = uint8_t(kind == 3);
                side[c].subBlockGain[uint32_t(n) % 3] = 1;
            }
            const int32_t bigUntil = rate == 8000 ? 72 : 36;
            for (int32_t i = 0; i < 300; ++i)
                q[c].lines[i] = i < bigUntil ? int32_t(rng() % 61) - 30 : int32_t(rng() % 5) - 2;
            for (int32_t b = 0; b < 21; ++b) q[c].longScale[b] = uint8_t(rng() % 4);
            for (int32_t b = 0; b < 12; ++b)
                for (int32_t w = 0; w < 3; ++w) q[c].shortScale[b][w] = uint8_t(rng() % 4);
        }
        l3w::Granule g;
        EXPECT_TRUE(l3w::CodeGranule(format, 0, side, q, &g));
        out.push_back(g);
    }
    return out;
}

TEST_F(Layer3Reference, Mpeg25ShortAndMixedBlocksMatchTheReferenceDecoder) {
    for (const Mpeg25Case& cfg : kMpeg25Cases) {
        SCOPED_TRACE(cfg.name);
        std::vector<uint8_t> mp3;
        std::vector<l3w::Granule> granules;
        if (cfg.kbps >= 0) {
            const Config lame = {cfg.name, cfg.rate, cfg.channels, cfg.mode, cfg.kbps, false};
            mp3 = Encode(lame, ClicksAndNoise(cfg.rate, cfg.channels, 2 * cfg.rate));
            ASSERT_TRUE(l3w::SplitFrames(mp3.data(), mp3.size(), &granules));
        } else {
            granules = WriterGranules(cfg.rate, cfg.channels);
            for (const auto& g : granules) {
                const auto frame = l3w::WriteFrame({g});
                ASSERT_FALSE(frame.empty());
                mp3.insert(mp3.end(), frame.begin(), frame.end());
            }
        }
        // Short granules whose region 0 and region 1 tables differ over lines past 36: decoded
        // with the MPEG-1 rule they go wrong.
        int32_t telling = 0;
        bool sawMixed = false;
        for (const auto& g : granules) {
            ASSERT_TRUE(g.format.mpeg25);
            for (int32_t c = 0; c < g.format.channels; ++c) {
                const auto& sd = g.side[c];
                if (!sd.windowSwitchingFlag || sd.blockType != 2) continue;
                sawMixed |= sd.mixedBlockFlag != 0;
                telling += sd.tableSelect[0] != sd.tableSelect[1] && 2 * sd.bigValues > 36;
            }
        }
        EXPECT_GE(telling, 3);
        if (cfg.kbps < 0) {
            EXPECT_TRUE(sawMixed);
        }

        const auto ref = Reference(mp3, cfg.rate, cfg.channels);
        const size_t total = granules.size() * 576;
        ASSERT_GT(std::min(total, ref[0].size()), size_t(4 * 1152));
        const size_t n = std::min(total, ref[0].size()) - 2 * 1152;

        // The exact law: frames, granules and the movie's decoder within 2 steps.
        layer3::CoreOptions exact;
        exact.exactPowerLaw = true;
        int undecoded = 0;
        const auto direct = DecodeFrames(exact, mp3, cfg.channels, &undecoded);
        layer3::CMpegLayer3Base core(exact);
        const auto repacked = DecodeGranules(core, granules, cfg.channels);
        const auto qel3 = Qel3Decode(granules, cfg.channels);
        for (int32_t c = 0; c < cfg.channels; ++c) {
            ExpectExact(direct[size_t(c)], ref[size_t(c)], 0, n, "frames");
            ExpectExact(repacked[size_t(c)], ref[size_t(c)], 0, n, "granules");
            ExpectExact(qel3[size_t(c)], ref[size_t(c)], 1105, std::min(n, qel3[size_t(c)].size()) - 1105, "QEL3");
        }

        // The engine's decoders with the fitted law.
        auto run = [&](uint32_t guid, const std::vector<uint8_t>& data, int32_t samples) {
            return RunEngine(guid, data, samples, cfg.channels);
        };
        const auto l32 = l3w::RepackL32(granules);
        const std::vector<std::vector<float>> engine[4] = {
            run(FourCC('M', 'P', '3', '0'), mp3, int32_t(total)),
            run(FourCC('Q', 'L', '3', '1'), l3w::RepackQl31(granules), int32_t(total - 1105)),
            run(FourCC('L', '3', '2', 'P'), l32, int32_t(total)),
            run(FourCC('L', '3', '2', 'S'), l32, int32_t(total)),
        };
        const char* names[4] = {"MP30", "QL31", "L32P", "L32S"};
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t c = 0; c < cfg.channels; ++c) {
                const size_t lag = k == 1 ? 1105 : 0;
                ASSERT_GE(engine[k][size_t(c)].size(), n - lag) << names[k];
                EXPECT_GE(Snr(engine[k][size_t(c)], 0, ref[size_t(c)], lag, n - lag), 30.0) << names[k];
            }
    }
}

}  // namespace
}  // namespace zt::audio::core::test

// `corvalo-tool sample decode` and the repacking `sample write` on the independent encoder's
// 8000 Hz clicks: the decode follows the reference, and every repacked codec decodes as "MP30"
// does (the "QL31" one from its 1105th sample on).
#include "tools/audio/SampleWriter.h"

namespace zt::audio::core::test {
namespace {

// No engine system of the test's own here: the tool brings up its own.
TEST(Layer3SampleTool, DecodeAndRepackedCodecsOnClicksAt8000Hz) {
    namespace sw = corvalo::tools::audio;
    std::vector<int16_t> pcm = ClicksAndNoise(8000, 1, 3 * 8000);
    for (int16_t& v : pcm) v = int16_t(v / 2);
    const Config lame = {"8000 clicks", 8000, 1, MONO, 16, false};
    const std::vector<uint8_t> mp3 = Encode(lame, pcm);
    const auto ref = Reference(mp3, 8000, 1);

    sw::SampleSource mp30;
    std::string reason;
    ASSERT_TRUE(sw::DecodeSample(mp3, &mp30, &reason)) << reason;
    EXPECT_EQ(mp30.sampleRate, 8000u);
    EXPECT_EQ(mp30.channels, 1);
    const size_t n = std::min(mp30.interleaved.size(), ref[0].size()) - 2 * 576;
    ASSERT_GT(n, size_t(8000));
    float peak = 0;
    for (float v : mp30.interleaved) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_GE(Snr(mp30.interleaved, 0, ref[0], 0, n), 30.0);

    struct Case {
        uint8_t codec, format, playType;
        uint32_t chunk;
    } cases[] = {{sw::kCodecQl31, 1, 0, 4096}, {sw::kCodecQl31, 0, 1, 576}, {sw::kCodecL32P, 1, 1, 2000},
                 {sw::kCodecL32P, 0, 0, 4096}, {sw::kCodecL32S, 1, 0, 1152}, {sw::kCodecL32S, 0, 1, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << int(c.codec) << " format " << int(c.format) << " play type "
                                        << int(c.playType) << " chunk " << c.chunk);
        sw::SampleHeaderDesc h;
        h.codec = c.codec;
        h.formatVersion = c.format;
        h.playType = c.playType;
        const sw::SampleFile file = sw::RepackLayer3Sample(h, mp3, c.chunk, &reason);
        ASSERT_FALSE(file.memory.empty()) << reason;
        std::vector<uint8_t> bytes = file.memory;
        bytes.insert(bytes.end(), file.stream.begin(), file.stream.end());
        sw::SampleSource got;
        ASSERT_TRUE(sw::DecodeSample(bytes, &got, &reason)) << reason;
        const size_t lag = c.codec == sw::kCodecQl31 ? 1105 : 0;
        ASSERT_EQ(got.interleaved.size(), mp30.interleaved.size() - lag);
        EXPECT_EQ(file.header.numSamples, got.interleaved.size());
        float worst = 0;
        for (size_t i = 0; i < got.interleaved.size(); ++i)
            worst = std::max(worst, std::fabs(got.interleaved[i] - mp30.interleaved[i + lag]));
        EXPECT_LE(worst * 32768, 1.0f);
    }
    // What does not split into granules is refused, with a reason.
    sw::SampleHeaderDesc h;
    h.codec = sw::kCodecL32P;
    EXPECT_TRUE(sw::RepackLayer3Sample(h, std::vector<uint8_t>(400, 0x55), 4096, &reason).memory.empty());
    EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace zt::audio::core::test
