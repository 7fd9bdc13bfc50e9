#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/OS.h"
#include "tests/support/TestPlatform.h"

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('A' + i % 26);
    return s;
}

class Disc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        using corvalo::test::WriteDiscFile;
        WriteDiscFile("dvd/data/Anim.abin", Pattern(100));
        WriteDiscFile("dvd/data/sub/deep.txt", "deep");
        WriteDiscFile("dvd/readme.txt", "hello");
        WriteDiscFile("dvd/timing/near.bin", Pattern(8192));
        WriteDiscFile("dvd/timing/vanishing.bin", Pattern(8192));
        std::filesystem::path outside = corvalo::test::WriteDiscFile("secret.txt", "secret");
        std::error_code ec;
        std::filesystem::create_symlink(outside, corvalo::test::DiscPath() / "dvd/link.txt", ec);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "dvd").string());
        DVDInit();
    }
    void TearDown() override { platform::dvd::InjectDriveStatus(DVD_STATE_END, 0); }
};

TEST_F(Disc, PathsFindEntriesWhateverTheirCase) {
    struct Case {
        const char* path;
        bool found;
    };
    const Case cases[] = {
        {"data/Anim.abin", true},  {"/DATA/anim.ABIN", true}, {"data//sub/./deep.txt", true},
        {"readme.txt", true},      {"data", true},            {"missing.bin", false},
        {"data/../readme.txt", false}, {"../secret.txt", false}, {"link.txt", false},
        {"readme.txt/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DVDConvertPathToEntrynum(c.path) >= 0, c.found) << c.path;
    EXPECT_EQ(DVDConvertPathToEntrynum("data/anim.abin"), DVDConvertPathToEntrynum("DATA/ANIM.ABIN"));
    DVDFileInfo info;
    EXPECT_FALSE(DVDFastOpen(DVDConvertPathToEntrynum("data"), &info)) << "a folder is not a file";
    ASSERT_TRUE(DVDOpen("data/anim.abin", &info));
    EXPECT_EQ(info.length, 100u);
}

// A read and what its completion saw; the file info comes first so the callback finds the rest.
struct Request {
    DVDFileInfo info;
    OSSemaphore done;
    std::atomic<int32_t> result{0};
    std::atomic<bool> asInterrupt{false};
    std::vector<int>* order = nullptr;
};

void OnRead(int32_t result, DVDFileInfo* info) {
    auto* r = reinterpret_cast<Request*>(info);
    r->result = result;
    bool wereEnabled = OSDisableInterrupts();
    OSRestoreInterrupts(wereEnabled);
    r->asInterrupt = !wereEnabled;
    if (r->order) r->order->push_back(info->cb.priority);
    OSSignalSemaphore(&r->done);
}

TEST_F(Disc, ReadsWholeUnitsAndZeroFillsPastTheEnd) {
    Request r;
    OSInitSemaphore(&r.done, 0);
    ASSERT_TRUE(DVDOpen("data/Anim.abin", &r.info));
    alignas(32) uint8_t buffer[128];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffer, 128, 4, OnRead, 2));
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(r.result.load(), 128);
    EXPECT_TRUE(r.asInterrupt.load()) << "completion callbacks run as interrupts";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 96), Pattern(100).substr(4));
    for (int i = 96; i < 128; ++i) EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(DVDGetCommandBlockStatus(&r.info.cb), DVD_STATE_END);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
}

