// The movie player over movies our writer made, with a recording video renderer and host-memory
// renderables: frames in order to the end, failures, rebuilding for another size, the paused
// clock, late frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movie/PlayerSetup.h"
#include "tools/movie/Vp6Encoder.h"
#include "AudioTestSupport.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/movie/AudioRenderer_Ztac.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "zt/movie/MoviePlayer2.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;
namespace tm = corvalo::tools::movie;

class RecordingRenderer : public tm::HostVideoRenderer {
public:
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    std::vector<int32_t> frames;
    std::vector<VideoRenderable*> renderables;
    std::vector<uint8_t> lumaAtOrigin;
    std::vector<uint32_t> widths;
    std::vector<bool> dropped;  // the renderable's drop flag when it was shown

protected:
    void Sized(uint32_t width, uint32_t height) override { sizes.push_back({width, height}); }
    void Shown(VideoRenderable* r) override {
        frames.push_back(r->mFrameNumber);
        renderables.push_back(r);
        lumaAtOrigin.push_back(r->mData[0][0]);
        widths.push_back(r->mWidth);
        dropped.push_back(r->mDropFrameFlag);
    }
};

using HostOperations = tm::HostRenderableOperations;

// Records what the player hands the subtitle renderer, with the frame on screen at the time.
class RecordingSubtitles : public ISubtitleRenderer {
public:
    explicit RecordingSubtitles(const RecordingRenderer* video) : video(video) {}
    bool Init(Qe::Allocator::ICoreAllocator*, uint32_t, uint32_t) override { return true; }
    void Shutdown() override {}
    void SetSubtitlePositionX(float) override {}
    void SetSubtitlePositionY(float) override {}
    void SetSubtitlePositionZ(float) override {}
    float GetSubtitlePositionX() override { return 0; }
    float GetSubtitlePositionY() override { return 0; }
    float GetSubtitlePositionZ() override { return 0; }
    void SetSubtitleBoundingBoxWidth(float) override {}
    void SetSubtitleBoundingBoxHeight(float) override {}
    float GetSubtitleBoundingBoxWidth() override { return 0; }
    float GetSubtitleBoundingBoxHeight() override { return 0; }
    void SetVideoPositionX(float) override {}
    void SetVideoPositionY(float) override {}
    void SetVideoPositionZ(float) override {}
    float GetVideoPositionX() override { return 0; }
    float GetVideoPositionY() override { return 0; }
    float GetVideoPositionZ() override { return 0; }
    void SetScaleX(float) override {}
    void SetScaleY(float) override {}
    float GetScaleX() override { return 1; }
    float GetScaleY() override { return 1; }
    void SetXJustification(SUBTITLE_JUSTIFICATION) override {}
    void SetYJustification(SUBTITLE_JUSTIFICATION) override {}
    SUBTITLE_JUSTIFICATION GetXJustification() override { return LEFT; }
    SUBTITLE_JUSTIFICATION GetYJustification() override { return LEFT; }
    void Render(SubtitleRenderable* r) override {
        shown.push_back({video->frames.back(), r->mIsReadyToRender && r->mData ? r->mData : ""});
    }
    const RecordingRenderer* video;
    std::vector<std::pair<int32_t, std::string>> shown;  // (frame on screen, text due)
};

// A movie whose frame n is a flat grey of base + step × n (so the shown picture tells its frame).
std::vector<uint8_t> ShadedMovie(uint32_t width, uint32_t height, uint32_t frames, int base, int step) {
    tm::MovieLayout l;
    l.header.width = uint16_t(width);
    l.header.height = uint16_t(height);
    l.header.frames = frames;
    for (uint32_t n = 0; n < frames; ++n) {
        tm::YuvPicture p;
        p.width = width;
        p.height = height;
        p.y.assign(size_t(width) * height, uint8_t(base + step * int(n)));
        p.u.assign(size_t(p.ChromaWidth()) * p.ChromaHeight(), 128);
        p.v = p.u;
        l.frames.push_back(tm::EncodeVp6KeyFrame(p));
    }
    return tm::WriteMovie(l);
}

