#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TwMalloc/AllocationRecorder.h"
#include "TwMalloc/GeneralAllocator.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "tests/support/TestPlatform.h"

using Qe::Allocator::AllocationRecorder;
using Qe::Allocator::GeneralAllocator;

namespace {

// Collects OSReport lines while it lives.
struct ReportCapture {
    ReportCapture() {
        platform::os::SetReportSink([](std::string_view text, void* ctx) { static_cast<std::string*>(ctx)->append(text); },
                                    &text);
    }
    ~ReportCapture() { platform::os::SetReportSink(nullptr, nullptr); }
    std::string text;
};

constexpr uint32_t kCoreSize = 1 << 20;

TEST(AllocationRecorder, PlaysARecordingBackAgainstAGeneralAllocator) {
    const char recording[] =
        "m 0x10000000 100 0\n"
        "a 0x10001000 200 64 1\n"
        "o 0x10002000 50 16 8\n"
        "c 0x10003000 10 12\n"
        "r 0x10004000 0x10000000 3000 0\n"
        "f 0x10001000\n";
    void* core = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    ReportCapture reports;
    AllocationRecorder recorder;
    ASSERT_TRUE(recorder.InitPlayback(recording, sizeof recording - 1, AllocationRecorder::kPlaybackAllocatorTypeGeneral,
                                      core, kCoreSize));
    int steps = 0;
    while (recorder.PlaybackStep()) ++steps;
    EXPECT_EQ(steps, 5) << "the last step reports that nothing remains";
    EXPECT_EQ(recorder.GetCurrentEventCount(), 6u);
    EXPECT_EQ(reports.text, "");
    GeneralAllocator* ga = recorder.GetPlaybackGeneralAllocator();
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(recorder.GetPlaybackAddress(0x10000000), nullptr) << "reallocated away";
    EXPECT_EQ(recorder.GetPlaybackAddress(0x10001000), nullptr) << "freed";
    void* aligned = recorder.GetPlaybackAddress(0x10002000);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(aligned) + 8) % 16, 0u);
    void* grown = recorder.GetPlaybackAddress(0x10004000);
    ASSERT_NE(grown, nullptr);
    EXPECT_GE(ga->GetUsableSize(grown), 3000u);
    EXPECT_NE(recorder.GetPlaybackAddress(0x10003000), nullptr);
    EXPECT_TRUE(ga->ValidateHeap());
}

TEST(AllocationRecorder, MalformedLinesAreReportedAndSkipped) {
    const char recording[] =
        "m 0x10000000 100\n"          // flags may be missing
        "m 0x10000100\n"              // no size
        "m 0x1234 100 0\n"            // not a pointer
        "m 0x10000200 1073741824 0\n" // too large
        "x 1 2 3\n"                   // unknown event
        "m zz 5 0\n"
        "f 0x10000300\n"              // never allocated
        "f 0x10000000 extra\n"
        "\x01\x02\n"
        "m 0x10000400 0123456789012345678901234 0\n"
        "m 0x10000500 16 0\n";
    void* core = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    ReportCapture reports;
    AllocationRecorder recorder;
    ASSERT_TRUE(recorder.InitPlayback(recording, sizeof recording - 1, AllocationRecorder::kPlaybackAllocatorTypeGeneral,
                                      core, kCoreSize));
    while (recorder.PlaybackStep()) {
    }
    EXPECT_NE(recorder.GetPlaybackAddress(0x10000000), nullptr);
    EXPECT_NE(recorder.GetPlaybackAddress(0x10000500), nullptr) << "playback goes on after bad lines";
    EXPECT_NE(reports.text.find("Bad record (event #2): m 0x10000100."), std::string::npos) << reports.text;
    EXPECT_NE(reports.text.find("Bad record (event #3): m 0x1234 100 0."), std::string::npos);
    EXPECT_NE(reports.text.find("Bad record (event #4)"), std::string::npos);
    EXPECT_NE(reports.text.find("Bad record (event #5): x 1 2 3."), std::string::npos);
    EXPECT_NE(reports.text.find("Bad record (event #6)"), std::string::npos);
    EXPECT_NE(reports.text.find("Pointer not found for Free: 0x10000300 (event #7)."), std::string::npos) << reports.text;
    EXPECT_NE(reports.text.find("Bad record (event #8)"), std::string::npos);
    EXPECT_NE(reports.text.find("Bad record (event #9)"), std::string::npos);
    EXPECT_EQ(recorder.GetPlaybackAddress(0x10000400), nullptr);
    EXPECT_TRUE(recorder.GetPlaybackGeneralAllocator()->ValidateHeap());
}

