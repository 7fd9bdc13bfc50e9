#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tools/movie/PlayerSetup.h"
#include "tools/movie/Vp6Encoder.h"
#include "vp6/Vp6.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;
namespace mv = corvalo::tools::movie;

class TaggedAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 8, 0); }
    void* Alloc(size_t size, const char* name, unsigned flags, unsigned, unsigned) override {
        if (std::string(name) != "VP6" || flags != 1) badArgs = true;
        if (refuse) return nullptr;
        ++live;
        ++total;
        return std::malloc(size);
    }
    void Free(void* block, size_t size) override {
        if (size != 0) badArgs = true;
        --live;
        std::free(block);
    }
    int live = 0, total = 0;
    bool badArgs = false, refuse = false;
};

// Renderables start filled with 0xEE, so what a decode did not write shows.
struct Renderable : mv::HostRenderable {
    Renderable(uint32_t w, uint32_t h, ColorSpaceFormat format, uint32_t buffers)
        : HostRenderable(w, h, format, buffers, 0xEE) {}
};

// The codec library has one allocator for all its instances: decoders alive together share one.
TaggedAllocator gShared;

struct Decoder {
    Decoder(uint32_t w, uint32_t h, ColorSpaceFormat format = COLORSPACEFORMAT_YV12, bool shared = false)
        : memory(VideoDecoder_Vp6::GetDecoderDesc().GetSize() / 8 + 1), a(shared ? gShared : allocator) {
        const VideoDecoderInitParams p{&a, w, h, format};
        made = VideoDecoder_Vp6::GetDecoderDesc().CreateInstance(memory.data(), &p);
    }
    ~Decoder() {
        if (made) {
            d()->Shutdown();
            d()->~IVideoDecoder();
        }
        vp6::SetAllocator(nullptr);
        EXPECT_EQ(allocator.live, 0);
        EXPECT_FALSE(a.badArgs);
    }
    IVideoDecoder* d() { return reinterpret_cast<IVideoDecoder*>(memory.data()); }
    TaggedAllocator allocator;
    std::vector<uint64_t> memory;
    TaggedAllocator& a;
    bool made = false;
};

int gReleased = 0;
void Released(VideoRenderable*) { ++gReleased; }

// The renderable's plain planes turned the right way up.
mv::YuvPicture Upright(const Renderable& out, uint32_t w, uint32_t h) {
    mv::YuvPicture p;
    p.width = w;
    p.height = h;
    for (uint32_t y = 0; y < h; ++y)
        p.y.insert(p.y.end(), out.planes[0].begin() + long((h - 1 - y) * w), out.planes[0].begin() + long((h - y) * w));
    for (uint32_t y = 0; y < h / 2; ++y) {
        p.u.insert(p.u.end(), out.planes[1].begin() + long((h / 2 - 1 - y) * (w / 2)), out.planes[1].begin() + long((h / 2 - y) * (w / 2)));
        p.v.insert(p.v.end(), out.planes[2].begin() + long((h / 2 - 1 - y) * (w / 2)), out.planes[2].begin() + long((h / 2 - y) * (w / 2)));
    }
    return p;
}

double PlanePsnr(const std::vector<uint8_t>& source, uint32_t sourceWidth, const std::vector<uint8_t>& decoded,
                 uint32_t w, uint32_t h) {
    std::vector<uint8_t> cropped;
    for (uint32_t y = 0; y < h; ++y)
        cropped.insert(cropped.end(), source.begin() + long(y * sourceWidth), source.begin() + long(y * sourceWidth + w));
    return mv::Psnr(cropped.data(), decoded.data(), cropped.size());
}