// The layout of a movie whose frame n is a flat grey of base + step × n.
tm::MovieLayout ShadedLayout(uint32_t width, uint32_t height, uint32_t frames, int base, int step) {
    tm::MovieLayout l;
    l.header.width = uint16_t(width);
    l.header.height = uint16_t(height);
    l.header.frames = frames;
    for (uint32_t n = 0; n < frames; ++n) {
        tm::YuvPicture p;
        p.width = width;
        p.height = height;
        p.y.assign(size_t(width) * height, uint8_t(base + step * int(n)));
        p.u.assign(size_t(p.ChromaWidth()) * p.ChromaHeight(), 128);
        p.v = p.u;
        l.frames.push_back(tm::EncodeVp6KeyFrame(p));
    }
    return l;
}

tm::ExtraChunk Data(const char tag[4], const std::string& text, uint32_t beforeFrame) {
    tm::ExtraChunk c{};
    std::memcpy(c.tag, tag, 4);
    c.payload.assign(text.begin(), text.end());
    c.beforeFrame = beforeFrame;
    return c;
}

// A movie whose frame n is a flat grey of 40 + 4n (so the shown picture tells its frame).
std::vector<uint8_t> FlatMovie(uint32_t width, uint32_t height, uint32_t frames) {
    return ShadedMovie(width, height, frames, 40, 4);
}

