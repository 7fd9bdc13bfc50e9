// Streams from outside are untrusted: every malformed one ends in an error result, never a
// read or write outside the buffers (the sanitizer build runs these too).

#include <gtest/gtest.h>

#include <cstring>

#include "CoilpackTestUtil.h"
#include "tools/coilpack/CoilpackWriter.h"

namespace {

using namespace coilpack_test;
using corvalo::tools::coilpack::Compress;
using corvalo::tools::coilpack::StreamBuilder;
using zt::core::codec::CoilpackBuf;
using zt::core::codec::CoilpackInflate;
using zt::core::codec::IBufCodec;
using eError = zt::core::codec::coilpack::eError;

// How the streaming decoder ends on a stream: an error, or waiting for input that never comes.
enum class eStreaming { kError, kStarved };

struct MalformedCase {
    const char* name;
    Bytes stream;
    eError wholeError;
    eStreaming streaming;
};

const MalformedCase kMalformed[] = {
    {"bad signature", {0x10, 0xFA, 0, 0, 1, 0xFD, 'a'}, eError::kBadSignature, eStreaming::kError},
    {"signature with a stray flag bit", {0x30, 0xFB, 0, 0, 1, 0xFD, 'a'}, eError::kBadSignature, eStreaming::kError},
    {"flag word only", {0x10, 0xFB}, eError::kTruncated, eStreaming::kStarved},
    {"size cut short", {0x10, 0xFB, 0, 0}, eError::kTruncated, eStreaming::kStarved},
    {"4-byte size cut short", {0x90, 0xFB, 0, 0, 0}, eError::kTruncated, eStreaming::kStarved},
    {"no commands", {0x10, 0xFB, 0, 0, 4}, eError::kTruncated, eStreaming::kStarved},
    {"command cut short", StreamBuilder(20).Run("abcd").Raw({0xC0, 0x00}).Bytes(), eError::kTruncated, eStreaming::kStarved},
    {"literals cut short", StreamBuilder(8).Raw({0xE1, 'a', 'b', 'c'}).Bytes(), eError::kTruncated, eStreaming::kStarved},
    {"copy literals cut short", StreamBuilder(10).Run("abcd").Raw({0x80, 0x80, 0x03, 'x'}).Bytes(), eError::kTruncated,
     eStreaming::kStarved},
    {"copy with nothing before it", StreamBuilder(3).Copy(2, 1, 3).End().Bytes(), eError::kBeforeStart, eStreaming::kError},
    {"copy reaching one byte too far back", StreamBuilder(12).Copy(2, 3, 10, "ab").End().Bytes(), eError::kBeforeStart,
     eStreaming::kError},
    {"far copy early in the stream", StreamBuilder(9).Run("abcd").Copy(4, 100000, 5).End().Bytes(), eError::kBeforeStart,
     eStreaming::kError},
    {"run past the declared size", StreamBuilder(4).Run("abcdefgh").End().Bytes(), eError::kOverrun, eStreaming::kError},
    {"copy past the declared size", StreamBuilder(10).Run("abcd").Copy(2, 4, 10).End().Bytes(), eError::kOverrun,
     eStreaming::kError},
    {"end literals past the declared size", StreamBuilder(5).Run("abcd").End("xy").Bytes(), eError::kOverrun,
     eStreaming::kError},
    {"end before the declared size", StreamBuilder(100).Run("abcd").End().Bytes(), eError::kEndedEarly, eStreaming::kError},
    {"empty stream with a size", StreamBuilder(1).End().Bytes(), eError::kEndedEarly, eStreaming::kError},
};

TEST(CoilpackMalformed, WholeBufferDecoderRefusesEachWithItsReason) {
    for (const MalformedCase& c : kMalformed) {
        // The destination is sized from the header (or a few bytes), with a guard zone after it.
        CoilpackBuf buf;
        const uint32_t declared = buf.GetDecompressedSize(c.stream.data(), uint32_t(c.stream.size()));
        Bytes out(declared + 64, 0xEE);
        eError error = eError::kNone;
        EXPECT_EQ(CoilpackBuf::Decode(out.data(), declared, c.stream.data(), uint32_t(c.stream.size()), &error),
                  IBufCodec::kFailed)
            << c.name;
        EXPECT_EQ(error, c.wholeError) << c.name;
        EXPECT_TRUE(std::all_of(out.begin() + declared, out.end(), [](uint8_t b) { return b == 0xEE; })) << c.name;
    }
}

TEST(CoilpackMalformed, StreamingDecoderStopsWithAnErrorOrWaitsForInput) {
    for (const MalformedCase& c : kMalformed) {
        for (size_t outPiece : {size_t(1), size_t(4096)}) {
            StreamResult s = DecodeStreaming(c.stream, c.stream.size(), outPiece);
            if (c.streaming == eStreaming::kError) {
                EXPECT_EQ(s.status, CoilpackInflate::STREAM_ERROR) << c.name;
            } else {
                EXPECT_EQ(s.status, CoilpackInflate::STREAM_OK) << c.name;
                EXPECT_FALSE(s.inputLeft) << c.name;
            }
        }
    }
}

TEST(CoilpackMalformed, StreamingErrorIsSticky) {
    CoilpackInflate inflate(nullptr);
    const Bytes bad = {0x12, 0x34, 0, 0, 1};
    const Bytes good = Compress(ToBytes("abcdefgh"), 1);
    uint8_t out[16];
    inflate.SetInputBuffer(bad.data(), uint32_t(bad.size()));
    inflate.SetOutputBuffer(out, sizeof out);
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_ERROR);
    inflate.SetInputBuffer(good.data(), uint32_t(good.size()));
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_ERROR);
    // A new stream starts after End and Init.
    inflate.End();
    inflate.Init(0);
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
    EXPECT_EQ(std::memcmp(out, "abcdefgh", 8), 0);
}

