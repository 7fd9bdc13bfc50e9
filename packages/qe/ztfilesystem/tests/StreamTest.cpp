#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"
#include "ztfilesystem/Stream.h"

namespace {

using namespace zt::core::filesys;
using fstest::Fs;
using fstest::PatternByte;

constexpr uint32_t kFiveSize = 5000;
constexpr uint32_t kFortySize = 40000;

void SetUpDisc() {
    static bool done = [] {
        Fs();
        std::vector<uint8_t> bytes(kFortySize);
        for (uint32_t i = 0; i < kFortySize; ++i) bytes[i] = PatternByte(i);
        corvalo::test::WriteDiscFile("fsdisc/stream/forty.bin", bytes);
        bytes.resize(kFiveSize);
        corvalo::test::WriteDiscFile("fsdisc/stream/five.bin", bytes);
        // The disc's file table is built from the folder, so it is built again with these.
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "fsdisc").string());
        return true;
    }();
    (void)done;
}

bool MatchesFile(const ChunkInfo* ci, uint64_t fileOffset) {
    for (uint32_t i = 0; i < ci->size; ++i)
        if (ci->pData[i] != PatternByte(fileOffset + i)) return false;
    return true;
}

// Polls as a consumer on the main thread does: each pass sleeps, so the clock moves.
bool WaitUntil(auto done) {
    for (int i = 0; i < 100000; ++i) {
        if (done()) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return done();
}

struct Taken {
    int32_t reqId;
    uint32_t size;
    uint64_t offset;  // in its source
    bool matches;
};

// Takes and releases chunks until the tap reaches the end of the stream.
std::vector<Taken> Drain(TapStruct* tap, std::vector<int32_t> ids = {}, std::vector<uint64_t> starts = {}) {
    std::vector<Taken> out;
    std::vector<uint64_t> offsets(ids.size(), 0);
    for (size_t i = 0; i < starts.size() && i < offsets.size(); ++i) offsets[i] = starts[i];
    WaitUntil([&] {
        while (ChunkInfo* ci = tap->GetChunk()) {
            uint64_t offset = 0;
            for (size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == ci->reqId) {
                    offset = offsets[i];
                    offsets[i] += ci->size;
                }
            out.push_back({ci->reqId, ci->size, offset, MatchesFile(ci, offset)});
            tap->ReleaseChunk(ci);
        }
        return tap->IsEndOfStream();
    });
    return out;
}

class Streams : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpDisc();
        Fs().SetCWD("dvd:");
        ASSERT_TRUE(Fs().SetSearchPath("dvd:"));
    }
    TapStruct* Make(int32_t requests, uint32_t bufferSize, int32_t block = 0, StreamParseFunction parse = nullptr,
                    uint32_t requestFlags = 0) {
        buffer.assign(bufferSize, 0);
        TapStruct* tap = Stream::Create(requests, buffer.data(), int32_t(bufferSize), block, parse, nullptr, requestFlags);
        EXPECT_NE(tap, nullptr);
        return tap;
    }
    std::vector<uint8_t> buffer;
};

TEST_F(Streams, CreationSetsTheFirstTapAndTheReadBlock) {
    struct Case {
        uint32_t bufferSize;
        int32_t block;
        int32_t expected;
    };
    const Case cases[] = {{96 * 1024, 0, 16 * 1024}, {100000, 0, 18432}, {96 * 1024, 4096, 4096}, {6000, 0, 2048}};
    for (const Case& c : cases) {
        TapStruct* tap = Make(4, c.bufferSize, c.block);
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->stream->readblocksize, c.expected) << c.bufferSize;
        EXPECT_EQ(tap->stream->id, kStreamId);
        EXPECT_EQ(tap->TapNum(), 1);
        EXPECT_EQ(tap->GetState(), 0);
        EXPECT_TRUE(tap->IsEndOfStream());
        EXPECT_EQ(tap->stream->prioritylow, -1000);
        EXPECT_EQ(tap->stream->priorityhigh, 1000);
        TapStruct* second = tap->CreateTap();
        EXPECT_EQ(second->TapNum(), 2);
        EXPECT_EQ(second->stream, tap->stream);
        tap->Destroy();
    }
    std::vector<uint8_t> small(64);
    EXPECT_EQ(Stream::Create(4, small.data(), 64, 0, nullptr, nullptr, 0), nullptr) << "no room for one block";
    EXPECT_EQ(Stream::Create(257, small.data(), 64, 16, nullptr, nullptr, 0), nullptr) << "ids hold 256 records";
    EXPECT_EQ(Stream::Create(4, nullptr, 1 << 16, 0, nullptr, nullptr, 0), nullptr);
}