// The pictures of a movie of the test format below: a flat luma a frame, -1 for a dropped frame
// (3, 4, 8 and 9; 9 is the last).
const std::vector<int> kMarkedLuma = {40, 50, 60, -1, -1, 90, 100, 110, -1, -1};

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path root = corvalo::test::DiscPath() / "movieplayer";
    std::filesystem::create_directories(root);
    std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class MoviePlayerTest : public ::testing::Test {
protected:
    // The disc's files are listed when it is mounted, so every fixture is written first.
    static void SetUpTestSuite() {
        Write("flat.vp6", FlatMovie(64, 48, 30));
        Write("a.vp6", FlatMovie(64, 48, 10));
        Write("b.vp6", FlatMovie(96, 64, 10));
        tm::MovieLayout noFps;
        noFps.header = {{'V', 'P', '6', '0'}, 64, 48, 1, 0, 1};
        noFps.frames.push_back(FlatMovie(64, 48, 1));  // any payload: the header is refused first
        tm::MovieLayout noFrames;
        noFrames.header = {{'V', 'P', '6', '0'}, 64, 48, 0, 30, 1};
        tm::MovieLayout huge;
        huge.header = {{'V', 'P', '6', '0'}, 4000, 4000, 1, 30, 1};
        huge.frames.push_back({0});
        Write("nofps.vp6", tm::WriteMovie(noFps));
        Write("noframes.vp6", tm::WriteMovie(noFrames));
        Write("huge.vp6", tm::WriteMovie(huge));
        Write("junk.bin", std::vector<uint8_t>(64, 0x5A));
        // Two movies of one format to stitch, told apart by their shades.
        Write("first.vp6", ShadedMovie(64, 48, 60, 20, 2));
        Write("second.vp6", ShadedMovie(64, 48, 60, 240, -2));
        Write("loop.vp6", ShadedMovie(64, 48, 20, 40, 4));
        tm::SubtitleEntry a, b;
        a.first = 0, a.end = 10, a.text = u"early";
        b.first = 10, b.end = 20, b.text = u"late";
        Write("loop.sub", tm::WriteSubtitleFile({a, b}));
        Write("empty.vp6", {});
        // Separate audio files: a tone of 0.5 s and one of 0.25 s; a movie with its own 1 s of
        // audio.
        Write("half.snd", ToneFile(16000));
        Write("quarter.snd", ToneFile(8000));
        tm::MovieLayout voiced;
        voiced.header = {{'V', 'P', '6', '0'}, 64, 48, 30, 30, 1};
        for (uint32_t n = 0; n < 30; ++n) {
            tm::YuvPicture p;
            p.width = 64, p.height = 48;
            p.y.assign(size_t(64) * 48, 90);
            p.u.assign(size_t(p.ChromaWidth()) * p.ChromaHeight(), 128);
            p.v = p.u;
            voiced.frames.push_back(tm::EncodeVp6KeyFrame(p));
        }
        voiced.audioTrack = ToneFile(32000);
        voiced.audioSampleRate = 32000;
        Write("voiced.vp6", tm::WriteMovie(voiced));
        // Two audio tracks: the uncoded one of 0.5 s and one of 0.25 s under the code "01".
        tm::MovieLayout tracks = voiced;
        tracks.audioTrack = ToneFile(16000);
        tracks.secondAudioTrack = ToneFile(8000);
        tracks.secondAudioSampleRate = 32000;
        Write("tracks.vp6", tm::WriteMovie(tracks));
        // Data chunks of two tags between the frames and after the last one.
        tm::MovieLayout data = ShadedLayout(64, 48, 20, 40, 4);
        data.extra = {Data("DATA", "first", 0), Data("OTHR", "other", 3), Data("DATA", "second", 5),
                      Data("DATA", "third", 12), Data("DATA", "after", 99)};
        Write("data.vp6", tm::WriteMovie(data));
        // An AVI under a chunked movie's name.
        tm::AviLayout avi;
        avi.width = 64, avi.height = 48;
        avi.frames = ShadedLayout(64, 48, 15, 40, 4).frames;
        Write("riff.vp6", tm::WriteAvi(avi));
        Write("riff.mpv", tm::WriteAvi(avi));
        // With half a second of wave audio.
        avi.audioChannels = 1;
        avi.audioRate = 32000;
        for (uint32_t i = 0; i < 16000; ++i) avi.pcm.push_back(int16_t(8000 * std::sin(i * 0.0864)));
        Write("riffpcm.vp6", tm::WriteAvi(avi));
        tm::MovieLayout marked;
        marked.header = {{'T', 'E', 'S', 'T'}, 64, 48, uint32_t(kMarkedLuma.size()), 10, 1};
        for (int y : kMarkedLuma) marked.frames.push_back({y < 0 ? uint8_t('D') : uint8_t(y), 0});
        Write("marked.tst", tm::WriteMovie(marked));
    }
    // An audio-only chunked file of a 32 kHz tone: its header chunk, then its audio chunks.
    static std::vector<uint8_t> ToneFile(uint32_t frames) {
        corvalo::tools::audio::SampleSource source;
        source.channels = 1;
        source.sampleRate = 32000;
        for (uint32_t i = 0; i < frames; ++i) source.interleaved.push_back(float(0.3 * std::sin(i * 0.0864)));
        return corvalo::tools::movieaudio::WriteMovieAudio(source, {});
    }
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountTestDisc("movieplayer", false));
        player = new MoviePlayer2(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), nullptr, nullptr, nullptr);
        player->SetNumVideoRenderables(3);
        player->SetVideoRenderer(&renderer);
        player->SetVideoRenderableOperations(&operations);
        player->RegisterVideoDecoder(&VideoDecoder_Vp6::GetDecoderDesc());
    }
    void TearDown() override {
        player->Shutdown();
        delete player;
        EXPECT_EQ(operations.live, 0) << "every renderable is released";
    }
    int32_t Queue(const std::string& name) {
        PlaybackRequest r;
        std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "%s", name.c_str());
        return player->QueuePlaybackRequest(r);
    }
    // Renders a frame per `stepMs` of console time until the player reports the end.
    bool PlayOut(uint32_t stepMs = 33, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            player->RenderNextFrame();
            if (player->IsFinished()) return true;
            Qe::Thread::ThreadSleep(stepMs);
        }
        return false;
    }

    RecordingRenderer renderer;
    HostOperations operations;
    MoviePlayer2* player = nullptr;
};