TEST_F(Disc, TransfersTheDriveCannotTakeAreRefused) {
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data/Anim.abin", &info));
    alignas(32) uint8_t buffer[96];
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer + 4, 32, 0, OnRead, 2)) << "unaligned address";
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 20, 0, OnRead, 2)) << "partial unit";
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 32, 2, OnRead, 2)) << "offset not a multiple of 4";
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 32, 0, OnRead, 4)) << "no such priority";
    // The host drive's own transfer waives the address rule and no other.
    EXPECT_FALSE(platform::dvd::ReadAsyncPrioAnyAddress(&info, buffer + 4, 20, 0, OnRead, 2)) << "partial unit";
    EXPECT_FALSE(platform::dvd::ReadAsyncPrioAnyAddress(&info, buffer + 4, 32, 2, OnRead, 2)) << "offset not a multiple of 4";
    EXPECT_FALSE(platform::dvd::ReadAsyncPrioAnyAddress(&info, buffer + 4, 32, 0, OnRead, 4)) << "no such priority";
}

TEST_F(Disc, TheHostDriveCanTransferIntoAnyAddress) {
    Request r;
    OSInitSemaphore(&r.done, 0);
    ASSERT_TRUE(DVDOpen("data/Anim.abin", &r.info));
    alignas(32) static uint8_t buffer[128];
    std::memset(buffer, 0xEE, sizeof buffer);
    platform::dvd::ClearTransfers();
    ASSERT_TRUE(platform::dvd::ReadAsyncPrioAnyAddress(&r.info, buffer + 5, 64, 8, OnRead, 2));
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(r.result.load(), 64);
    EXPECT_TRUE(r.asInterrupt.load());
    EXPECT_EQ(buffer[4], 0xEE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 5), 64), Pattern(100).substr(8, 64));
    EXPECT_EQ(buffer[69], 0xEE);
    ASSERT_EQ(platform::dvd::TransferCount(), 1);
    EXPECT_EQ(platform::dvd::Transfer(0).address, reinterpret_cast<uintptr_t>(buffer + 5));
    EXPECT_EQ(platform::dvd::RefusedTransferCount(), 0);
}

TEST_F(Disc, AFaultyDriveHoldsReadsThenServesThemByPriority) {
    Request requests[4];
    alignas(32) static uint8_t buffers[4][32];
    std::vector<int> order;
    const int priorities[4] = {3, 1, 0, 2};
    platform::dvd::ClearTransfers();
    platform::dvd::InjectDriveStatus(DVD_STATE_COVER_OPEN, 3);
    for (int i = 0; i < 4; ++i) {
        Request& r = requests[i];
        OSInitSemaphore(&r.done, 0);
        r.order = &order;
        ASSERT_TRUE(DVDOpen("readme.txt", &r.info));
        ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffers[i], 32, 0, OnRead, priorities[i]));
    }
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(platform::dvd::TransferCount(), 0) << "held while the drive reports a fault";
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
    for (Request& r : requests) OSWaitSemaphore(&r.done);
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[0]), 5), "hello");
}

TEST_F(Disc, TransfersRecordTheirDestinationAndRefusalsAreCounted) {
    Request r;
    OSInitSemaphore(&r.done, 0);
    ASSERT_TRUE(DVDOpen("data/Anim.abin", &r.info));
    alignas(32) static uint8_t buffer[96];
    platform::dvd::ClearTransfers();
    EXPECT_FALSE(DVDReadAsyncPrio(&r.info, buffer + 1, 32, 0, OnRead, 2));
    EXPECT_EQ(platform::dvd::RefusedTransferCount(), 1);
    ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffer + 32, 64, 32, OnRead, 2));
    OSWaitSemaphore(&r.done);
    ASSERT_EQ(platform::dvd::TransferCount(), 1);
    platform::dvd::TransferRecord t = platform::dvd::Transfer(0);
    EXPECT_EQ(t.offset, 32u);
    EXPECT_EQ(t.length, 64u);
    EXPECT_EQ(t.address, reinterpret_cast<uintptr_t>(buffer + 32));
    platform::dvd::ClearTransfers();
    EXPECT_EQ(platform::dvd::RefusedTransferCount(), 0);
}