TEST_F(Streams, TheDefaultParserCutsTwoKilobyteChunks) {
    TapStruct* tap = Make(4, 96 * 1024);
    int32_t id = tap->QueueFile("stream/five.bin", 0);
    ASSERT_NE(id, 0);
    std::vector<Taken> taken = Drain(tap, {id});
    ASSERT_EQ(taken.size(), 3u);
    const uint32_t sizes[] = {2048, 2048, 904};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(taken[i].size, sizes[i]);
        EXPECT_EQ(taken[i].reqId, id);
        EXPECT_TRUE(taken[i].matches) << i;
    }
    EXPECT_EQ(tap->GetState(), 0);
    tap->Destroy();

    // The same from memory; with the drop flag the unparsed tail is not delivered.
    std::vector<uint8_t> bytes(kFiveSize);
    for (uint32_t i = 0; i < kFiveSize; ++i) bytes[i] = PatternByte(i);
    tap = Make(4, 96 * 1024);
    id = tap->QueueMem(bytes.data(), kFiveSize);
    taken = Drain(tap, {id});
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[2].size, 904u);
    EXPECT_TRUE(taken[2].matches);
    id = tap->QueueFile("stream/five.bin", 0, nullptr, nullptr, kStreamRequestDropTail);
    taken = Drain(tap, {id});
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].size, 2048u);
    tap->Destroy();
}

TEST_F(Streams, AMemorySourceStartsWithDefinedFlagsAndNoGettableBytes) {
    // One record only, so the memory source reuses the record a dropping file source had.
    TapStruct* tap = Make(1, 96 * 1024);
    int32_t fileId = tap->QueueFile("stream/five.bin", 0, nullptr, nullptr, kStreamRequestDropTail);
    ASSERT_TRUE(WaitUntil([&] { return tap->GetState() == 0; }));
    EXPECT_EQ(tap->Gettable(fileId), 4096);
    ChunkInfo* held = tap->GetChunk();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(tap->Gettable(fileId), 2048);
    tap->Kill();  // the record goes back with a count and flags left in it
    tap->ReleaseChunk(held);
    EXPECT_EQ(tap->Gettable(), 0);

    std::vector<uint8_t> bytes(kFiveSize);
    for (uint32_t i = 0; i < kFiveSize; ++i) bytes[i] = PatternByte(i);
    int32_t memId = tap->QueueMem(bytes.data(), kFiveSize);
    ASSERT_NE(memId, 0) << "the killed record is free again";
    EXPECT_EQ(memId & 0xFF, fileId & 0xFF);
    EXPECT_NE(memId, fileId);
    EXPECT_EQ(tap->Gettable(memId), int32_t(kFiveSize)) << "no count carried over";
    std::vector<Taken> taken = Drain(tap, {memId});
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[2].size, 904u) << "the stream's own flags, not the last source's";
    tap->Destroy();
}

TEST_F(Streams, RequestIdsAndLimits) {
    TapStruct* tap = Make(2, 96 * 1024);
    std::vector<uint8_t> bytes(100, 7);
    tap->Kill();  // nothing queued: nothing happens
    int32_t a = tap->QueueFile("stream/forty.bin", 0);
    int32_t b = tap->QueueMem(bytes.data(), 100);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a & 0xFF, b & 0xFF);
    EXPECT_NE(a & ~0xFF, 0);
    EXPECT_EQ(tap->QueueMem(bytes.data(), 100), 0) << "no free record";
    EXPECT_EQ(tap->QueueFile(std::string(300, 'x').c_str(), 0), 0) << "a name longer than the record holds";
    EXPECT_EQ(tap->GetRequestState(12345), REQUESTSTATE_FREE) << "stale id";
    EXPECT_EQ(tap->Gettable(12345), 0);
    Drain(tap);
    EXPECT_EQ(tap->GetRequestState(b), REQUESTSTATE_COMPLETED);
    tap->Destroy();
}