TEST_F(MoviePlayerTest, AWrittenMovieShowsItsFramesInOrderToTheLastThenFinishes) {
    const int32_t id = Queue("flat.vp6");
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(player->IsFinished()) << "not finished while the request is being set up";
    ASSERT_TRUE(PlayOut());
    ASSERT_FALSE(renderer.frames.empty());
    EXPECT_EQ(renderer.frames.front(), 0);
    EXPECT_EQ(renderer.frames.back(), 29);
    for (size_t i = 1; i < renderer.frames.size(); ++i) EXPECT_GE(renderer.frames[i], renderer.frames[i - 1]);
    // The picture is the frame's own: the flat grey of its number (the codec's rounding aside).
    for (size_t i = 0; i < renderer.frames.size(); ++i)
        EXPECT_NEAR(renderer.lumaAtOrigin[i], 40 + 4 * renderer.frames[i], 2) << "frame " << renderer.frames[i];
    ASSERT_EQ(renderer.sizes.size(), 1u);
    EXPECT_EQ(renderer.sizes[0], std::make_pair(64u, 48u));
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

TEST_F(MoviePlayerTest, RequestsThatCannotPlayFailAndTheMovieEndsAtTheNextRender) {
    const char* names[] = {"missing.vp6", "nofps.vp6", "noframes.vp6", "huge.vp6", "junk.bin", "empty.vp6", "x.flv"};
    for (const char* n : names) EXPECT_GT(Queue(n), 0) << n;
    ASSERT_TRUE(PlayOut(1));
    EXPECT_TRUE(renderer.frames.empty());
    EXPECT_EQ(player->GetFailedRequestsListSize(), 7u);
    EXPECT_EQ(player->GetPlayListSize(), 0u);
}

TEST_F(MoviePlayerTest, TheFailedListKeepsTenDroppingTheNewest) {
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Queue("missing" + std::to_string(i) + ".vp6"), i + 1);
        ASSERT_TRUE(PlayOut(1));
    }
    EXPECT_EQ(player->GetFailedRequestsListSize(), MoviePlayer2::kMaxFailedRequests);
    EXPECT_EQ(player->GetFailedRequestId(0), 1);
    EXPECT_EQ(player->GetFailedRequestId(8), 9);
    EXPECT_EQ(player->GetFailedRequestId(9), 12) << "the 11th and 12th failures each replaced the newest";
}

TEST_F(MoviePlayerTest, AnotherFrameSizeRebuildsTheRenderablesAndPlaysOn) {
    Queue("a.vp6");
    Queue("b.vp6");
    ASSERT_TRUE(PlayOut());
    ASSERT_EQ(renderer.sizes.size(), 2u);
    EXPECT_EQ(renderer.sizes[1], std::make_pair(96u, 64u));
    // The second movie starts at its frame 0 once the first one's last frame was shown.
    const size_t second = size_t(std::find(renderer.widths.begin(), renderer.widths.end(), 96u) - renderer.widths.begin());
    ASSERT_GT(second, 0u);
    ASSERT_LT(second, renderer.widths.size());
    EXPECT_EQ(renderer.frames[second], 0);
    EXPECT_EQ(renderer.frames[second - 1], 9);
    EXPECT_EQ(renderer.widths[second - 1], 64u);
    EXPECT_EQ(renderer.frames.back(), 9);
}

TEST_F(MoviePlayerTest, APausedClockKeepsTheSameRenderable) {
    Queue("flat.vp6");
    for (int i = 0; i < 200 && renderer.frames.size() < 5; ++i) {
        player->RenderNextFrame();
        Qe::Thread::ThreadSleep(33);
    }
    ASSERT_GE(renderer.frames.size(), 5u);
    player->Pause();
    EXPECT_EQ(player->GetState(), STATE_PAUSED);
    // The frame that was due when the clock stopped may still arrive; from then on it stays.
    for (int i = 0; i < 5; ++i) {
        player->RenderNextFrame();
        Qe::Thread::ThreadSleep(100);
    }
    const size_t before = renderer.frames.size();
    for (int i = 0; i < 10; ++i) {
        player->RenderNextFrame();
        Qe::Thread::ThreadSleep(100);
    }
    ASSERT_EQ(renderer.frames.size(), before + 10);
    for (size_t i = before; i < renderer.frames.size(); ++i) {
        EXPECT_EQ(renderer.frames[i], renderer.frames[before - 1]);
        EXPECT_EQ(renderer.renderables[i], renderer.renderables[before - 1]);
    }
    EXPECT_LE(renderer.renderables.back()->mUseCount, 1) << "the renderer's release lowers the count again";
    player->Resume();
    EXPECT_EQ(player->GetState(), STATE_PLAYING);
    player->Resume();  // not paused: nothing changes
    EXPECT_EQ(player->GetState(), STATE_PLAYING);
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(renderer.frames.back(), 29);
}

