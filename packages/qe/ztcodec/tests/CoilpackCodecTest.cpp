// The codec objects around the format: allocation, buffer bookkeeping, life cycle and the
// compressor's job entry point.

#include <gtest/gtest.h>

#include <cstring>

#include "CoilpackTestUtil.h"
#include "jobs/Job.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackDeflate.h"

namespace {

using namespace coilpack_test;
using corvalo::tools::coilpack::Compress;
using corvalo::tools::coilpack::StreamBuilder;
using zt::core::codec::CoilpackDeflate;
using zt::core::codec::CoilpackInflate;
using zt::core::codec::gQMapTable;

Bytes SampleText(size_t n) {
    Bytes b;
    for (size_t i = 0; b.size() < n; ++i) {
        const char* w = i % 3 ? "grind " : "kickflip ";
        b.insert(b.end(), w, w + std::strlen(w));
        b.push_back(uint8_t('0' + i % 10));
    }
    b.resize(n);
    return b;
}

TEST(CoilpackInflate, WholeStreamInOneCallSkipsTheWindow) {
    RecordingAllocator allocator;
    const Bytes input = SampleText(5000);
    const Bytes stream = Compress(input, 5);
    Bytes out(6000, 0xEE);
    CoilpackInflate inflate(&allocator);
    inflate.SetInputBuffer(stream.data(), uint32_t(stream.size()));
    inflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
    EXPECT_TRUE(allocator.allocs.empty());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    EXPECT_EQ(out[5000], 0xEE);
    EXPECT_EQ(inflate.GetOutputBytes(), 5000u);
    EXPECT_EQ(inflate.GetOutputBytesAvailable(), 1000u);
    EXPECT_EQ(inflate.GetOutputBuffer(), out.data() + 5000);
    EXPECT_EQ(inflate.GetInputBytesAvailable(), stream.size());  // the input is not advanced
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
}

TEST(CoilpackInflate, StreamingAllocatesTheWindowTheHeaderAsksFor) {
    struct Case {
        uint16_t flags;
        size_t window;
    };
    for (Case c : {Case{0x10FB, 131072}, Case{0x50FB, 16384}, Case{0xD0FB, 16384}}) {
        RecordingAllocator allocator;
        const Bytes stream = StreamBuilder(8, c.flags).Run("abcd").Copy(2, 4, 4).End().Bytes();
        {
            StreamResult s = DecodeStreaming(stream, 3, 3, &allocator);
            EXPECT_EQ(s.status, CoilpackInflate::STREAM_END);
            EXPECT_EQ(s.out, ToBytes("abcdabcd"));
            ASSERT_EQ(allocator.allocs.size(), 1u);
            EXPECT_EQ(allocator.allocs[0].size, c.window);
            EXPECT_EQ(allocator.allocs[0].name, "zt::core::codec::CoilpackInflate::Decompress::mRefWindowBase");
            EXPECT_EQ(allocator.allocs[0].flags, Qe::Allocator::MEM_TEMP);
        }
        EXPECT_EQ(allocator.live, 0);  // End, run by the destructor, frees the window
    }
}

TEST(CoilpackInflate, AWindowThatCannotBeHadIsAnError) {
    RecordingAllocator allocator;
    allocator.failAll = true;
    const Bytes stream = Compress(SampleText(100), 1);
    EXPECT_EQ(DecodeStreaming(stream, 4, 10, &allocator).status, CoilpackInflate::STREAM_ERROR);
}

TEST(CoilpackInflate, EmptyStreamEndsWithoutWriting) {
    const Bytes stream = Compress({}, 1);
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    CoilpackInflate inflate(nullptr);
    inflate.SetInputBuffer(stream.data(), uint32_t(stream.size()));
    inflate.SetOutputBuffer(out, sizeof out);
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
    EXPECT_EQ(inflate.GetOutputBytes(), 0u);
    EXPECT_EQ(inflate.GetOutputBytesAvailable(), 4u);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(CoilpackInflate, OutputTrailsDecodingByTheWindow) {
    // With all input given and no output room, decoding stops once the 16 KiB window is full.
    StreamBuilder b(20000, 0x50FB);
    b.Run("abcd");
    for (int i = 0; i < 19; ++i) b.Copy(4, 4, 1000);
    const Bytes stream = b.Copy(4, 4, 992).Run("wxyz").End().Bytes();
    const BufResult whole = DecodeWhole(stream);
    ASSERT_EQ(whole.result, 20000u);

    CoilpackInflate inflate(nullptr);
    Bytes out(20000);
    inflate.SetInputBuffer(stream.data(), uint32_t(stream.size()));
    inflate.SetOutputBuffer(out.data(), 0);
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_OK);
    EXPECT_EQ(inflate.GetOutputBytes(), 0u);
    EXPECT_GT(inflate.GetInputBytesAvailable(), 0u);
    inflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
    EXPECT_EQ(inflate.GetOutputBytes(), 20000u);
    EXPECT_TRUE(out == whole.out);
}

TEST(CoilpackInflate, InitIsIgnoredWhileAStreamIsOpen) {
    const Bytes stream = Compress(SampleText(300), 3);
    CoilpackInflate inflate(nullptr);
    Bytes out(300);
    inflate.SetInputBuffer(stream.data(), 4);
    inflate.SetOutputBuffer(out.data(), 1);
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_OK);
    inflate.Init(0);
    inflate.SetInputBuffer(stream.data() + 4, uint32_t(stream.size() - 4));
    inflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_END);
    EXPECT_EQ(out, SampleText(300));
    inflate.End();
    EXPECT_EQ(inflate.Exec(0), CoilpackInflate::STREAM_ERROR);  // not ready after End
}

