// What our VP6 encoder writes, read by libavcodec's own "vp6" decoder (and our AVI files by
// libavformat), called directly: the pictures it shows against the sources and against the
// encoder's own reconstruction.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "tools/movie/MovieWriter.h"
#include "tools/movie/Vp6Tables.h"
#include "tools/movie/Vp6Encoder.h"

namespace {

namespace mv = corvalo::tools::movie;

// One libavcodec decoder; Decode gives the displayed part (the top left) of each picture.
class LibavDecoder {
public:
    LibavDecoder() {
        av_log_set_level(AV_LOG_QUIET);
        const AVCodec* codec = avcodec_find_decoder_by_name("vp6");
        context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        opened = codec && avcodec_open2(context, codec, nullptr) == 0;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
    }
    ~LibavDecoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    bool Decode(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h, mv::YuvPicture* out) {
        std::vector<uint8_t> padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        packet->data = padded.data();
        packet->size = int(bytes.size());
        if (avcodec_send_packet(context, packet) < 0 || avcodec_receive_frame(context, frame) < 0) return false;
        out->width = w;
        out->height = h;
        out->y.clear();
        out->u.clear();
        out->v.clear();
        const bool fits = frame->width >= int(w) && frame->height >= int(h) && frame->format == AV_PIX_FMT_YUV420P;
        if (fits) {
            for (uint32_t r = 0; r < h; ++r)
                out->y.insert(out->y.end(), frame->data[0] + r * frame->linesize[0], frame->data[0] + r * frame->linesize[0] + w);
            for (uint32_t r = 0; r < out->ChromaHeight(); ++r) {
                out->u.insert(out->u.end(), frame->data[1] + r * frame->linesize[1],
                              frame->data[1] + r * frame->linesize[1] + out->ChromaWidth());
                out->v.insert(out->v.end(), frame->data[2] + r * frame->linesize[2],
                              frame->data[2] + r * frame->linesize[2] + out->ChromaWidth());
            }
        }
        av_frame_unref(frame);
        return fits;
    }
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool opened = false;
};

double PicturePsnr(const mv::YuvPicture& a, const mv::YuvPicture& b) {
    const double y = mv::Psnr(a.y.data(), b.y.data(), a.y.size());
    const double u = mv::Psnr(a.u.data(), b.u.data(), a.u.size());
    const double v = mv::Psnr(a.v.data(), b.v.data(), a.v.size());
    return std::min(y, std::min(u, v));
}

struct Fixture {
    const char* pattern;
    uint32_t w, h, quantiser, frames, keyInterval;
};

TEST(Vp6Conformance, LibavcodecShowsWhatOurEncoderReconstructs) {
    const Fixture fixtures[] = {
        {"bars", 320, 240, 4, 3, 0},      {"gradient", 320, 240, 4, 3, 0},  {"bars", 328, 244, 4, 3, 0},
        {"gradient", 328, 244, 4, 3, 0},  {"gradient", 320, 240, 40, 3, 0}, {"bars", 328, 244, 40, 3, 0},
        {"square", 320, 240, 4, 60, 30},  {"square", 328, 244, 40, 20, 0},  {"bars", 64, 48, 4, 12, 5},
    };
    for (const Fixture& f : fixtures) {
        const std::string what = std::string(f.pattern) + " " + std::to_string(f.w) + "x" + std::to_string(f.h) + " q" +
                                 std::to_string(f.quantiser);
        mv::Vp6Encoder encoder(f.w, f.h, f.quantiser);
        ASSERT_TRUE(encoder.Valid()) << what;
        LibavDecoder decoder;
        ASSERT_TRUE(decoder.opened);
        uint32_t intra = 0;
        for (uint32_t n = 0; n < f.frames; ++n) {
            const mv::YuvPicture source = mv::RgbToYuv(mv::MoviePicture(f.pattern, f.w, f.h, n));
            const bool key = n == 0 || (f.keyInterval && n % f.keyInterval == 0);
            const std::vector<uint8_t> coded = encoder.Encode(source, key);
            ASSERT_FALSE(coded.empty()) << what;
            EXPECT_EQ(coded[0] >> 7, key ? 0 : 1) << what << " frame " << n;
            if (!key) intra += encoder.IntraMacroblocksOfLastFrame();
            mv::YuvPicture shown;
            ASSERT_TRUE(decoder.Decode(coded, f.w, f.h, &shown)) << what << " frame " << n;
            const mv::YuvPicture rebuilt = encoder.Reconstruction();
            EXPECT_EQ(shown.y, rebuilt.y) << what << " frame " << n;
            EXPECT_EQ(shown.u, rebuilt.u) << what << " frame " << n;
            EXPECT_EQ(shown.v, rebuilt.v) << what << " frame " << n;
            EXPECT_GE(PicturePsnr(shown, source), 36.0) << what << " frame " << n;
            if (::testing::Test::HasFailure()) return;
        }
        if (f.frames > 1 && std::string(f.pattern) == "square") {
            EXPECT_LT(intra, (f.frames - 1) * ((f.w + 15) / 16) * ((f.h + 15) / 16) / 4)
                << what << ": most of a moving square's picture comes from the previous one";
        }
    }
}

// Cuts between two scenes: a macroblock may come from the golden picture (the key frame's, or the
// last inter frame's that refreshed it), and libavcodec keeps the same golden picture.
TEST(Vp6Conformance, CutsBackToTheGoldenPicture) {
    const uint32_t w = 160, h = 96;
    const mv::YuvPicture gradient = mv::RgbToYuv(mv::Gradient(w, h)), bars = mv::RgbToYuv(mv::ColourBars(w, h));
    // Frames: gradient, gradient, bars (refreshing the golden picture or not), gradient, bars.
    struct Case {
        bool refreshOnBars;
        bool goldenForGradient, goldenForBars;
    } cases[] = {{false, true, false}, {true, false, true}};
    const uint32_t macroblocks = (w / 16) * (h / 16);
    for (const Case& c : cases) {
        mv::Vp6Encoder encoder(w, h, 8);
        LibavDecoder decoder;
        const mv::YuvPicture* frames[] = {&gradient, &gradient, &bars, &gradient, &bars};
        for (uint32_t n = 0; n < 5; ++n) {
            const bool refresh = n == 2 && c.refreshOnBars;
            const std::vector<uint8_t> coded = encoder.Encode(*frames[n], n == 0, refresh);
            mv::YuvPicture shown;
            ASSERT_TRUE(decoder.Decode(coded, w, h, &shown)) << n;
            const mv::YuvPicture rebuilt = encoder.Reconstruction();
            ASSERT_EQ(shown.y, rebuilt.y) << "refresh " << c.refreshOnBars << " frame " << n;
            ASSERT_EQ(shown.u, rebuilt.u) << "refresh " << c.refreshOnBars << " frame " << n;
            EXPECT_GE(PicturePsnr(shown, *frames[n]), 36.0) << n;
            const bool golden = n == 3 ? c.goldenForGradient : n == 4 ? c.goldenForBars : false;
            if (n >= 3) {
                EXPECT_EQ(encoder.GoldenMacroblocksOfLastFrame() > macroblocks / 2, golden)
                    << "refresh " << c.refreshOnBars << " frame " << n << ": " << encoder.GoldenMacroblocksOfLastFrame();
            }
        }
    }
}

// The heads of versions 6 to 8 in both profiles name what libavcodec then reads the same way.
TEST(Vp6Conformance, EveryVersionAndProfileDecodesTheSame) {
    const uint32_t w = 96, h = 64;
    for (uint32_t version : {6u, 7u, 8u})
        for (bool advanced : {false, true}) {
            const std::string what = "version " + std::to_string(version) + (advanced ? " advanced" : " simple");
            mv::Vp6Encoder encoder(w, h, 20);
            ASSERT_TRUE(encoder.SetFormat(version, advanced));
            LibavDecoder decoder;
            for (uint32_t n = 0; n < 12; ++n) {
                const std::vector<uint8_t> coded = encoder.Encode(mv::RgbToYuv(mv::MovingSquare(w, h, n, 2)), n % 6 == 0);
                if (n == 0) { EXPECT_EQ(coded[1], version << 3 | (advanced ? 6u : 0u)) << what; }
                mv::YuvPicture shown;
                ASSERT_TRUE(decoder.Decode(coded, w, h, &shown)) << what << " frame " << n;
                const mv::YuvPicture rebuilt = encoder.Reconstruction();
                ASSERT_EQ(shown.y, rebuilt.y) << what << " frame " << n;
                ASSERT_EQ(shown.v, rebuilt.v) << what << " frame " << n;
            }
            EXPECT_FALSE(encoder.SetFormat(7, false)) << "not once frames are written";
        }
    mv::Vp6Encoder encoder(w, h);
    EXPECT_FALSE(encoder.SetFormat(5, false));
    EXPECT_FALSE(encoder.SetFormat(9, true));
}

// Our AVI file: one VP60 video stream and one PCM stream to libavformat, and the video packets
// decode to the pictures our encoder rebuilt, key and inter frames alike.
TEST(Vp6Conformance, LibavformatReadsOurAviAsVp60AndPcm) {
    const uint32_t w = 328, h = 244, frames = 40;
    mv::Vp6Encoder encoder(w, h, 4);
    mv::AviLayout l;
    l.width = w;
    l.height = h;
    std::vector<mv::YuvPicture> rebuilt;
    for (uint32_t n = 0; n < frames; ++n) {
        l.frames.push_back(encoder.Encode(mv::RgbToYuv(mv::MovingSquare(w, h, n)), n % 30 == 0));
        rebuilt.push_back(encoder.Reconstruction());
    }
    l.audioChannels = 1;
    l.audioRate = 22050;
    for (uint32_t i = 0; i < l.audioRate * frames / 30; ++i) l.pcm.push_back(int16_t((i * 37) % 2000 - 1000));
    const std::vector<uint8_t> file = mv::WriteAvi(l);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corvalo_vp6_" + std::to_string(::getpid()) + ".avi");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));

    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 2u);
    const AVCodecParameters* video = format->streams[0]->codecpar;
    const AVCodecParameters* audio = format->streams[1]->codecpar;
    EXPECT_EQ(video->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_VP6);
    EXPECT_EQ(video->codec_tag, MKTAG('V', 'P', '6', '0'));
    EXPECT_EQ(audio->codec_type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(audio->codec_id, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(audio->sample_rate, 22050);

    LibavDecoder decoder;
    AVPacket* packet = av_packet_alloc();
    uint32_t decoded = 0, keys = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == 0) {
            const std::vector<uint8_t> bytes(packet->data, packet->data + packet->size);
            mv::YuvPicture shown;
            EXPECT_TRUE(decoder.Decode(bytes, w, h, &shown)) << decoded;
            keys += (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
            if (decoded < frames) {
                EXPECT_EQ(shown.y, rebuilt[decoded].y) << decoded;
                EXPECT_EQ(shown.u, rebuilt[decoded].u) << decoded;
            }
            ++decoded;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    std::filesystem::remove(path);
    EXPECT_EQ(decoded, frames);
    EXPECT_GE(keys, 1u);
}

TEST(Vp6Conformance, TheInverseTransformUndoesTheForwardOne) {
    // A DC-only block at four times the orthonormal scale comes back flat.
    int32_t in[64] = {}, out[64];
    in[0] = 4 * 8 * 50;
    mv::vp6bits::InverseTransform(in, out);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 50) << i;
    in[0] = 0;
    in[1] = 4 * 100;
    mv::vp6bits::InverseTransform(in, out);
    EXPECT_GT(out[0], out[7]) << "the first horizontal frequency falls from left to right";
    EXPECT_EQ(out[0], out[56]) << "and is the same in every row";
}

}  // namespace