TEST_F(MoviePlayerTest, LateFramesAreDroppedButTheNewestIsAlwaysShown) {
    Queue("flat.vp6");
    // A quarter second per displayed frame: most pictures are late by the time they could show.
    ASSERT_TRUE(PlayOut(250));
    ASSERT_FALSE(renderer.frames.empty());
    EXPECT_LT(renderer.frames.size(), 20u) << "late frames were dropped";
    EXPECT_EQ(renderer.frames.back(), 29) << "the last frame is shown, late as it is";
    for (size_t i = 1; i < renderer.frames.size(); ++i) EXPECT_GE(renderer.frames[i], renderer.frames[i - 1]);
}

TEST_F(MoviePlayerTest, TwoMoviesOfOneFormatAreStitchedAsFramesZeroTo119) {
    Queue("first.vp6");
    Queue("second.vp6");
    ASSERT_TRUE(PlayOut());
    ASSERT_FALSE(renderer.frames.empty());
    EXPECT_EQ(renderer.frames.front(), 0);
    EXPECT_EQ(renderer.frames.back(), 119) << "frame numbers run on into the second movie";
    for (size_t i = 1; i < renderer.frames.size(); ++i) EXPECT_GE(renderer.frames[i], renderer.frames[i - 1]);
    ASSERT_EQ(renderer.sizes.size(), 1u) << "stitched: the renderables are not rebuilt";
    // Each frame shows its own movie's picture.
    for (size_t i = 0; i < renderer.frames.size(); ++i) {
        const int32_t f = renderer.frames[i];
        const int want = f < 60 ? 20 + 2 * f : 240 - 2 * (f - 60);
        EXPECT_NEAR(renderer.lumaAtOrigin[i], want, 2) << "frame " << f;
    }
    EXPECT_GE(renderer.frames.size(), 100u) << "no gap between the movies";
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

TEST_F(MoviePlayerTest, ALoopPlaysOnAndShowsItsSubtitlesAgainOnEachPass) {
    RecordingSubtitles subtitles(&renderer);
    player->SetSubtitleRenderer(&subtitles);
    PlaybackRequest r;
    std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "loop.vp6");
    std::snprintf(r.subtitleFilePath, sizeof(r.subtitleFilePath), "loop.sub");
    std::memcpy(r.subtitleContext, "ST00", 4);
    r.loop = true;
    ASSERT_GT(player->QueuePlaybackRequest(r), 0);
    for (int i = 0; i < 600 && (renderer.frames.empty() || renderer.frames.back() < 55); ++i) {
        player->RenderNextFrame();
        EXPECT_FALSE(player->IsFinished()) << "a loop does not finish";
        Qe::Thread::ThreadSleep(33);
    }
    ASSERT_GE(renderer.frames.back(), 55) << "past two passes of 20 frames";
    ASSERT_EQ(renderer.sizes.size(), 1u);
    for (size_t i = 0; i < renderer.frames.size(); ++i)
        EXPECT_NEAR(renderer.lumaAtOrigin[i], 40 + 4 * (renderer.frames[i] % 20), 2) << "frame " << renderer.frames[i];
    // Every pass shows "early" on its first ten frames and "late" on the rest.
    int passesWithBoth[3] = {};
    for (const auto& [frame, text] : subtitles.shown) {
        const int32_t inPass = frame % 20, pass = frame / 20;
        if (text.empty() || pass > 2) continue;
        EXPECT_EQ(text, inPass < 10 ? "early" : "late") << "frame " << frame;
        passesWithBoth[pass] |= text == "early" ? 1 : 2;
    }
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(passesWithBoth[pass], 3) << "pass " << pass;
    player->Shutdown();  // while the subtitle renderer is still there
}

