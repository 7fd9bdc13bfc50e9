// The game movie player's file names by region, aspect and language, the names it refuses, the
// protected movies, its state without a movie, and the native renderer's placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code/movieplayer/GameMoviePlayer.h"
#include "code/movieplayer/SubtitleRenderer_Native.h"
#include "code/movieplayer/VideoRenderer_Native.h"

namespace {

using namespace Vyk::GameMoviePlayer;

TEST(GameMoviePaths, RegionAspectAndLanguagePickTheFiles) {
    struct Case {
        const char* name;
        MovieVariant variant;
        const char* movie;
        const char* subtitle;
    } cases[] = {
        {"Vyk_Intro", {true, true, 1}, "data\\movieplayer\\data\\Vyk_Intro_FR_PAL_16x9.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_Intro_PAL_16x9fr.sub"},
        {"Vyk_Intro", {true, false, 2}, "data\\movieplayer\\data\\Vyk_Intro_GER_PAL_4x3.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_Intro_PAL_4x3ge.sub"},
        // Only the protected movies have French and German versions.
        {"Vyk_GameIntro", {false, false, 1}, "data\\movieplayer\\data\\Vyk_GameIntro_NTSC_4x3.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_GameIntro_NTSC_4x3fr.sub"},
        {"Vyk_GameIntro", {false, true, 6}, "data\\movieplayer\\data\\Vyk_GameIntro_NTSC_16x9.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_GameIntro_NTSC_16x9ja.sub"},
        {"Vyk_GameIntro", {true, true, 8}, "data\\movieplayer\\data\\Vyk_GameIntro_PAL_16x9.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_GameIntro_PAL_16x9en.sub"},
        // Language 9 and above: the aspect suffix alone.
        {"Vyk_GameIntro", {true, false, 9}, "data\\movieplayer\\data\\Vyk_GameIntro_PAL_4x3.vp6",
         "data\\movieplayer\\data\\Subtitle\\Vyk_GameIntro_PAL_4x3"},
    };
    for (const Case& c : cases) {
        char movie[kMoviePathBytes], subtitle[kMoviePathBytes];
        ASSERT_TRUE(BuildMoviePaths(c.name, c.variant, movie, subtitle)) << c.movie;
        EXPECT_STREQ(movie, c.movie);
        EXPECT_STREQ(subtitle, c.subtitle);
    }
}

TEST(GameMoviePaths, NamesThatWouldLeaveTheFolderOrOverflowThePathsAreRefused) {
    // The longest name the movie path takes with its suffixes: 100 bytes less the folder, the
    // suffix and the terminator; the subtitle path is longer still, so it bounds the name.
    const size_t room = kMoviePathBytes - 1 - std::strlen("data\\movieplayer\\data\\Subtitle\\") -
                        std::strlen("_NTSC_16x9") - std::strlen("en.sub");
    const std::string longest(room, 'a');
    const std::string tooLong(room + 1, 'a');
    const char* refused[] = {"", "../Vyk_Intro", "a/b", "a\\b", "c:x", "..", tooLong.c_str()};
    char movie[kMoviePathBytes], subtitle[kMoviePathBytes];
    for (const char* name : refused) {
        EXPECT_FALSE(BuildMoviePaths(name, {false, true, 0}, movie, subtitle)) << name;
        EXPECT_STREQ(movie, "");
        EXPECT_STREQ(subtitle, "");
    }
    EXPECT_FALSE(BuildMoviePaths(nullptr, {}, movie, subtitle));
    EXPECT_TRUE(BuildMoviePaths(longest.c_str(), {false, true, 0}, movie, subtitle));
    EXPECT_EQ(std::strlen(subtitle), kMoviePathBytes - 1);
}

TEST(GameMoviePlayerState, ProtectedMoviesAndTheStateBetweenMovies) {
    EXPECT_TRUE(IsProtectedMovie("Vyk_Intro"));
    EXPECT_FALSE(IsProtectedMovie("Vyk_GameIntro"));
    EXPECT_FALSE(IsProtectedMovie("vyk_intro"));
    GameMoviePlayer player;
    EXPECT_EQ(player.GetState(), 3) << "no player between movies";
    EXPECT_FALSE(player.IsPlaying());
    player.Pause();
    player.Resume();
    EXPECT_EQ(player.GetState(), 3);
    player.Render();  // nothing plays: nothing happens
    EXPECT_FALSE(player.IsPlaying());
    player.PlayMovie("../escape");
    EXPECT_FALSE(player.IsPlaying()) << "a refused name plays nothing";
}

TEST(NativeVideoRenderer, PicturesAreCentredAndLargeOnesScaledToFit) {
    struct Case {
        uint32_t w, h;
        float scale, x, y;
    } cases[] = {
        {320, 240, 1.0f, 160.0f, 120.0f},
        {640, 480, 1.0f, 0.0f, 0.0f},
        {800, 600, 0.8f, 0.0f, 0.0f},
        {1280, 480, 0.5f, 0.0f, 120.0f},
        {328, 244, 1.0f, 156.0f, 118.0f},
    };
    for (const Case& c : cases) {
        VideoRenderer_Native r;
        ASSERT_TRUE(r.Init(nullptr, c.w, c.h));
        EXPECT_FLOAT_EQ(r.GetScaleX(), c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.GetScaleY(), c.scale);
        EXPECT_FLOAT_EQ(r.GetPositionX(), c.x);
        EXPECT_FLOAT_EQ(r.GetPositionY(), c.y);
        EXPECT_EQ(r.GetNumberOfVideoBuffers(zt::movie::COLORSPACEFORMAT_YV12_TILED), 3u);
    }
}

TEST(NativeVideoRenderer, ShutdownReleasesTheLastRenderableOnlyWhenOneWasDrawn) {
    VideoRenderer_Native r;
    int released = 0;
    r.SetReleaseRenderableCallback([](zt::movie::VideoRenderable*, void* n) { ++*static_cast<int*>(n); }, &released);
    ASSERT_TRUE(r.Init(nullptr, 320, 240));
    r.Shutdown();
    EXPECT_EQ(released, 0) << "nothing drawn, nothing to give back";
}

}  // namespace