TEST_F(Disc, AFaultCanStartAfterSomeTransfers) {
    Request r;
    OSInitSemaphore(&r.done, 0);
    ASSERT_TRUE(DVDOpen("readme.txt", &r.info));
    alignas(32) static uint8_t buffer[32];
    platform::dvd::InjectDriveStatusAfterTransfers(2, DVD_STATE_COVER_OPEN, 2);
    ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffer, 32, 0, OnRead, 2));
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END) << "one transfer: not yet";
    ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffer, 32, 0, OnRead, 2));
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN) << "seen as the second one completes";
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
}

TEST_F(Disc, DirectoriesListTheirOwnEntries) {
    DVDDir dir;
    ASSERT_TRUE(DVDOpenDir("data", &dir));
    std::vector<std::string> names;
    DVDDirEntry entry;
    while (DVDReadDir(&dir, &entry)) names.push_back(std::string(entry.name) + (entry.isDir ? "/" : ""));
    DVDCloseDir(&dir);
    EXPECT_EQ(names, std::vector<std::string>({"Anim.abin", "sub/"}));
    EXPECT_FALSE(DVDOpenDir("readme.txt", &dir));
    EXPECT_FALSE(DVDOpenDir("nowhere", &dir));
}

// Under the virtual clock a read completes at a console time that does not depend on the host: the
// drive's thread holds the clock while it reads, so a slow host and a fast one deliver every
// completion, and every failure, at the same console time.
struct TimedRead {
    const char* path;
    int32_t length;
    int32_t offset;
};

std::vector<OSTime> ReadDurations(const std::vector<TimedRead>& reads, uint32_t hostLagMicroseconds,
                                  std::vector<int32_t>* results) {
    platform::dvd::SetHostReadLag(hostLagMicroseconds);
    std::vector<OSTime> durations;
    alignas(32) static uint8_t buffer[8192];
    for (const TimedRead& t : reads) {
        Request r;
        OSInitSemaphore(&r.done, 0);
        EXPECT_TRUE(DVDOpen(t.path, &r.info)) << t.path;
        const OSTime start = OSGetTime();
        EXPECT_TRUE(DVDReadAsyncPrio(&r.info, buffer, t.length, t.offset, OnRead, 2));
        OSWaitSemaphore(&r.done);
        durations.push_back(OSGetTime() - start);
        results->push_back(r.result.load());
    }
    platform::dvd::SetHostReadLag(0);
    return durations;
}

void Tick(OSAlarm*, OSContext*) {}

TEST_F(Disc, AReadTakesTheSameConsoleTimeOnASlowHost) {
    const std::vector<TimedRead> reads = {
        {"timing/near.bin", 2048, 0}, {"timing/near.bin", 4096, 4096}, {"readme.txt", 32, 0}};
    // A timer runs beside the reads, as the retraces do in the game: it must not get ahead of them.
    OSAlarm tick;
    OSCreateAlarm(&tick);
    OSSetPeriodicAlarm(&tick, OSGetTime(), OSMicrosecondsToTicks(100), Tick);
    std::vector<int32_t> results;
    const std::vector<OSTime> idle = ReadDurations(reads, 0, &results);
    const std::vector<OSTime> slow = ReadDurations(reads, 20000, &results);
    OSCancelAlarm(&tick);
    ASSERT_EQ(idle.size(), reads.size());
    EXPECT_EQ(idle, slow) << "a slow host moved the console time of a completion";
    for (int32_t result : results) EXPECT_GT(result, 0);
}