TEST_F(MoviePlayerTest, AnAviUnderAChunkedMoviesNameIsAskedOfTheAviParserAndPlays) {
    for (const char* name : {"riff.vp6", "riff.mpv"}) {
        SCOPED_TRACE(name);
        const size_t before = renderer.frames.size();
        ASSERT_GT(Queue(name), 0);
        ASSERT_TRUE(PlayOut());
        ASSERT_GT(renderer.frames.size(), before);
        // Each case's 15 frames; the second plays on from the first (the same container).
        EXPECT_EQ(renderer.frames.back() % 15, 14);
        EXPECT_EQ(renderer.frames.back() - renderer.frames[before], 14) << "from its first frame to its last";
        for (size_t i = before; i < renderer.frames.size(); ++i)
            EXPECT_NEAR(renderer.lumaAtOrigin[i], 40 + 4 * (renderer.frames[i] % 15), 2) << "frame " << renderer.frames[i];
    }
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

struct DataSeen {
    std::vector<std::string> chunks;
    static void Take(const void* data, uint32_t size, void* context) {
        static_cast<DataSeen*>(context)->chunks.emplace_back(static_cast<const char*>(data), size);
    }
};

TEST_F(MoviePlayerTest, TheDataTapHandsTheChunksOfItsTagToTheCallbackInFileOrder) {
    const std::vector<std::string> all = {"first", "second", "third", "after"};
    struct Case {
        const char* tag;
        bool callback;
        bool preload;
        std::vector<std::string> want;
    } cases[] = {
        {"DATA", true, false, all},
        {"DATA", true, true, all},  // the movie read into memory first
        {"OTHR", true, false, {"other"}},
        {"NONE", true, false, {}},
        {"DATA", false, false, {}},  // no callback: the chunks are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.callback ? "" : " without a callback") + (c.preload ? " preloaded" : ""));
        DataSeen seen;
        PlaybackRequest r;
        std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "data.vp6");
        std::memcpy(r.dataContext, c.tag, 4);
        r.preloadMovie = c.preload;
        if (c.callback) {
            r.dataCallbackFunc = &DataSeen::Take;
            r.dataCallbackContext = &seen;
        }
        const size_t before = renderer.frames.size();
        ASSERT_GT(player->QueuePlaybackRequest(r), 0);
        ASSERT_TRUE(PlayOut());
        EXPECT_EQ(seen.chunks, c.want);
        ASSERT_GT(renderer.frames.size(), before);
        EXPECT_EQ(renderer.frames.back() % 20, 19) << "the movie plays to its end";
        for (size_t i = before; i < renderer.frames.size(); ++i)
            EXPECT_NEAR(renderer.lumaAtOrigin[i], 40 + 4 * (renderer.frames[i] % 20), 2) << "frame " << renderer.frames[i];
    }
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

// A decoder of a test format for the player's handling of dropped frames: a chunk "D" is a
// dropped frame, any other sets the whole luma plane to its first byte.
class MarkDecoder : public IVideoDecoder {
public:
    static constexpr uint32_t kFormat = 0x563F3F3F;  // the id of a codec the container does not know
    static const VideoDecoderDesc& Desc() {
        static const VideoDecoderDesc d{
            [] { return uint32_t(sizeof(MarkDecoder)); }, [](uint32_t id) { return id == kFormat; },
            [](void* m, const VideoDecoderInitParams*) {
                new (m) MarkDecoder;
                return true;
            }};
        return d;
    }
    bool Init(Qe::Allocator::ICoreAllocator*, uint32_t, uint32_t) override { return true; }
    void Shutdown() override {}
    ColorSpaceFormat GetDecodedFormat() override { return COLORSPACEFORMAT_YV12; }
    bool Decode(const uint8_t* chunk, uint32_t size, int32_t frame, VideoRenderable* r,
                VideoRenderableCallback consumed) override {
        const bool dropped = size >= 1 && chunk[0] == 'D';
        if (!dropped && size >= 1 && r->mData[0]) std::memset(r->mData[0], chunk[0], size_t(r->mStride[0]) * r->mHeight);
        if (consumed) consumed(r);
        r->mFrameNumber = frame;
        r->mDropFrameFlag = dropped;
        r->mIsReadyToRender = true;
        return size >= 1;
    }
    int32_t GetCurrentFrameNumber() override { return 0; }
    bool IsVideoContentFlipped() override { return false; }
};

TEST_F(MoviePlayerTest, DroppedFramesShowThePictureBeforeThemAndTheMovieEndsOnItsLastNumber) {
    const std::vector<int>& luma = kMarkedLuma;
    ASSERT_TRUE(player->RegisterVideoDecoder(&MarkDecoder::Desc()));
    ASSERT_GT(Queue("marked.tst"), 0);
    ASSERT_TRUE(PlayOut(20)) << "the last frame is dropped, yet the movie ends";
    ASSERT_FALSE(renderer.frames.empty());
    EXPECT_EQ(renderer.frames.back(), 9);
    for (size_t i = 0; i < renderer.frames.size(); ++i) {
        // A dropped frame whose picture before it had already left the filled list shows that
        // renderable's old buffers: only the pictures are checked.
        if (renderer.dropped[i]) continue;
        // A picture stands for its own frame and the dropped ones after it.
        int want = -1;
        for (int f = renderer.frames[i]; f >= 0 && want < 0; --f) want = luma[size_t(f)];
        EXPECT_EQ(renderer.lumaAtOrigin[i], want) << "frame " << renderer.frames[i];
    }
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

// A player with an audio engine whose passes the test runs: the audio a movie plays comes from a
// separate audio file when the request names one (its own header's length, its chunks decoded
// into the renderer's packets, the movie's own audio left unread), read from memory or from the
// file; a request whose audio file is missing or holds no audio fails.
class SeparateAudioTest : public MoviePlayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountTestDisc("movieplayer", false));
        system = zt::audio::core::System::CreateInstance(&engineMemory, 16384);
        ASSERT_NE(system, nullptr);
        zt::audio::core::test::UseStandardPlugIns(system);
        mixer = new zt::audio::core::Mixer();
        player = new MoviePlayer2(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), system, nullptr, nullptr);
        player->SetNumVideoRenderables(3);
        player->SetVideoRenderer(&renderer);
        player->SetVideoRenderableOperations(&operations);
        player->RegisterVideoDecoder(&VideoDecoder_Vp6::GetDecoderDesc());
        player->RegisterAudioDecoder(&AudioDecoder_QEXA::GetDecoderDesc());
        player->RegisterAudioDecoder(&AudioDecoder_PCM16::GetDecoderDesc());
        player->RegisterAudioRenderer(&AudioRenderer_Ztac::GetRendererDesc());
    }
    void TearDown() override {
        player->Shutdown();
        delete player;
        player = nullptr;
        zt::audio::core::test::RunPass(system, mixer);  // the renderer's queued teardown
        delete mixer;
        system->Release();
        EXPECT_EQ(operations.live, 0);
    }
    zt::audio::core::test::CountingAllocator engineMemory;
    zt::audio::core::System* system = nullptr;
    zt::audio::core::Mixer* mixer = nullptr;
};