TEST(CoilpackMalformed, SmallWindowStreamRefusesCopiesBeyondItsWindow) {
    // Fine for the whole-buffer decoder, which has all the output to hand, but a small-window
    // stream promises copies of at most 16,384 back and the streaming decoder keeps no more.
    StreamBuilder b(16384 + 4 + 5, 0x50FB);
    b.Run("abcd");
    for (int i = 0; i < 16384 / 1024; ++i) b.Copy(4, 4, 1024);
    const Bytes stream = b.Copy(4, 16385, 5).End().Bytes();
    EXPECT_EQ(DecodeWhole(stream).result, 16384u + 9);
    EXPECT_EQ(DecodeStreaming(stream, 7, 100).status, CoilpackInflate::STREAM_ERROR);
}

TEST(CoilpackMalformed, WholeBufferDecoderRefusesADestinationSmallerThanTheDeclaredSize) {
    const Bytes stream = Compress(ToBytes("0123456789"), 1);
    uint8_t out[9];
    eError error;
    EXPECT_EQ(CoilpackBuf::Decode(out, sizeof out, stream.data(), uint32_t(stream.size()), &error), IBufCodec::kFailed);
    EXPECT_EQ(error, eError::kTooLarge);
    CoilpackBuf buf;
    EXPECT_EQ(buf.Decompress(out, sizeof out, nullptr, 0), 0u);
}

TEST(CoilpackMalformed, EveryTruncationOfAValidStreamIsRefused) {
    Bytes input;
    for (int i = 0; i < 3000; ++i) input.push_back(uint8_t("coilpack streams"[i % 16] + i / 500));
    const Bytes stream = Compress(input, 9);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        const Bytes part(stream.begin(), stream.begin() + cut);
        Bytes out(input.size());
        EXPECT_EQ(CoilpackBuf::Decode(out.data(), uint32_t(out.size()), part.data(), uint32_t(part.size()), nullptr),
                  IBufCodec::kFailed)
            << cut;
        // The streaming decoder ends by the count, so it needs no bare end command.
        const bool onlyBareEndMissing = cut == stream.size() - 1 && stream.back() == 0xFC;
        if (!onlyBareEndMissing) {
            EXPECT_NE(DecodeStreaming(part, 64, 1).status, CoilpackInflate::STREAM_END) << cut;
        }
    }
}

TEST(CoilpackMalformed, RandomDamageNeverEscapesTheBuffers) {
    // Flipped bytes in valid streams: whatever the result, both decoders stay inside their
    // buffers (checked by the guard zone here and by the sanitizer build).
    Bytes input;
    for (int i = 0; i < 5000; ++i) input.push_back(uint8_t((i * i) % 251 < 60 ? 'a' + i % 5 : i));
    const Bytes stream = Compress(input, 9);
    uint32_t seed = 12345;
    for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = stream;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            damaged[5 + (seed >> 8) % (damaged.size() - 5)] ^= uint8_t(1 + (seed >> 3) % 255);
        }
        Bytes out(input.size() + 32, 0xEE);
        CoilpackBuf::Decode(out.data(), uint32_t(input.size()), damaged.data(), uint32_t(damaged.size()), nullptr);
        EXPECT_TRUE(std::all_of(out.begin() + input.size(), out.end(), [](uint8_t b) { return b == 0xEE; })) << trial;
        StreamResult s = DecodeStreaming(damaged, 100, 333);
        EXPECT_LE(s.out.size(), input.size()) << trial;
    }
}

}  // namespace