TEST(Vp6Decoder, KeyFramesDecodeNearTheirSourceAtBothSizes) {
    struct Case {
        const char* pattern;
        uint32_t w, h;
    } cases[] = {{"bars", 320, 240}, {"gradient", 320, 240}, {"bars", 328, 244}, {"gradient", 328, 244}};
    for (const Case& c : cases) {
        const mv::YuvPicture source = mv::RgbToYuv(std::string(c.pattern) == "bars" ? mv::ColourBars(c.w, c.h, 6)
                                                                                    : mv::Gradient(c.w, c.h, 3));
        const std::vector<uint8_t> frame = mv::EncodeVp6KeyFrame(source);
        ASSERT_FALSE(frame.empty());
        Decoder dec(c.w, c.h);
        ASSERT_TRUE(dec.made);
        Renderable out(c.w, c.h, COLORSPACEFORMAT_YV12, 3);
        gReleased = 0;
        ASSERT_TRUE(dec.d()->Decode(frame.data(), uint32_t(frame.size()), 7, &out.r, &Released)) << c.pattern;
        EXPECT_EQ(gReleased, 1);
        EXPECT_TRUE(out.r.mIsReadyToRender);
        EXPECT_FALSE(out.r.mDropFrameFlag);
        EXPECT_EQ(out.r.mFrameNumber, 7);
        EXPECT_EQ(dec.d()->GetCurrentFrameNumber(), 7);
        EXPECT_EQ(out.r.mSize[0], c.w * c.h);
        EXPECT_EQ(out.r.mSize[1], c.w * c.h / 4);
        const mv::YuvPicture got = Upright(out, c.w, c.h);
        const std::string what = std::string(c.pattern) + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_GE(mv::Psnr(source.y.data(), got.y.data(), got.y.size()), 36.0) << what;
        EXPECT_GE(PlanePsnr(source.u, source.ChromaWidth(), got.u, c.w / 2, c.h / 2), 36.0) << what;
        EXPECT_GE(PlanePsnr(source.v, source.ChromaWidth(), got.v, c.w / 2, c.h / 2), 36.0) << what;
        EXPECT_TRUE(dec.d()->IsVideoContentFlipped());
    }
}

TEST(Vp6Decoder, TheCodecAllocatesThroughThePlayersAllocatorOnceAtTheStart) {
    Decoder dec(320, 240);
    ASSERT_TRUE(dec.made);
    const int atStart = dec.allocator.total;
    EXPECT_GT(atStart, 0);
    const std::vector<uint8_t> frame = mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::ColourBars(320, 240)));
    Renderable out(320, 240, COLORSPACEFORMAT_YV12, 3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dec.d()->Decode(frame.data(), uint32_t(frame.size()), i, &out.r, &Released));
    EXPECT_EQ(dec.allocator.total, atStart) << "nothing per frame";
    EXPECT_EQ(VideoDecoder_Vp6::GetDecoderDesc().GetSize(), sizeof(VideoDecoder_Vp6));
    EXPECT_TRUE(VideoDecoder_Vp6::GetDecoderDesc().IsFormatSupported(VIDEO_FORMAT_GUID_VP6));
    EXPECT_FALSE(VideoDecoder_Vp6::GetDecoderDesc().IsFormatSupported(VIDEO_FORMAT_GUID_MPEG));
}

TEST(Vp6Decoder, CreateInstanceReportsWhatInitReturned) {
    Decoder zero(0, 240);
    EXPECT_FALSE(zero.made) << "no decoder for an empty picture";
    zero.made = true;  // constructed all the same: shut it down as the player would
    Decoder big(5000, 240);
    EXPECT_FALSE(big.made);
    big.made = true;
}

TEST(Vp6Decoder, AnEmptyChunkIsAReadyDroppedFrame) {
    Decoder dec(320, 240);
    Renderable out(320, 240, COLORSPACEFORMAT_YV12, 3);
    out.r.mIsReadyToRender = false;
    gReleased = 0;
    ASSERT_TRUE(dec.d()->Decode(nullptr, 0, 12, &out.r, &Released));
    EXPECT_EQ(gReleased, 1);
    EXPECT_TRUE(out.r.mIsReadyToRender);
    EXPECT_TRUE(out.r.mDropFrameFlag);
    EXPECT_EQ(out.r.mFrameNumber, 12);
    EXPECT_EQ(out.planes[0][0], 0xEE) << "no new picture";
}