TEST_F(SeparateAudioTest, TheAudioComesFromTheSeparateFile) {
    struct Case {
        const char* movie;
        const char* audio;
        bool preload;
        float length;  // of the audio played, in seconds; 0: the request fails
    } cases[] = {
        {"flat.vp6", "half.snd", true, 0.5f},      // a movie without audio
        {"voiced.vp6", "quarter.snd", true, 0.25f},  // its own 1 s is not played
        {"flat.vp6", "half.snd", false, 0.5f},     // read from the file as it plays
        {"voiced.vp6", "", true, 1.0f},            // no separate file: the movie's own
        {"flat.vp6", "missing.snd", true, 0.0f},
        {"flat.vp6", "loop.sub", true, 0.0f},      // a file without audio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " + " + c.audio + (c.preload ? "" : " from the file"));
        const uint32_t failed = player->GetFailedRequestsListSize();
        const size_t shown = renderer.frames.size();
        PlaybackRequest r;
        std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "%s", c.movie);
        std::snprintf(r.audioFilePath, sizeof(r.audioFilePath), "%s", c.audio);
        r.preloadAudio = c.preload;
        ASSERT_GT(player->QueuePlaybackRequest(r), 0);
        // Until the first frame is on screen and the audio renderer has started.
        IAudioRenderer* audio = nullptr;
        for (int i = 0; i < 300 && !audio && player->GetFailedRequestsListSize() == failed; ++i) {
            player->RenderNextFrame();
            if (renderer.frames.size() > shown) audio = player->GetAudioRenderer();
            Qe::Thread::ThreadSleep(10);
        }
        if (c.length == 0.0f) {
            EXPECT_EQ(player->GetFailedRequestsListSize(), failed + 1);
            EXPECT_TRUE(PlayOut()) << "the movie ends with the failed request";
            continue;
        }
        ASSERT_NE(audio, nullptr);
        auto* ztac = static_cast<AudioRenderer_Ztac*>(audio);
        EXPECT_FLOAT_EQ(ztac->GetAudioLength(), c.length);
        zt::audio::core::test::RunPass(system, mixer);
        EXPECT_GT(ztac->GetPacketsInUse(), 0u) << "the file's chunks decode into the renderer's packets";
        for (int i = 0; i < 2000 && !player->IsFinished(); ++i) {
            zt::audio::core::test::RunPass(system, mixer);
            player->RenderNextFrame();
            Qe::Thread::ThreadSleep(5);
        }
        EXPECT_TRUE(player->IsFinished());
        EXPECT_EQ(player->GetFailedRequestsListSize(), failed);
    }
}