TEST_F(Streams, AStartPositionIsReadFromTheWordBelowAndSkipped) {
    TapStruct* tap = Make(2, 96 * 1024);
    int32_t id = tap->QueueFile("stream/five.bin", 1030);
    std::vector<Taken> taken = Drain(tap);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].size, 2048u);
    EXPECT_EQ(taken[1].size, 5000u - 1030 - 2048);
    (void)id;
    tap->Destroy();

    // The data itself starts at byte 1030, although the read began at 1028.
    tap = Make(2, 96 * 1024);
    tap->QueueFile("stream/five.bin", 1030);
    ASSERT_TRUE(WaitUntil([&] { return tap->Gettable() > 0; }));
    ChunkInfo* ci = tap->GetChunk();
    ASSERT_NE(ci, nullptr);
    EXPECT_TRUE(MatchesFile(ci, 1030));
    tap->ReleaseChunk(ci);
    tap->Destroy();

    // The scripted device records where reads start.
    fstest::Scripted().TakeReads();
    tap = Make(2, 96 * 1024);
    tap->QueueFile("test:/0", 1030);
    ASSERT_TRUE(WaitUntil([&] { return tap->Gettable() > 0; }));
    std::vector<fstest::ScriptedDriver::ReadLog> reads = fstest::Scripted().TakeReads();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].location, 1028u);
    EXPECT_EQ(reads[0].size, 16384u);
    tap->Destroy();
}

TEST_F(Streams, CancellingARequestMidStream) {
    // A small ring: forty.bin cannot be held whole, so most of it is still to come.
    TapStruct* tap = Make(4, 12 * 1024, 2048);
    int32_t forty = tap->QueueFile("stream/forty.bin", 0);
    int32_t five = tap->QueueFile("stream/five.bin", 0);
    ASSERT_TRUE(WaitUntil([&] { return tap->GetState() == 2; })) << "reading stops when the ring is full";
    ChunkInfo* first = tap->GetChunk();
    ChunkInfo* second = tap->GetChunk();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->reqId, forty);
    EXPECT_TRUE(MatchesFile(first, 0));
    EXPECT_TRUE(MatchesFile(second, 2048));
    EXPECT_GT(tap->Gettable(), 0);
    EXPECT_EQ(tap->TapRequestId(), forty);

    tap->CancelRequest(forty);
    EXPECT_EQ(tap->GetRequestState(forty), REQUESTSTATE_CANCELLED);
    EXPECT_EQ(tap->Gettable(forty), 0);
    EXPECT_NE(tap->TapRequestId(), forty) << "its untaken chunks are gone from the tap";
    tap->CancelRequest(forty);  // again: nothing happens
    tap->ReleaseChunk(first);
    tap->ReleaseChunk(second);

    std::vector<Taken> taken = Drain(tap, {five});
    ASSERT_EQ(taken.size(), 3u);
    for (const Taken& t : taken) {
        EXPECT_EQ(t.reqId, five);
        EXPECT_TRUE(t.matches);
    }
    EXPECT_EQ(taken[2].size, 904u);

    // A pending request is simply dropped.
    int32_t again = tap->QueueFile("stream/forty.bin", 0);
    int32_t dropped = tap->QueueFile("stream/five.bin", 0);
    tap->CancelRequest(dropped);
    EXPECT_EQ(tap->GetRequestState(dropped), REQUESTSTATE_FREE);
    taken = Drain(tap, {again});
    uint32_t total = 0;
    for (const Taken& t : taken) {
        EXPECT_EQ(t.reqId, again);
        EXPECT_TRUE(t.matches);
        total += t.size;
    }
    EXPECT_EQ(total, kFortySize);
    tap->Destroy();
}