TEST(Vp6Decoder, CorruptChunksAndAWrongSizedRenderableFailAndAreReleased) {
    const std::vector<uint8_t> good = mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::Gradient(320, 240)));
    const uint32_t secondPartition = uint32_t(good[2]) << 8 | good[3];
    ASSERT_LT(secondPartition, good.size());
    const std::vector<uint8_t> beforeCoefficients(good.begin(), good.begin() + long(secondPartition - 1));
    const std::vector<uint8_t> shortHead(good.begin(), good.begin() + 7);
    std::vector<uint8_t> inter = good;  // an inter frame with no key frame before it
    inter[0] |= 0x80;
    const std::vector<uint8_t> otherSize = mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::Gradient(336, 240)));
    std::vector<uint8_t> newer = good, older = good, interlaced = good;
    newer[1] = uint8_t(9 << 3);
    older[1] = uint8_t(5 << 3);
    interlaced[1] |= 1;
    const std::vector<uint8_t> tiny = {0, 0x30};
    const std::vector<const std::vector<uint8_t>*> chunks = {&beforeCoefficients, &shortHead, &inter, &otherSize,
                                                             &newer, &older, &interlaced, &tiny};
    for (const std::vector<uint8_t>* chunk : chunks) {
        Decoder dec(320, 240);
        Renderable out(320, 240, COLORSPACEFORMAT_YV12, 3);
        gReleased = 0;
        EXPECT_FALSE(dec.d()->Decode(chunk->data(), uint32_t(chunk->size()), 3, &out.r, &Released)) << chunk->size();
        EXPECT_EQ(gReleased, 1) << "released on failure";
        EXPECT_FALSE(out.r.mIsReadyToRender);
        EXPECT_EQ(out.planes[0][100], 0xEE) << "nothing transferred";
        // The next key frame decodes again.
        EXPECT_TRUE(dec.d()->Decode(good.data(), uint32_t(good.size()), 4, &out.r, &Released));
        EXPECT_TRUE(out.r.mIsReadyToRender);
    }
    Decoder dec(320, 240);
    Renderable small(160, 120, COLORSPACEFORMAT_YV12, 3);
    gReleased = 0;
    EXPECT_FALSE(dec.d()->Decode(good.data(), uint32_t(good.size()), 3, &small.r, &Released));
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(small.planes[0][0], 0xEE) << "a picture of another size is not transferred";
}

// A movie of a moving square, a key frame every 10: every picture the layer gives is the one our
// encoder rebuilt (the picture libavcodec shows, as the encoder's own tests check); a dropped
// inter frame leaves the picture as it was, and the key frame after it puts things right.
TEST(Vp6Decoder, InterFramesAndADroppedOneBeforeTheNextKeyFrame) {
    const uint32_t w = 328, h = 244;
    mv::Vp6Encoder encoder(w, h, 10);
    Decoder dec(w, h);
    ASSERT_TRUE(dec.made);
    Renderable out(w, h, COLORSPACEFORMAT_YV12, 3);
    mv::YuvPicture lastShown;
    for (uint32_t n = 0; n < 24; ++n) {
        const mv::YuvPicture source = mv::RgbToYuv(mv::MovingSquare(w, h, n));
        const std::vector<uint8_t> frame = encoder.Encode(source, n % 10 == 0);
        const bool dropped = n == 6;
        gReleased = 0;
        ASSERT_TRUE(dec.d()->Decode(frame.data(), dropped ? 0 : uint32_t(frame.size()), int32_t(n), &out.r, &Released));
        EXPECT_EQ(gReleased, 1);
        EXPECT_EQ(out.r.mDropFrameFlag, dropped) << n;
        EXPECT_EQ(out.r.mFrameNumber, int32_t(n));
        const mv::YuvPicture shown = Upright(out, w, h);
        if (dropped) {
            EXPECT_EQ(shown.y, lastShown.y) << "no new picture";
            continue;
        }
        const mv::YuvPicture rebuilt = encoder.Reconstruction();
        if (n < 6 || n >= 10) {
            EXPECT_EQ(shown.y, rebuilt.y) << n;
            EXPECT_EQ(PlanePsnr(rebuilt.u, rebuilt.ChromaWidth(), shown.u, w / 2, h / 2), INFINITY) << n;
            EXPECT_EQ(PlanePsnr(rebuilt.v, rebuilt.ChromaWidth(), shown.v, w / 2, h / 2), INFINITY) << n;
        } else {
            EXPECT_NE(shown.y, rebuilt.y) << n << ": predicted from another picture than the encoder's";
        }
        lastShown = shown;
    }
}

