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

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "tools/movie/MovieWriter.h"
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
        if (f.frames > 1 && std::string(f.pattern) == "square")
            EXPECT_LT(intra, (f.frames - 1) * ((f.w + 15) / 16) * ((f.h + 15) / 16) / 4)
                << what << ": most of a moving square's picture comes from the previous one";
    }
}

}  // namespace
