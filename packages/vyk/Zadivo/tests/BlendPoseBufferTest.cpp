#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "Zadivo/BlendPoseBuffer.h"

namespace {

using Zadivo::BlendPoseBuffer;
using Name = Util::FastString<36>;
using Tokens = std::vector<uint32_t>;

Tokens StreamOf(const BlendPoseBuffer& b, int32_t s) {
    const auto span = b.GetStream(s);
    return Tokens(span.begin(), span.end());
}

class BlendPoseBufferTest : public ::testing::Test {
protected:
    void SetUp() override { BlendPoseBuffer::Reset(); }
};

TEST_F(BlendPoseBufferTest, TokensEncodeFramesCoefficientsAndCommands) {
    struct Case {
        const char* what;
        std::function<void(BlendPoseBuffer&)> push;
        uint32_t token;
    };
    const Case cases[] = {
        {"coefficient 1.0", [](BlendPoseBuffer& b) { b.PushBlendCoef(0, 1.0f); }, 0x400FFFFFu},
        {"coefficient 0.5 truncated", [](BlendPoseBuffer& b) { b.PushBlendCoef(0, 0.5f); }, 0x4007FFFFu},
        {"coefficient above 1 clamped", [](BlendPoseBuffer& b) { b.PushBlendCoef(0, 1.5f); }, 0x400FFFFFu},
        {"negative coefficient clamped", [](BlendPoseBuffer& b) { b.PushBlendCoef(0, -0.25f); }, 0x40000000u},
        {"frame 5", [](BlendPoseBuffer& b) { b.PushPose(0, 5); }, 0x02800000u},
        {"frame 127", [](BlendPoseBuffer& b) { b.PushPose(0, 127); }, 0x3F800000u},
        {"command 2", [](BlendPoseBuffer& b) { b.PushBlendCommand(0, 2); }, 0x80200000u},
        {"command 7", [](BlendPoseBuffer& b) { b.PushBlendCommand(0, 7); }, 0x80700000u},
    };
    for (const Case& c : cases) {
        BlendPoseBuffer::Reset();
        BlendPoseBuffer b;
        c.push(b);
        EXPECT_EQ(StreamOf(b, 0), Tokens{c.token}) << c.what;
        EXPECT_FALSE(b.IsOverflowed()) << c.what;
    }
}

TEST_F(BlendPoseBufferTest, OutOfRangeTokensAreRefusedAndMarked) {
    struct Case {
        const char* what;
        std::function<void(BlendPoseBuffer&)> push;
    };
    const Case cases[] = {
        {"frame 128", [](BlendPoseBuffer& b) { b.PushPose(0, 128); }},
        {"frame -1", [](BlendPoseBuffer& b) { b.PushPose(1, -1); }},
        {"blend count 8", [](BlendPoseBuffer& b) { b.PushBlendCommand(0, 8); }},
        {"fourth stream", [](BlendPoseBuffer& b) { b.PushPose(3, 1); }},
        {"negative stream", [](BlendPoseBuffer& b) { b.PushBlendCoef(-1, 0.5f); }},
    };
    for (const Case& c : cases) {
        BlendPoseBuffer::Reset();
        BlendPoseBuffer b;
        c.push(b);
        for (int32_t s = 0; s < 3; ++s) EXPECT_TRUE(StreamOf(b, s).empty()) << c.what;
        EXPECT_TRUE(b.IsOverflowed()) << c.what;
    }
}

TEST_F(BlendPoseBufferTest, The1025thTokenOfAPoolStreamIsDropped) {
    BlendPoseBuffer a;
    for (int32_t i = 0; i < 1000; ++i) a.PushPose(2, i & 127);
    BlendPoseBuffer b;  // the same pool: together they pass the stream's 1024 tokens
    for (int32_t i = 0; i < 30; ++i) b.PushPose(2, 1);
    EXPECT_EQ(StreamOf(a, 2).size(), 1000u);
    EXPECT_EQ(StreamOf(b, 2).size(), 24u);
    EXPECT_FALSE(a.IsOverflowed());
    EXPECT_TRUE(b.IsOverflowed());
    EXPECT_EQ(BlendPoseBuffer::PoolTop(0, 2), 1024u);
    // The other pool and the other streams still have room.
    BlendPoseBuffer nested(1);
    nested.PushPose(2, 3);
    EXPECT_EQ(StreamOf(nested, 2), Tokens{BlendPoseBuffer::PoseToken(3)});
}

TEST_F(BlendPoseBufferTest, BlendCreatesAMissingStreamAndCopiesItsTokens) {
    BlendPoseBuffer mine;
    mine.CreateStream(Name("Head"), Name("Head"));
    mine.PushPose(0, 1);
    BlendPoseBuffer other(mine.OtherPool());
    const int32_t s = other.CreateStream(Name("LeftHand"), Name("RightHand"));
    other.PushPose(s, 3), other.PushPose(s, 7), other.PushBlendCoef(s, 0.25f), other.PushBlendCommand(s, 2);
    mine.ToggleMirror();  // a mirror above had named the streams by their other names
    mine.Blend(other, 0.5f);
    EXPECT_EQ(mine.GetIndex(), 0);
    ASSERT_EQ(mine.GetNbStreams(), 2);
    EXPECT_EQ(mine.GetStreamIndex(Name("LeftHand")), 1);
    EXPECT_EQ(StreamOf(mine, 1), StreamOf(other, 0));  // re-encoded the same, no blend command
}

TEST_F(BlendPoseBufferTest, BlendIntoAnExistingStreamAppendsTheCoefficientAndATwoWayBlend) {
    BlendPoseBuffer mine;
    const int32_t s = mine.CreateStream(Name("LeftHand"), Name("RightHand"));
    mine.PushPose(s, 2);
    BlendPoseBuffer other(mine.OtherPool());
    other.CreateStream(Name("LeftHand"), Name("RightHand"));
    other.PushPose(0, 9);
    mine.Blend(other, 0.5f);
    const Tokens expected = {BlendPoseBuffer::PoseToken(2), BlendPoseBuffer::PoseToken(9), 0x4007FFFFu, 0x80200000u};
    EXPECT_EQ(StreamOf(mine, s), expected);
    EXPECT_EQ(mine.GetNbStreams(), 1);
}

TEST_F(BlendPoseBufferTest, ACreatedStreamIsFoundUnderItsMirroredNameAfterAToggle) {
    BlendPoseBuffer b;
    b.CreateStream(Name("RightHand"), Name("LeftHand"));
    b.ToggleMirror();
    EXPECT_EQ(b.GetIndex(), 1);
    EXPECT_EQ(b.GetStreamIndex(Name("LeftHand")), 0);
    EXPECT_EQ(b.GetStreamIndex(Name("RightHand")), -1);
}

TEST_F(BlendPoseBufferTest, RecordedDataOutsideItsRangesLeavesTheBufferEmpty) {
    struct Case {
        const char* what;
        std::function<void(BlendPoseBuffer::SerializableData&)> spoil;
        bool kept;
    };
    const Case cases[] = {
        {"valid", [](BlendPoseBuffer::SerializableData&) {}, true},
        {"four streams", [](BlendPoseBuffer::SerializableData& d) { d.mNbStreams = 4; }, false},
        {"negative streams", [](BlendPoseBuffer::SerializableData& d) { d.mNbStreams = -1; }, false},
        {"top past the pool", [](BlendPoseBuffer::SerializableData& d) { d.mTop[1] = 1024; }, false},
        {"top below empty", [](BlendPoseBuffer::SerializableData& d) { d.mTop[2] = -2; }, false},
        {"index 2", [](BlendPoseBuffer::SerializableData& d) { d.mIndex = 2; }, false},
        {"pool -1", [](BlendPoseBuffer::SerializableData& d) { d.mPoolIndex = -1; }, false},
    };
    for (const Case& c : cases) {
        BlendPoseBuffer::SerializableData d;
        d.mPartName[0][0] = Name("LeftHand");
        d.mNbStreams = 1, d.mIndex = 1, d.mPoolIndex = 1, d.mTop[0] = 5;
        c.spoil(d);
        BlendPoseBuffer b;
        b.Init(d);
        EXPECT_EQ(b.GetNbStreams(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(b.GetSerializable().mTop[0], c.kept ? 5 : -1) << c.what;
        EXPECT_EQ(b.GetIndex(), c.kept ? 1 : 0) << c.what;
    }
}

// Replay data is outside input: random records go through Init and a walk of every stream (and a
// blend of them into a live buffer) without reading past the recorded tokens.
TEST_F(BlendPoseBufferTest, RandomRecordedDataIsWalkedSafely) {
    std::mt19937 rng(53);
    std::vector<uint32_t> recorded(BlendPoseBuffer::kTokensPerStream * 3);
    for (int round = 0; round < 2000; ++round) {
        BlendPoseBuffer::Reset();
        BlendPoseBuffer::SerializableData d;
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        d.mNbStreams = pick(-2, 5), d.mIndex = pick(-1, 2), d.mPoolIndex = pick(-1, 2);
        for (int32_t& t : d.mTop) t = round % 3 ? pick(-1, 1023) : pick(-3, 2000);
        for (auto& set : d.mPartName)
            for (auto& n : set) n = Name(round % 2 ? "LeftHand" : "RightHand");
        for (uint32_t& t : recorded) t = uint32_t(rng());
        BlendPoseBuffer restored;
        restored.Init(d);
        for (int32_t s = 0; s < 3; ++s) restored.InitStream(s, recorded.data() + s * BlendPoseBuffer::kTokensPerStream);
        uint64_t sum = 0;
        for (int32_t s = 0; s < restored.GetNbStreams(); ++s)
            for (uint32_t t : restored.GetStream(s)) sum += t;
        BlendPoseBuffer live(restored.OtherPool());
        live.Blend(restored, 0.5f);
        restored.PushPose(0, 1);  // never written through a restored stream
        EXPECT_LE(live.GetNbStreams(), 3);
        (void)sum;
    }
}

}  // namespace