TEST_F(Disc, AReadOfAFileGoneFromTheHostFailsAtTheSameConsoleTime) {
    const std::vector<TimedRead> reads = {{"timing/vanishing.bin", 4096, 0}};
    std::vector<int32_t> results;
    const std::vector<OSTime> before = ReadDurations(reads, 0, &results);
    std::filesystem::remove(corvalo::test::DiscPath() / "dvd/timing/vanishing.bin");
    const std::vector<OSTime> after = ReadDurations(reads, 20000, &results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_GT(results[0], 0);
    EXPECT_EQ(results[1], DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(after, before) << "the failure is reported when the read would have ended";
}

// The modelled drive: a read that goes on from where the last ended only transfers; any other
// seeks, for the settle time plus the distance's share of the full stroke, as long back as forward.
TEST(DiscTiming, AReadTakesItsSeekAndItsTransferAtTheDrivesRate) {
    using namespace platform::dvd;
    const OSTime second = OSSecondsToTicks(1);
    const OSTime settle = OSMillisecondsToTicks(kSeekSettleMilliseconds);
    const OSTime stroke = OSMillisecondsToTicks(kFullStrokeMilliseconds);
    struct Case {
        const char* name;
        uint64_t head, start;
        uint32_t length;
        OSTime ticks;
    };
    const Case cases[] = {
        {"on from the last read: the transfer only", 4096, 4096, kTransferBytesPerSecond, second},
        {"nothing to move: no time", 64, 64, 0, 0},
        {"half the stroke forward", 0, kFullStrokeBytes / 2, 0, settle + (stroke - settle) / 2},
        {"half the stroke back", kFullStrokeBytes, kFullStrokeBytes / 2, 0, settle + (stroke - settle) / 2},
        {"past the stroke: the full stroke", 0, 3 * kFullStrokeBytes, kTransferBytesPerSecond / 2, stroke + second / 2},
        {"a byte away: the settle time", 100, 101, 0, settle},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadTicks(c.head, c.start, c.length), c.ticks) << c.name;
}

// With the timing on, the drive adds to each completion what the model says for the read's place:
// a read on from the last only its transfer, one back over the file a seek as well; off, nothing.
TEST_F(Disc, WithTheTimingOnACompletionComesTheModelsTimeLater) {
    const std::vector<TimedRead> reads = {
        {"timing/near.bin", 2048, 0}, {"timing/near.bin", 4096, 2048}, {"timing/near.bin", 2048, 0}};
    std::vector<int32_t> results;
    const std::vector<OSTime> off = ReadDurations(reads, 0, &results);
    platform::dvd::SetReadTiming(true);
    const std::vector<OSTime> on = ReadDurations(reads, 0, &results);
    platform::dvd::SetReadTiming(false);
    const std::vector<OSTime> offAgain = ReadDurations(reads, 0, &results);
    ASSERT_EQ(on.size(), reads.size());
    EXPECT_EQ(offAgain, off) << "switched off, the reads take no drive time again";
    EXPECT_GE(on[0] - off[0], platform::dvd::ReadTicks(0, 0, 2048)) << "the first read goes to the file";
    EXPECT_EQ(on[1] - off[1], platform::dvd::ReadTicks(2048, 2048, 4096)) << "on from the first: no seek";
    EXPECT_EQ(on[2] - off[2], platform::dvd::ReadTicks(6144, 0, 2048)) << "back to the file's start";
    for (int32_t result : results) EXPECT_GT(result, 0);
}

// A read counts as done only when its completion is delivered, in a step of the clock: however
// soon the host has read it, a poll of the drive or of the block sees it busy until then.
TEST_F(Disc, AReadStaysBusyUntilItsCompletionIsDelivered) {
    Request r;
    OSInitSemaphore(&r.done, 0);
    ASSERT_TRUE(DVDOpen("readme.txt", &r.info));
    alignas(32) static uint8_t buffer[32];
    ASSERT_TRUE(DVDReadAsyncPrio(&r.info, buffer, 32, 0, OnRead, 2));
    // Host time only: the drive's thread reads meanwhile; its completion waits for a step.
    const int32_t transfers = platform::dvd::TransferCount();
    for (int i = 0; i < 200 && platform::dvd::TransferCount() == transfers; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DVDGetCommandBlockStatus(&r.info.cb), DVD_STATE_BUSY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(DVDGetCommandBlockStatus(&r.info.cb), DVD_STATE_END);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    EXPECT_EQ(r.result.load(), 32);
}

}  // namespace