TEST_F(Streams, SpaceComesBackOnlyFromTheOldestChunk) {
    TapStruct* tap = Make(2, 12 * 1024, 2048);
    int32_t id = tap->QueueFile("stream/forty.bin", 0);
    ASSERT_TRUE(WaitUntil([&] { return tap->GetState() == 2; }));
    std::vector<ChunkInfo*> held;
    while (ChunkInfo* ci = tap->GetChunk()) held.push_back(ci);
    ASSERT_GE(held.size(), 3u);
    for (size_t i = 1; i < held.size(); ++i) tap->ReleaseChunk(held[i]);
    Qe::Thread::ThreadSleep(50);
    EXPECT_EQ(tap->GetState(), 2) << "the oldest chunk still holds its place";
    EXPECT_EQ(tap->Gettable(), 0);
    tap->ReleaseChunk(held[0]);
    ASSERT_TRUE(WaitUntil([&] { return tap->Gettable() > 0; }));
    ChunkInfo* next = tap->GetChunk();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(MatchesFile(next, uint64_t(held.size()) * 2048));
    tap->ReleaseChunk(next);
    std::vector<Taken> rest = Drain(tap);
    EXPECT_EQ((held.size() + 1 + rest.size()) * 2048 - (2048 - kFortySize % 2048), kFortySize);
    (void)id;
    tap->Destroy();
}

TEST_F(Streams, ASmallRingCarriesALargeSourceIntact) {
    // The ring wraps many times; odd start positions leave unparsed tails of odd lengths to move.
    std::vector<uint8_t> bytes(kFortySize);
    for (uint32_t i = 0; i < kFortySize; ++i) bytes[i] = PatternByte(i);
    struct Case {
        bool memory;
        int64_t start;
    };
    const Case cases[] = {{false, 0}, {false, 1030}, {false, 1037}, {false, 39999}, {true, 0}, {true, 1037}};
    for (const Case& c : cases) {
        TapStruct* tap = Make(2, 9000, 2048);
        int32_t id = c.memory ? tap->QueueMem(bytes.data() + c.start, int64_t(kFortySize) - c.start)
                              : tap->QueueFile("stream/forty.bin", c.start);
        std::vector<Taken> taken = Drain(tap, {id}, {uint64_t(c.start)});
        uint64_t total = 0;
        bool intact = true;
        for (const Taken& t : taken) {
            total += t.size;
            intact = intact && t.matches && t.reqId == id;
        }
        EXPECT_EQ(total, kFortySize - uint64_t(c.start)) << c.memory << " " << c.start;
        EXPECT_TRUE(intact) << c.memory << " " << c.start;
        tap->Destroy();
    }
}

// Records of a tag byte, a length byte and that many bytes. The filter takes one tag.
bool TagFilter(void* context, ...) {
    va_list args;
    va_start(args, context);
    int tag = va_arg(args, int);
    va_end(args);
    return tag == *static_cast<const char*>(context);
}

ParseReturnValue RecordParser(void* data, uint32_t available, int32_t, void*, StreamFilterFunction filter, void* filterContext,
                              uint32_t* size) {
    auto* p = static_cast<const uint8_t*>(data);
    if (available < 2 || available < 2u + p[1]) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (filter && !filter(filterContext, int(p[0]))) return PARSE_RETURN_MORE_DATA_NEEDED;
    *size = 2u + p[1];
    return PARSE_RETURN_CHUNK;
}