TEST(AllocationRecorder, AFailedAllocationIsReported) {
    const char recording[] = "m 0x10000000 900000 0\nm 0x10010000 900000 0\n";
    void* core = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    ReportCapture reports;
    AllocationRecorder recorder;
    ASSERT_TRUE(recorder.InitPlayback(recording, sizeof recording - 1, AllocationRecorder::kPlaybackAllocatorTypeGeneral,
                                      core, kCoreSize));
    while (recorder.PlaybackStep()) {
    }
    EXPECT_NE(reports.text.find("Failure of Malloc(900000) (event #2)."), std::string::npos) << reports.text;
}

// A recording made while a real allocator runs plays back without complaint.
TEST(AllocationRecorder, RecordsToAFileThatPlaysBack) {
    std::string path = (corvalo::test::DiscPath() / "recording.txt").string();
    void* recordedCore = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    GeneralAllocator ga(recordedCore, kCoreSize);
    {
        AllocationRecorder recorder;
        ASSERT_TRUE(recorder.Init(AllocationRecorder::kModeRecord, path.c_str()));
        std::vector<void*> blocks;
        for (int i = 0; i < 50; ++i) {
            void* p = ga.Malloc(size_t(i * 37 % 900), i % 2);
            recorder.RecordMalloc(p, size_t(i * 37 % 900), i % 2);
            blocks.push_back(p);
        }
        void* q = ga.MallocAligned(100, 128, 0);
        recorder.RecordMallocAligned(q, 100, 128, 0, 0);
        void* r = ga.Realloc(blocks[3], 2000);
        recorder.RecordRealloc(r, blocks[3], 2000, 0);
        blocks[3] = r;
        void* z = ga.Calloc(4, 25);
        recorder.RecordCalloc(z, 4, 25, 0);
        for (size_t i = 0; i < blocks.size(); i += 2) {
            ga.Free(blocks[i]);
            recorder.RecordFree(blocks[i]);
        }
        EXPECT_EQ(recorder.GetCurrentEventCount(), 50u + 3 + 25);
    }
    void* playbackCore = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    ReportCapture reports;
    AllocationRecorder player;
    ASSERT_TRUE(player.Init(AllocationRecorder::kModePlayback, path.c_str(), AllocationRecorder::kPlaybackAllocatorTypeGeneral,
                            playbackCore, kCoreSize));
    while (player.PlaybackStep()) {
    }
    EXPECT_EQ(player.GetCurrentEventCount(), 50u + 3 + 25);
    EXPECT_EQ(reports.text, "");
    EXPECT_TRUE(player.GetPlaybackGeneralAllocator()->ValidateHeap());
    AllocationRecorder missing;
    EXPECT_FALSE(missing.Init(AllocationRecorder::kModePlayback, (corvalo::test::DiscPath() / "none.txt").string().c_str()));
}

}  // namespace

namespace {

TEST(AllocationRecorder, PlaysBackOnTheDebugAllocator) {
    const char recording[] = "m 0x10000000 100 0\nr 0x10004000 0x10000000 3000 0\nc 0x10005000 3 7\nf 0x10004000\n";
    void* core = OSAllocFromMEM2ArenaLo(kCoreSize, 4096);
    ReportCapture reports;
    AllocationRecorder recorder;
    ASSERT_TRUE(recorder.InitPlayback(recording, sizeof recording - 1,
                                      AllocationRecorder::kPlaybackAllocatorTypeGeneralDebug, core, kCoreSize));
    while (recorder.PlaybackStep()) {
    }
    EXPECT_EQ(reports.text, "");
    auto* zeroed = static_cast<uint8_t*>(recorder.GetPlaybackAddress(0x10005000));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(zeroed[i], 0);
    EXPECT_EQ(recorder.GetPlaybackAddress(0x10004000), nullptr);
    EXPECT_TRUE(recorder.GetPlaybackGeneralAllocator()->ValidateHeap());
}

}  // namespace

namespace {

TEST(AllocationRecorder, AStepBeforeAnySetUpPlaysTheDefaultRecording) {
    std::filesystem::path dir = corvalo::test::DiscPath() / "default-recording";
    std::filesystem::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir / AllocationRecorder::kDefaultStreamName).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("f 0x10000000\r\n\r\nm 0x10000100 10\n", f);
        std::fclose(f);
    }
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ReportCapture reports;
    AllocationRecorder recorder;
    EXPECT_TRUE(recorder.PlaybackStep());
    std::filesystem::current_path(previous);
    EXPECT_EQ(recorder.GetMode(), AllocationRecorder::kModePlayback);
    EXPECT_EQ(recorder.GetTotalEventCount(), 2u);
    EXPECT_EQ(reports.text, "Pointer not found for Free: 0x10000000 (event #1).\n");
    EXPECT_FALSE(recorder.PlaybackStep());
    EXPECT_NE(reports.text.find("Failure of Malloc(10) (event #2)."), std::string::npos) << "a general allocator without core";
    AllocationRecorder nothing;  // no default recording where it looks
    EXPECT_FALSE(nothing.PlaybackStep());
}

}  // namespace