TEST(CoilpackDeflate, ExecReportsTheProducedSizeAndMovesBothBuffers) {
    const Bytes input = SampleText(2000);
    Bytes out(3000);
    CoilpackDeflate deflate(nullptr, 6);
    deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
    deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    EXPECT_EQ(deflate.Exec(0), CoilpackDeflate::STREAM_END);
    const uint64_t size = deflate.GetOutputBytes();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + size), Compress(input, 6));
    EXPECT_EQ(deflate.GetOutputBytesAvailable(), size);
    EXPECT_EQ(deflate.GetOutputBuffer(), out.data() + size);
    EXPECT_EQ(deflate.GetInputBuffer(), input.data() + input.size());
    EXPECT_EQ(deflate.GetInputBytesAvailable(), 0u);
}

TEST(CoilpackDeflate, OutputRoomIsCheckedToTheLastByte) {
    const Bytes input = SampleText(2000);
    const Bytes expected = Compress(input, 9);
    for (size_t room : {expected.size(), expected.size() - 1, size_t(5), size_t(0)}) {
        Bytes out(room + 16, 0xEE);
        CoilpackDeflate deflate(nullptr, 9);
        deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
        deflate.SetOutputBuffer(out.data(), uint32_t(room));
        const bool fits = room >= expected.size();
        EXPECT_EQ(deflate.Exec(0), fits ? CoilpackDeflate::STREAM_END : CoilpackDeflate::STREAM_ERROR) << room;
        EXPECT_EQ(deflate.GetOutputBytes(), fits ? expected.size() : 0u) << room;
        EXPECT_EQ(deflate.GetOutputBuffer(), out.data() + (fits ? expected.size() : 0)) << room;
        EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](uint8_t b) { return b == 0xEE; })) << room;
    }
}