TEST_F(Streams, FiltersFeedTwoConsumers) {
    std::vector<uint8_t> data;
    std::string expectVideo, expectAudio;
    for (int i = 0; i < 60; ++i) {
        char tag = i % 3 == 0 ? 'A' : 'V';
        uint8_t len = uint8_t(10 + i);
        data.push_back(uint8_t(tag));
        data.push_back(len);
        for (int j = 0; j < len; ++j) data.push_back(uint8_t(i));
        (tag == 'A' ? expectAudio : expectVideo).push_back(char(i));
    }
    TapStruct* video = Make(4, 8 * 1024, 1024, RecordParser);
    TapStruct* audio = video->CreateTap();
    static const char kVideo = 'V', kAudio = 'A';
    video->SetFilter(1, TagFilter, const_cast<char*>(&kVideo));
    video->SetFilter(2, TagFilter, const_cast<char*>(&kAudio));
    EXPECT_EQ(video->stream->filter.Count(), 2u) << "the first filter was reused";
    int32_t id = video->QueueMem(data.data(), int64_t(data.size()));
    ASSERT_NE(id, 0);

    std::string gotVideo, gotAudio;
    ASSERT_TRUE(WaitUntil([&] {
        // Alternate between the consumers, one chunk each, as two decoders would.
        for (auto [tap, got, tag] : {std::tuple{video, &gotVideo, 'V'}, std::tuple{audio, &gotAudio, 'A'}}) {
            if (ChunkInfo* ci = tap->GetChunk()) {
                EXPECT_EQ(char(ci->pData[0]), tag);
                EXPECT_EQ(ci->size, 2u + ci->pData[1]);
                EXPECT_EQ(ci->reqId, id);
                got->push_back(char(ci->pData[2]));
                tap->ReleaseChunk(ci);
            }
        }
        return video->IsEndOfStream() && audio->IsEndOfStream();
    }));
    EXPECT_EQ(gotVideo, expectVideo);
    EXPECT_EQ(gotAudio, expectAudio);
    video->Destroy();
}

TEST_F(Streams, GreedWhileTheBufferIsLow) {
    TapStruct* tap = Make(2, 96 * 1024);
    tap->SetGreedyLevel(4096);
    tap->SetGreedyState();
    EXPECT_TRUE(tap->stream->greedystate);
    tap->QueueFile("stream/five.bin", 0);
    ASSERT_TRUE(WaitUntil([&] { return tap->GetState() == 0; }));
    EXPECT_FALSE(tap->stream->greedystate) << "4096 bytes held reach the level";
    EXPECT_EQ(tap->stream->bufferusage, 5000);
    ChunkInfo* a = tap->GetChunk();
    tap->ReleaseChunk(a);
    EXPECT_TRUE(tap->stream->greedystate) << "below the level again";
    tap->SetNonGreedyState();
    EXPECT_FALSE(tap->stream->greedystate);
    Drain(tap);
    EXPECT_EQ(tap->stream->bufferusage, 0);
    tap->Destroy();
}

TEST_F(Streams, MissingFilesAreSkippedAndCallerHandlesStayOpen) {
    TapStruct* tap = Make(4, 96 * 1024);
    int32_t missing = tap->QueueFile("stream/missing.bin", 0);
    int32_t five = tap->QueueFile("stream/five.bin", 0);
    std::vector<Taken> taken = Drain(tap, {five});
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].reqId, five);
    EXPECT_EQ(tap->GetRequestState(missing), REQUESTSTATE_FREE);

    AsyncOp op;
    op.Open("stream/forty.bin", 0);
    Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    int32_t mine = tap->QueueFile(handle, 38000);
    taken = Drain(tap, {mine}, {38000});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].size, 2000u);
    EXPECT_TRUE(taken[0].matches);
    EXPECT_EQ(tap->stream->flags & 1, 1u) << "the handle is the caller's";
    tap->Destroy();
    // Destroying the stream did not close it.
    char byte = 0;
    op.Read(handle, &byte, 5, 1);
    EXPECT_EQ(op.GetResultSize(), 1u);
    EXPECT_EQ(uint8_t(byte), PatternByte(5));
    op.Close(handle);
    op.GetStatus(Qe::Thread::kTimeoutNone);
}

TEST_F(Streams, KillDropsEverythingAndTheStreamGoesOn) {
    TapStruct* tap = Make(4, 12 * 1024, 2048);
    tap->QueueFile("stream/forty.bin", 0);
    tap->QueueFile("stream/forty.bin", 0);
    ASSERT_TRUE(WaitUntil([&] { return tap->GetState() == 2; }));
    tap->Kill();
    EXPECT_EQ(tap->Gettable(), 0);
    EXPECT_EQ(tap->GetChunk(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return tap->IsEndOfStream(); }));
    EXPECT_EQ(tap->stream->bufferusage, 0);
    int32_t five = tap->QueueFile("stream/five.bin", 0);
    std::vector<Taken> taken = Drain(tap, {five});
    ASSERT_EQ(taken.size(), 3u);
    for (const Taken& t : taken) EXPECT_TRUE(t.matches);
    tap->Destroy();
}

}  // namespace