namespace {

std::u16string Wide(const uint16_t* text) {
    std::u16string s;
    for (; text && *text; ++text) s.push_back(char16_t(*text));
    return s;
}

zt::movie::SubtitleRenderable Entry(const char* text, int32_t posY = 2) {
    zt::movie::SubtitleRenderable r;
    r.mData = text;
    r.mPosY = posY;
    return r;
}

TEST(NativeSubtitleRenderer, TheBaselineFollowsThePositionRegionAndAspect) {
    struct Case {
        int32_t posY;
        bool europe, wide;
        float factor;
    } cases[] = {{1, true, true, 0.84f},  {1, true, false, 0.74f},  {1, false, true, 0.815f}, {1, false, false, 0.74f},
                 {2, true, true, 0.89f},  {2, true, false, 0.86f},  {0, false, true, 0.87f},  {400, false, false, 0.86f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SubtitleRenderer_Native::BaselineFactor(c.posY, c.europe, c.wide), c.factor)
            << c.posY << " " << c.europe << " " << c.wide;
}

TEST(NativeSubtitleRenderer, EscapedTextsDecodeAndStopAtAnEscapeThatIsNotOne) {
    struct Case {
        const char* in;
        std::u16string out;
    } cases[] = {
        {"\\x00dcber", u"\u00dcber"},
        {"\\x00e9A\nB", u"\u00e9A\r\nB"},   // a line feed gives a carriage return and a line feed
        {"\\x004199", u"A99%"},             // the "99" and the character after it
        {"\\x00d", u""},                    // cut short: nothing read past the text's end
        {"\\x0041\\x00G1ab", u"A"},         // not hex: decoding ends there
        {"\\x0041\\x00DCab", u"A"},         // upper-case digits are not the escape's
        {"\\x0041 b", u"A"},                // a character that is no letter starts an escape
    };
    for (const Case& c : cases) {
        uint16_t out[SubtitleRenderer_Native::kTextChars];
        SubtitleRenderer_Native::DecodeEscaped(c.in, out, SubtitleRenderer_Native::kTextChars);
        EXPECT_EQ(Wide(out), c.out) << c.in;
    }
    uint16_t small[4];
    SubtitleRenderer_Native::DecodeEscaped("\\x0041bcdef", small, 4);
    EXPECT_EQ(Wide(small), u"Abc") << "bounded by the buffer";
}

TEST(NativeSubtitleRenderer, LinesAreSplitAtMostSevenTheLastHoldingTheRest) {
    SubtitleRenderer_Native r;
    ASSERT_TRUE(r.Init(nullptr, 320, 240));
    EXPECT_FLOAT_EQ(r.GetScreenWidth(), 640.0f) << "laid out on the screen, whatever the movie's size";
    EXPECT_FLOAT_EQ(r.GetScreenHeight(), 480.0f);
    zt::movie::SubtitleRenderable eight = Entry("1\n2\n3\n4\n5\n6\n7\n8");
    r.Render(&eight);
    ASSERT_EQ(r.GetNumLines(), 7u) << "8 lines drawn as 7";
    EXPECT_EQ(Wide(r.GetLine(0)), u"1");
    EXPECT_EQ(Wide(r.GetLine(6)), u"7\n8") << "the later line feeds stay in the seventh line";
    zt::movie::SubtitleRenderable utf8 = Entry("Caf\xc3\xa9\nbar");
    r.Render(&utf8);
    ASSERT_EQ(r.GetNumLines(), 2u);
    EXPECT_EQ(Wide(r.GetLine(0)), u"Caf\u00e9") << "read as UTF-8";
    zt::movie::SubtitleRenderable escaped = Entry("\\x00c9A\nB");
    r.Render(&escaped);
    ASSERT_EQ(r.GetNumLines(), 2u);
    EXPECT_EQ(Wide(r.GetLine(0)), u"\u00c9A\r") << "the carriage return stays at the line's end";
    EXPECT_EQ(Wide(r.GetLine(1)), u"B");
    zt::movie::SubtitleRenderable empty = Entry("");
    r.Render(&empty);
    EXPECT_EQ(r.GetNumLines(), 0u) << "an empty text draws nothing";
    r.Render(nullptr);
    EXPECT_EQ(r.GetNumLines(), 0u);
    // A text longer than the working copy is cut to 255 characters.
    const std::string lng(400, 'x');
    zt::movie::SubtitleRenderable longOne = Entry(lng.c_str());
    r.Render(&longOne);
    ASSERT_EQ(r.GetNumLines(), 1u);
    EXPECT_EQ(Wide(r.GetLine(0)).size(), 400u) << "UTF-8 reads the entry's whole text";
    r.Shutdown();
}

}  // namespace