TEST(Vp6Decoder, VersionsSixToEightInBothProfiles) {
    const uint32_t w = 80, h = 48;
    for (uint32_t version : {6u, 7u, 8u})
        for (bool advanced : {false, true}) {
            mv::Vp6Encoder encoder(w, h, 30);
            ASSERT_TRUE(encoder.SetFormat(version, advanced));
            Decoder dec(w, h);
            Renderable out(w, h, COLORSPACEFORMAT_YV12, 3);
            for (uint32_t n = 0; n < 4; ++n) {
                const std::vector<uint8_t> frame = encoder.Encode(mv::RgbToYuv(mv::MovingSquare(w, h, n)), n == 0);
                ASSERT_TRUE(dec.d()->Decode(frame.data(), uint32_t(frame.size()), int32_t(n), &out.r, &Released))
                    << version << " " << advanced << " frame " << n;
                EXPECT_EQ(Upright(out, w, h).y, encoder.Reconstruction().y) << version << " " << advanced << " frame " << n;
            }
        }
}

TEST(Vp6Decoder, TiledOutputIsTheUntiledCopyOfThePlainPlanes) {
    const uint32_t w = 328, h = 244;
    const std::vector<uint8_t> frame = mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::ColourBars(w, h, 10)));
    Decoder plain(w, h, COLORSPACEFORMAT_YV12, true), tiled(w, h, COLORSPACEFORMAT_YV12_TILED, true);
    Renderable a(w, h, COLORSPACEFORMAT_YV12, 3), b(w, h, COLORSPACEFORMAT_YV12_TILED, 3);
    ASSERT_TRUE(plain.d()->Decode(frame.data(), uint32_t(frame.size()), 0, &a.r, &Released));
    ASSERT_TRUE(tiled.d()->Decode(frame.data(), uint32_t(frame.size()), 0, &b.r, &Released));
    EXPECT_EQ(plain.d()->GetDecodedFormat(), COLORSPACEFORMAT_YV12);
    EXPECT_EQ(tiled.d()->GetDecodedFormat(), COLORSPACEFORMAT_YV12_TILED);
    for (int p = 0; p < 3; ++p) {
        const uint32_t pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        std::vector<uint8_t> expected(b.planes[p].size(), 0xEE);
        VideoDecoder_Vp6::WiiUntileMemcopy(a.planes[p].data(), expected.data(), pw, ph, pw);
        EXPECT_EQ(b.planes[p], expected) << "plane " << p;
    }
    // The tile layout itself: 8 bytes of each of four rows, tiles along the band.
    std::vector<uint8_t> source(20 * 9);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i);
    std::vector<uint8_t> out(128, 0xFF);
    VideoDecoder_Vp6::WiiUntileMemcopy(source.data(), out.data(), 17, 9, 20);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[8], 20);
    EXPECT_EQ(out[24], 60);
    EXPECT_EQ(out[31], 67);
    EXPECT_EQ(out[32], 8) << "the next tile along the band";
    EXPECT_EQ(out[63], 8 + 60 + 7);
    EXPECT_EQ(out[64], 80) << "the second band; the 17th column and the 9th row are not copied";
    EXPECT_EQ(out[96], 88);
}

TEST(Vp6Decoder, OneBufferPacksThePlanesAfterEachOther) {
    const uint32_t w = 320, h = 240;
    const std::vector<uint8_t> frame = mv::EncodeVp6KeyFrame(mv::RgbToYuv(mv::Gradient(w, h)));
    Decoder three(w, h, COLORSPACEFORMAT_YV12, true), one(w, h, COLORSPACEFORMAT_YV12, true);
    Renderable a(w, h, COLORSPACEFORMAT_YV12, 3), b(w, h, COLORSPACEFORMAT_YV12, 1);
    ASSERT_TRUE(three.d()->Decode(frame.data(), uint32_t(frame.size()), 0, &a.r, &Released));
    ASSERT_TRUE(one.d()->Decode(frame.data(), uint32_t(frame.size()), 0, &b.r, &Released));
    std::vector<uint8_t> packed = a.planes[0];
    packed.insert(packed.end(), a.planes[1].begin(), a.planes[1].end());
    packed.insert(packed.end(), a.planes[2].begin(), a.planes[2].end());
    EXPECT_EQ(b.planes[0], packed);
    EXPECT_EQ(b.r.mSize[0], w * h * 3 / 2);
}

}  // namespace