TEST_F(SeparateAudioTest, TheAudioContextChoosesTheMoviesTrack) {
    struct Case {
        const char* movie;
        char code[3];
        float length;  // of the track played, in seconds; 0: the movie plays without audio
    } cases[] = {
        {"tracks.vp6", "", 0.5f},     // the uncoded track
        {"tracks.vp6", "01", 0.25f},  // the coded one
        {"tracks.vp6", "02", 0.0f},   // a code the movie does not have
        {"voiced.vp6", "01", 0.0f},   // an uncoded track only
        {"riffpcm.vp6", "", 0.5f},    // an AVI's wave audio, through the PCM decoder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " track \"" + c.code + "\"");
        const size_t shown = renderer.frames.size();
        PlaybackRequest r;
        std::snprintf(r.movieFilePath, sizeof(r.movieFilePath), "%s", c.movie);
        std::memcpy(r.audioContext, c.code, 2);
        ASSERT_GT(player->QueuePlaybackRequest(r), 0);
        for (int i = 0; i < 300 && renderer.frames.size() == shown; ++i) {
            player->RenderNextFrame();
            Qe::Thread::ThreadSleep(10);
        }
        ASSERT_GT(renderer.frames.size(), shown);
        auto* ztac = static_cast<AudioRenderer_Ztac*>(player->GetAudioRenderer());
        if (c.length == 0.0f) {
            EXPECT_EQ(ztac, nullptr);
        } else {
            ASSERT_NE(ztac, nullptr);
            EXPECT_FLOAT_EQ(ztac->GetAudioLength(), c.length);
            zt::audio::core::test::RunPass(system, mixer);
            EXPECT_GT(ztac->GetPacketsInUse(), 0u) << "the track's chunks decode";
        }
        for (int i = 0; i < 2000 && !player->IsFinished(); ++i) {
            zt::audio::core::test::RunPass(system, mixer);
            player->RenderNextFrame();
            Qe::Thread::ThreadSleep(5);
        }
        EXPECT_TRUE(player->IsFinished());
        EXPECT_EQ(renderer.frames.back(), std::string(c.movie) == "riffpcm.vp6" ? 14 : 29);
    }
    EXPECT_EQ(player->GetFailedRequestsListSize(), 0u);
}

TEST(MoviePlayerStateTest, WithoutAnAllocatorThePlayerErrsAndRefusesRequests) {
    MoviePlayer2 player(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(player.GetState(), STATE_ERROR);
    PlaybackRequest r;
    EXPECT_EQ(player.QueuePlaybackRequest(r), 0);
    EXPECT_FALSE(player.IsFinished());
    EXPECT_EQ(player.RenderNextFrame(), 0);
}

}  // namespace