TEST(CoilpackDeflate, WorkBufferIsSizedByTheLevelAndKeptUntilEnd) {
    for (uint32_t level = 0; level < 10; ++level) {
        RecordingAllocator allocator;
        const Bytes input = SampleText(700);
        Bytes out(1000);
        {
            CoilpackDeflate deflate(&allocator, level);
            for (int i = 0; i < 2; ++i) {
                deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
                deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
                EXPECT_EQ(deflate.Exec(0), CoilpackDeflate::STREAM_END);
            }
            ASSERT_EQ(allocator.allocs.size(), 1u) << level;
            EXPECT_EQ(allocator.allocs[0].size, (gQMapTable[level].mMask + 1 + 16384) * 4) << level;
            EXPECT_EQ(allocator.allocs[0].align, 16u);
            EXPECT_EQ(allocator.allocs[0].name, "zt::core::codec::CoilpackDeflate::Hash & link temp buffer");
            EXPECT_EQ(allocator.allocs[0].flags, Qe::Allocator::MEM_TEMP);
            deflate.End();
            EXPECT_EQ(allocator.live, 0);
        }
    }
}

TEST(CoilpackDeflate, LevelsAboveNineActAsNine) {
    const Bytes input = SampleText(3000);
    EXPECT_EQ(Compress(input, 12), Compress(input, 9));
}

TEST(CoilpackDeflate, TheCoilpackJobCompressesAsExecWould) {
    const Bytes input = SampleText(4000);
    Bytes out(5000);
    Qe::Jobs::Job job("provider");  // made first so that it outlives the codec holding it, as it must
    CoilpackDeflate deflate(nullptr, 1);
    deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
    deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    job.mEntryPoint.SetPriority(Qe::Jobs::JOB_PRIORITY_HIGH);
    deflate.SetJob(&job, 0);
    EXPECT_STREQ(job.mEntryPoint.mName, "Coilpack");
    ASSERT_NE(job.mEntryPoint.mLocalJob, nullptr);
    EXPECT_EQ(deflate.GetOutputBytes(), 0u);  // nothing runs until the job does
    job.mEntryPoint.mLocalJob(job.mParams[0], job.mParams[1], job.mParams[2], job.mParams[3]);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + deflate.GetOutputBytes()), Compress(input, 1));
}

// The job runs later than SetJob: it must compress at the level in force then, with a work buffer
// of that level's size.
TEST(CoilpackDeflate, TheJobUsesTheLevelInForceWhenItRuns) {
    RecordingAllocator allocator;
    const Bytes input = SampleText(40000);
    Bytes out(CoilpackDeflate::WorstCaseSize(input.size()));
    CoilpackDeflate deflate(&allocator, 1);
    Qe::Jobs::Job job("provider");
    deflate.SetJob(&job, 0);
    deflate.Init(9);
    deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
    deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    job.mEntryPoint.mLocalJob(job.mParams[0], job.mParams[1], job.mParams[2], job.mParams[3]);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + deflate.GetOutputBytes()), Compress(input, 9));
    ASSERT_FALSE(allocator.allocs.empty());
    EXPECT_EQ(allocator.allocs.back().size, (gQMapTable[9].mMask + 1 + 16384) * 4);
    deflate.End();
    EXPECT_EQ(allocator.live, 0);
}

// End frees the work buffer and lets go of the job: running it afterwards touches nothing.
TEST(CoilpackDeflate, AJobRunAfterEndDoesNothing) {
    RecordingAllocator allocator;
    const Bytes input = SampleText(4000);
    Bytes out(5000, 0xEE);
    CoilpackDeflate deflate(&allocator, 5);
    deflate.SetInputBuffer(input.data(), uint32_t(input.size()));
    deflate.SetOutputBuffer(out.data(), uint32_t(out.size()));
    Qe::Jobs::Job job("provider");
    deflate.SetJob(&job, 0);
    deflate.End();
    EXPECT_EQ(allocator.live, 0);
    job.mEntryPoint.mLocalJob(job.mParams[0], job.mParams[1], job.mParams[2], job.mParams[3]);
    EXPECT_EQ(out, Bytes(5000, 0xEE));
    EXPECT_EQ(deflate.GetOutputBytes(), 0u);
    EXPECT_EQ(allocator.live, 0);
}

}  // namespace
