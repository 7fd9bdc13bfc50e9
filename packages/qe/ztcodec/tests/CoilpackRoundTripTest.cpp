// Every level on a varied corpus, decoded by both decoders with buffers of every awkward size.

#include <gtest/gtest.h>

#include "CoilpackTestUtil.h"
#include "tools/coilpack/CoilpackCorpus.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackDeflate.h"

namespace {

using namespace coilpack_test;
using corvalo::tools::coilpack::Compress;
using corvalo::tools::coilpack::Corpus;
using corvalo::tools::coilpack::CorpusSample;
using zt::core::codec::CoilpackInflate;
using zt::core::codec::gQMapTable;

const std::vector<CorpusSample>& TestCorpus() {
    static const std::vector<CorpusSample> corpus = Corpus(360 * 1024);
    return corpus;
}

class CoilpackRoundTrip : public testing::TestWithParam<uint32_t> {};

TEST_P(CoilpackRoundTrip, BothDecodersGiveBackTheInput) {
    const uint32_t level = GetParam();
    for (const CorpusSample& sample : TestCorpus()) {
        SCOPED_TRACE(sample.name);
        const Bytes stream = Compress(sample.bytes, level);
        ASSERT_FALSE(stream.empty());
        EXPECT_LE(stream.size(), zt::core::codec::CoilpackDeflate::WorstCaseSize(sample.bytes.size()));

        BufResult whole = DecodeWhole(stream);
        EXPECT_EQ(whole.result, sample.bytes.size());
        EXPECT_TRUE(whole.out == sample.bytes);

        // One-byte output buffers, input in two kinds of pieces, archive-sized pieces; then everything
        // at once.
        const std::pair<size_t, size_t> pieces[] = {
            {stream.size(), 1}, {1, 1}, {32 * 1024, 4096}, {32 * 1024, 32 * 1024}, {stream.size(), sample.bytes.size()}};
        for (auto [inPiece, outPiece] : pieces) {
            StreamResult s = DecodeStreaming(stream, inPiece, outPiece);
            EXPECT_EQ(s.status, CoilpackInflate::STREAM_END) << "pieces " << inPiece << "/" << outPiece;
            EXPECT_TRUE(s.out == sample.bytes) << "pieces " << inPiece << "/" << outPiece;
            EXPECT_EQ(s.outputBytes, sample.bytes.size());
        }
    }
}

TEST(CoilpackRoundTrip, LevelsUpToSixFitTheSmallWindow) {
    // Levels 0 to 6 search at most 16 KiB back, so their streams stay valid with the
    // small-window flag set, and the streaming decoder then wraps its 16 KiB window often.
    for (uint32_t level = 0; level <= 6; ++level) {
        ASSERT_LE(gQMapTable[level].mMask, 16383u);
        for (const CorpusSample& sample : TestCorpus()) {
            SCOPED_TRACE(sample.name + " at level " + std::to_string(level));
            Bytes stream = Compress(sample.bytes, level);
            stream[0] |= 0x40;
            for (auto [inPiece, outPiece] : {std::pair<size_t, size_t>{stream.size(), 1}, {5000, 777}}) {
                StreamResult s = DecodeStreaming(stream, inPiece, outPiece);
                EXPECT_EQ(s.status, CoilpackInflate::STREAM_END) << "pieces " << inPiece << "/" << outPiece;
                EXPECT_TRUE(s.out == sample.bytes) << "pieces " << inPiece << "/" << outPiece;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, CoilpackRoundTrip, testing::Range(0u, 10u),
                         [](const testing::TestParamInfo<uint32_t>& info) { return "Level" + std::to_string(info.param); });

TEST(CoilpackRoundTrip, HigherLevelsCompressTheCorpusNoWorse) {
    size_t level1 = 0, level9 = 0, raw = 0;
    for (const CorpusSample& sample : TestCorpus()) {
        raw += sample.bytes.size();
        level1 += Compress(sample.bytes, 1).size();
        level9 += Compress(sample.bytes, 9).size();
    }
    EXPECT_LT(level1, raw);
    EXPECT_LT(level9, level1);
}

}  // namespace
