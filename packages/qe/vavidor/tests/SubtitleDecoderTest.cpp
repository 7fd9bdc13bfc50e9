#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MovieStreamFixture.h"
#include "tools/movie/MovieWriter.h"
#include "zt/movie/SubtitleDecoder.h"

namespace {

using namespace movietest;
using namespace zt::movie;
namespace mv = corvalo::tools::movie;

mv::SubtitleEntry Entry(int32_t first, int32_t end, const std::u16string& text) {
    mv::SubtitleEntry e;
    e.first = first;
    e.end = end;
    e.text = text;
    return e;
}

// A subtitle file streamed into the subtitle tap as the player sets it up; Decode pulls from it.
struct SubtitleStream {
    explicit SubtitleStream(const std::vector<mv::SubtitleEntry>& entries, const char* otherTag = nullptr) {
        file = mv::WriteSubtitleFile(entries);
        if (otherTag) {
            const std::vector<uint8_t> other = mv::WriteSubtitleFile({Entry(0, -1, u"other language")}, otherTag);
            file.insert(file.begin(), other.begin(), other.end());
        }
        std::memcpy(s.filter.subtitleFilterContext, "ST00", 4);
        EXPECT_TRUE(s.Run(file));
    }
    std::vector<uint8_t> file;
    MovieStream s{0x2000};
};

// The decoder reads its tap live: a stream whose only filter sends every subtitle payload there.
struct LiveSubtitles {
    explicit LiveSubtitles(const std::vector<uint8_t>& file) : file(file) {
        EXPECT_TRUE(corvalo::test::MountTestDisc("movie", false));
        ctx.header = &header;
        ctx.maxChunkSize = Stream::LargestChunk(int32_t(buffer.size()), 0);
        tap = Stream::Create(8, buffer.data(), int32_t(buffer.size()), 0, &ContainerParser_QeChunk::ParseFunction, &ctx, 0);
        headerTap = tap->CreateTap();
        discard = tap->CreateTap();
        std::memcpy(filter.subtitleFilterContext, "ST00", 4);
        tap->SetFilter(headerTap->TapNum(), &ContainerParser_QeChunk::SubtitleHeaderFilterFunc, &filter);
        tap->SetFilter(tap->TapNum(), &ContainerParser_QeChunk::SubtitleFilterFunc, &filter);
        tap->SetFilter(discard->TapNum(), &ContainerParser_QeChunk::NULLFilterFunc, &filter);
        ctx.fileLength = file.size();
        id = tap->QueueMem(this->file.data(), int64_t(this->file.size()), &ContainerParser_QeChunk::ParseFunction, &ctx);
        decoder.Init(nullptr);
        decoder.SetStreamTapHandle(tap);
    }
    ~LiveSubtitles() {
        decoder.Shutdown();
        tap->Destroy();
    }
    // Decodes at `frame` once an entry is waiting in the tap or the file is parsed to its end.
    void Decode(int32_t frame) {
        for (int i = 0; i < 5000; ++i) {
            for (TapStruct* t : {headerTap, discard})
                while (ChunkInfo* c = t->GetChunk()) t->ReleaseChunk(c);
            const auto state = tap->GetRequestState(id);
            if (tap->Gettable() > 0 || (state != zt::core::filesys::REQUESTSTATE_PENDING &&
                                        state != zt::core::filesys::REQUESTSTATE_EXECUTING))
                break;
            Qe::Thread::ThreadSleep(1);
        }
        decoder.Decode(frame, &r);
    }
    std::u16string Wide() const { return r.mDataW ? std::u16string(reinterpret_cast<const char16_t*>(r.mDataW)) : u""; }
    std::vector<uint8_t> file;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(0x2000);
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    TapStruct* tap = nullptr;
    TapStruct* headerTap = nullptr;
    TapStruct* discard = nullptr;
    int32_t id = 0;
    SubtitleDecoder decoder;
    SubtitleRenderable r;
};

TEST(SubtitleFile, EntriesOfTheTagReachTheSubtitleTapAndOthersAreSkipped) {
    SubtitleStream st({Entry(0, 30, u"one"), Entry(30, 60, u"two")}, "ST01");
    ASSERT_EQ(st.s.got[kSubtitle].size(), 2u);
    EXPECT_EQ(st.s.got[kSubtitle][0].size(), 32u + 6);
    EXPECT_EQ(st.s.got[kSubtitleHeader].size(), 2u) << "each entry's 8-byte header";
    EXPECT_EQ(st.s.got[kDiscard].size(), 1u) << "the other tag's entry whole";
}

TEST(SubtitleDecoder, EntriesAreHeldWhileTheyCoverTheFrameAndTakenInOrder) {
    mv::SubtitleEntry first = Entry(0, 30, u"Hello");
    first.x = 320;
    first.y = -12;
    first.boxWidth = 560;
    first.boxHeight = 60;
    first.rgba[0] = 10;
    first.rgba[3] = 200;
    first.justifyX = 'R';
    first.justifyY = 'T';
    mv::SubtitleEntry odd = Entry(30, 60, u"World");
    odd.justifyX = 'Q';  // unknown: left
    odd.justifyY = 'Q';  // unknown: centre
    LiveSubtitles l(mv::WriteSubtitleFile({first, odd, Entry(90, 100, u"ahead"), Entry(100, -1, u"last")}));
    l.Decode(0);
    EXPECT_TRUE(l.r.mIsReadyToRender);
    EXPECT_EQ(l.Wide(), u"Hello");
    EXPECT_STREQ(l.r.mData, "Hello");
    EXPECT_EQ(l.r.mLength, 12);
    EXPECT_EQ(l.r.mStartFrameNumber, 0);
    EXPECT_EQ(l.r.mEndFrameNumber, 30);
    EXPECT_EQ(l.r.mPosX, 320);
    EXPECT_EQ(l.r.mPosY, -12);
    EXPECT_EQ(l.r.mBoundingBoxWidth, 560.0f);
    EXPECT_EQ(l.r.mBoundingBoxHeight, 60.0f);
    EXPECT_EQ(l.r.mColorR, 10);
    EXPECT_EQ(l.r.mColorA, 200);
    EXPECT_EQ(l.r.mJustificationX, RIGHT);
    EXPECT_EQ(l.r.mJustificationY, TOP);
    l.Decode(29);
    EXPECT_EQ(l.Wide(), u"Hello");
    l.Decode(30);
    EXPECT_EQ(l.Wide(), u"World") << "an entry that starts where the last ends is shown";
    EXPECT_TRUE(l.r.mIsReadyToRender);
    EXPECT_EQ(l.r.mJustificationX, LEFT);
    EXPECT_EQ(l.r.mJustificationY, CENTER);
    l.Decode(70);
    EXPECT_EQ(l.Wide(), u"ahead") << "taken at 70, still ahead";
    EXPECT_FALSE(l.r.mIsReadyToRender);
    l.Decode(71);
    EXPECT_EQ(l.Wide(), u"last") << "an entry ahead when taken is dropped for the next";
    EXPECT_FALSE(l.r.mIsReadyToRender);
    l.Decode(100);
    EXPECT_TRUE(l.r.mIsReadyToRender);
    l.Decode(100000);
    EXPECT_TRUE(l.r.mIsReadyToRender) << "a negative end holds for the rest of the movie";
    EXPECT_EQ(l.Wide(), u"last");
}

TEST(SubtitleDecoder, LineBreaksEscapesAndTheLengthCut) {
    struct Case {
        std::u16string text;
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {u"one\\ntwo", u"one\ntwo", "one\ntwo"},
        {u"a\\xb", u"a\\xb", "a\\x005cxb"},
        {u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac", "caf\xe9 \\x20ac"},
        {u"end\\", u"end\\", "end\\"},
    };
    for (const Case& c : cases) {
        LiveSubtitles l(mv::WriteSubtitleFile({Entry(0, -1, c.text)}));
        l.Decode(0);
        EXPECT_EQ(l.Wide(), c.wide);
        EXPECT_EQ(std::string(l.r.mData), c.narrow);
    }
    LiveSubtitles longText(mv::WriteSubtitleFile({Entry(0, -1, std::u16string(1024, u'w'))}));
    longText.Decode(0);
    EXPECT_EQ(longText.Wide().size(), 1023u);
    EXPECT_EQ(longText.r.mLength, 1024);
    EXPECT_EQ(std::string(longText.r.mData).size(), 512u) << "the 8-bit text holds 512 characters";
    LiveSubtitles wide(mv::WriteSubtitleFile({Entry(0, -1, std::u16string(200, u'\u4e00'))}));
    wide.Decode(0);
    EXPECT_EQ(std::string(wide.r.mData).size(), 510u) << "an escape that would not fit ends the copy";
}

TEST(SubtitleDecoder, NothingInTheTapKeepsTheHeldEntry) {
    LiveSubtitles l(mv::WriteSubtitleFile({Entry(0, 10, u"only")}));
    l.Decode(5);
    l.Decode(20);
    EXPECT_FALSE(l.r.mIsReadyToRender);
    EXPECT_EQ(l.Wide(), u"only");
    SubtitleRenderable fresh;
    SubtitleDecoder idle;
    idle.Decode(0, &fresh);
    EXPECT_EQ(fresh.mDataW, nullptr);
    EXPECT_EQ(fresh.mStartFrameNumber, -1);
}

}  // namespace
