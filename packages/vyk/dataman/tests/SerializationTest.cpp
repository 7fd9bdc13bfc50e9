#include <gtest/gtest.h>

#include <memory>

#include "DataManTestSupport.h"
#include "dataman/ReplayFormat.h"
#include "dataman/Serialization.h"
#include "tools/replay/ByteMutation.h"
#include "tools/replay/ReplayFile.h"

namespace DataSystem::test {

namespace {

namespace replay = corvalo::tools::replay;
using Blocks = std::vector<replay::Block>;

// A store recording two providers; restoring goes to two recording restoreables.
struct Recorder {
    explicit Recorder(DataManInitialization init = GameSettings()) : store(init) {
        store.Ready();
        sim = std::make_unique<SizedProvideable>(store, 1, 24);
        skater = std::make_unique<SizedProvideable>(store, 3, 140);
        store.RegisterIRestoreable(1, &restoredSim);
        store.RegisterIRestoreable(3, &restoredSkater);
    }
    void Steps(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) store.GatherAllData();
    }
    // What restoring frame f hands the restoreables.
    std::vector<RecordingRestoreable::Call> Restore(uint32_t f, float fraction) {
        restoredSim.mCalls.clear();
        restoredSkater.mCalls.clear();
        store.RestoreData(f, fraction, 1.0f, false);
        std::vector<RecordingRestoreable::Call> out = restoredSim.mCalls;
        out.insert(out.end(), restoredSkater.mCalls.begin(), restoredSkater.mCalls.end());
        return out;
    }
    DataMan store;
    std::unique_ptr<SizedProvideable> sim, skater;
    RecordingRestoreable restoredSim, restoredSkater;
};

bool SameCalls(const std::vector<RecordingRestoreable::Call>& a, const std::vector<RecordingRestoreable::Call>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].entries[0] != b[i].entries[0] || a[i].entries[1] != b[i].entries[1] || a[i].fraction != b[i].fraction)
            return false;
    return true;
}

size_t CountRecords(const Blocks& blocks) {
    std::FILE* out = std::tmpfile();
    const bool ok = replay::Dump(blocks, out);
    std::rewind(out);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof(line), out)) text = line;
    std::fclose(out);
    return ok ? size_t(std::stoul(text)) : 0;
}

class SerializationTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataManCategory(); }
};

TEST_F(SerializationTest, AReplayOfAHundredFramesRestoresLikeTheStoreItCameFrom) {
    Recorder original;
    original.Steps(200);  // frames 0 to 199
    const Blocks blocks = replay::WriteBlocks(original.store, 100, 199);
    EXPECT_EQ(CountRecords(blocks), 101u);  // the range and the empty head slot
    Recorder loaded;
    loaded.Steps(7);  // what was there before goes
    ASSERT_EQ(replay::ReadBlocks(loaded.store, blocks), "");
    EXPECT_EQ(loaded.store.GetOldestFrameNumberWritten(), 100u);
    EXPECT_EQ(loaded.store.GetLastFrameNumberWritten(), 199u);
    EXPECT_STREQ(loaded.store.GetDataTracker()->CheckChain(), "");
    EXPECT_TRUE(loaded.store.IsRestoreAllowed());
    for (uint32_t f = 101; f <= 199; ++f)
        EXPECT_TRUE(SameCalls(loaded.Restore(f, 0.375f), original.Restore(f, 0.375f))) << f;
    EXPECT_EQ(loaded.Restore(150, 0.5f).size(), 2u);
    // Recording goes on after the loaded frames.
    loaded.Steps(1);
    EXPECT_EQ(loaded.store.GetLastFrameNumberWritten(), 200u);
    EXPECT_STREQ(loaded.store.GetDataTracker()->CheckChain(), "");
}

// A loaded store answers by the same closest-frame rule as a live one: asked for its newest frame
// number it restores the frame before it, and the newest itself only for a later number.
TEST_F(SerializationTest, ALoadedStoreRestoresItsNewestNumberAsTheFrameBeforeIt) {
    Recorder original;
    original.Steps(251);  // frames 0 to 250
    Recorder loaded;
    ASSERT_EQ(replay::ReadBlocks(loaded.store, replay::WriteBlocks(original.store, 200, 250)), "");
    ASSERT_EQ(loaded.store.GetLastFrameNumberWritten(), 250u);
    struct Case {
        uint32_t asked, entry0, entry1;
    };
    const Case cases[] = {{250, 249, 248}, {251, 250, 249}, {5000, 250, 249}, {249, 249, 248}, {201, 201, 200}};
    for (const Case& c : cases) {
        const std::vector<RecordingRestoreable::Call> calls = loaded.Restore(c.asked, 1.0f);
        ASSERT_EQ(calls.size(), 2u) << c.asked;
        EXPECT_EQ(calls[0].entries[0], ExpectedRecord(c.entry0, 1, 24)) << c.asked;
        EXPECT_EQ(calls[0].entries[1], ExpectedRecord(c.entry1, 1, 24)) << c.asked;
        EXPECT_EQ(calls[1].entries[0], ExpectedRecord(c.entry0, 3, 140)) << c.asked;
        EXPECT_TRUE(SameCalls(calls, original.Restore(c.asked, 1.0f))) << c.asked;
    }
}

TEST_F(SerializationTest, TheFirstBlockHoldsStateAndEveryHeader) {
    Recorder original;
    original.Steps(2000);  // 192-byte frames: more than one block holds
    const Blocks blocks = replay::WriteBlocks(original.store, 0, 1999);
    ASSERT_GE(blocks.size(), 2u);
    ASSERT_GE(blocks.size(), 1u);
    const std::vector<uint8_t>& first = blocks[0].bytes;
    const uint8_t* at = first.data() + 12 + 20;
    uint32_t headers = 0;
    while (headers < 2688) {
        Serialization::FrameHeader_Header chunk;
        std::memcpy(&chunk, at, 8);
        ASSERT_GT(int32_t(chunk.num_headers), 0);
        headers += uint32_t(int32_t(chunk.num_headers));
        at += 8 + int32_t(chunk.compressed_size);
    }
    EXPECT_EQ(headers, 2688u);
    EXPECT_LE(size_t(at - first.data()), first.size());
    // Records follow while each fits four fifths of the room left, then a terminator.
    Serialization::DataBuffer_Header tail;
    std::memcpy(&tail, first.data() + first.size() - 20, 20);
    EXPECT_TRUE(tail.IsTerminator());
    EXPECT_GT(first.size(), 0x40000u * 3 / 4);
    EXPECT_EQ(CountRecords(blocks), 2001u);
}

TEST_F(SerializationTest, SmallBlocksSplitTheStreamAndStillReadBack) {
    Recorder original;
    original.Steps(60);
    for (uint32_t blockSize : {512u, 4096u, 0x40000u}) {
        const Blocks blocks = replay::WriteBlocks(original.store, 10, 59, blockSize);
        for (const replay::Block& b : blocks) EXPECT_LE(b.bytes.size(), blockSize);
        Recorder loaded;
        ASSERT_EQ(replay::ReadBlocks(loaded.store, blocks), "") << blockSize;
        for (uint32_t f = 11; f <= 59; f += 7) EXPECT_TRUE(SameCalls(loaded.Restore(f, 1.0f), original.Restore(f, 1.0f))) << f;
    }
}

TEST_F(SerializationTest, WriterEdgeCases) {
    Recorder original;
    original.Steps(20);
    {
        Serialization::Serializer writer(&original.store, 15, 15);  // first at or above last
        uint8_t block[256];
        EXPECT_EQ(writer.Serialize(block, sizeof(block)), 12);
        EXPECT_EQ(writer.Serialize(block, sizeof(block)), 0);
    }
    {
        Serialization::Serializer writer(&original.store, 1, 5);
        uint8_t block[11];
        EXPECT_EQ(writer.Serialize(block, sizeof(block)), 0);  // no room for version and range
        uint8_t enough[31];
        EXPECT_EQ(writer.Serialize(enough, sizeof(enough)), 12);  // no room for the state
        EXPECT_EQ(writer.Serialize(enough, sizeof(enough)), 0);
    }
    {
        // A frame no block can hold ends the stream as failed instead of writing terminators for ever.
        DataMan store{GameSettings()};
        store.Ready();
        SizedProvideable big(store, 2, 5000);
        for (int i = 0; i < 30; ++i) store.GatherAllData();
        Serialization::Serializer writer(&store, 1, 25);
        std::vector<uint8_t> block(0x20000);
        int32_t n = 0;
        int calls = 0;
        while ((n = writer.Serialize(block.data(), calls == 0 ? int32_t(block.size()) : 6000)) > 0 && calls < 100) ++calls;
        EXPECT_LT(calls, 100);
        EXPECT_TRUE(writer.HasFailed());
    }
}

TEST_F(SerializationTest, AnUnknownVersionChangesNothing) {
    Recorder original;
    original.Steps(30);
    Blocks blocks = replay::WriteBlocks(original.store, 0, 29);
    blocks[0].bytes[3] = 2;
    Recorder other;
    other.Steps(5);
    {
        Serialization::Deserializer reader(&other.store);
        EXPECT_EQ(reader.Deserialize(blocks[0].bytes.data(), int32_t(blocks[0].bytes.size())), 4);
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_FALSE(reader.IsFinished());
        EXPECT_FALSE(other.store.IsRestoreAllowed());
    }
    EXPECT_TRUE(other.store.IsRestoreAllowed());
    EXPECT_EQ(other.store.GetLastFrameNumberWritten(), 4u);
    EXPECT_EQ(other.store.GetOldestFrameNumberWritten(), 0u);
}

// Changes one big-endian word of the stream at a byte offset within a block.
void SetWord(Blocks& blocks, size_t block, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) blocks[block].bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
}

TEST_F(SerializationTest, StreamsThatDoNotFitTheStoreAreRefusedAndLeaveItEmpty) {
    Recorder original;
    original.Steps(50);  // frames 0 to 49 in slots 0 to 49
    const Blocks good = replay::WriteBlocks(original.store, 0, 49);
    ASSERT_EQ(good.size(), 1u);
    const size_t state = 12, headers = 12 + 20, chunk0 = headers + 8;
    // The first record follows the header chunks.
    size_t firstRecord = headers;
    while (firstRecord < good[0].bytes.size()) {
        Serialization::FrameHeader_Header c;
        std::memcpy(&c, good[0].bytes.data() + firstRecord, 8);
        firstRecord += 8 + size_t(int32_t(c.compressed_size));
        if (firstRecord - headers >= 2688 * 20) break;
    }
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t cutTo;  // 0: the whole block
    };
    const Case cases[] = {
        {"the header count differs from the store's", state, 2672, 0},
        {"a slot of the state is out of range", state + 8, 5000, 0},  // head
        {"a slot of the state is out of range", state + 12, 0xFFFF, 0},  // tail
        {"a chunk of frame headers does not fit", headers, 2689, 0},
        {"a chunk of frame headers does not fit", headers + 4, 7, 0},
        {"the frame chain does not reach the head", chunk0 + 3 * 20 + 8, 0x2FFF0003, 0},
        {"a frame lies outside the data buffers", chunk0 + 5 * 20, (28u << 14) | (100u << 4), 0},  // buffer 100
        {"a frame lies outside the data buffers", chunk0 + 5 * 20 + 4, 0x3FFF0u << 14, 0},   // past the buffer's end
        {"frame numbers do not follow", chunk0 + 6 * 20 + 16, (77u << 7) | 1, 0},
        {"a frame is larger than the restore buffers", chunk0 + 2 * 20, (0x3000u << 14), 0},
        {"a frame record does not match its header", firstRecord, 999, 0},
        {"a frame record runs past its block", 0, 0, firstRecord + 30},
        {"a subframe runs past its frame", firstRecord + 20, (1000u << 13) | (1u << 8), 0},
    };
    for (const Case& c : cases) {
        Blocks bad = good;
        if (c.cutTo) bad[0].bytes.resize(c.cutTo);
        else SetWord(bad, 0, c.offset, c.value);
        Recorder loaded;
        loaded.Steps(3);
        EXPECT_EQ(replay::ReadBlocks(loaded.store, bad), c.what);
        EXPECT_FALSE(loaded.store.IsRestoreAllowed()) << c.what;
        EXPECT_EQ(loaded.store.GetLastFrameNumberWritten(), 0u) << c.what;
        EXPECT_STREQ(loaded.store.GetDataTracker()->CheckChain(), "") << c.what;
        loaded.Steps(2);  // the store goes on working
        EXPECT_EQ(loaded.store.GetLastFrameNumberWritten(), 1u) << c.what;
    }
}

TEST_F(SerializationTest, AReplayCutShortLeavesTheStoreEmpty) {
    Recorder original;
    original.Steps(80);
    const Blocks blocks = replay::WriteBlocks(original.store, 0, 79, 4096);
    ASSERT_GT(blocks.size(), 3u);
    for (size_t keep : {size_t(1), blocks.size() / 2, blocks.size() - 1}) {
        const Blocks part(blocks.begin(), blocks.begin() + std::ptrdiff_t(keep));
        Recorder loaded;
        loaded.Steps(4);
        EXPECT_EQ(replay::ReadBlocks(loaded.store, part), "the replay ends before its last frame") << keep;
        EXPECT_FALSE(loaded.store.IsRestoreAllowed()) << keep;
    }
}

// Damaged replays, and damaged frames in a store, never crash and leave the store empty or whole.
TEST_F(SerializationTest, FlippedAndCutReplaysLeaveTheStoreEmptyOrValid) {
    Recorder original;
    original.Steps(40);
    const Blocks blocks = replay::WriteBlocks(original.store, 5, 39, 2048);
    const std::vector<uint8_t> file = replay::PackFile(blocks);
    Recorder loaded;
    for (uint32_t seed = 0; seed < 300; ++seed) {
        std::vector<uint8_t> damaged = seed % 3 == 2 ? corvalo::tools::Cut(file, (seed * 7919) % file.size())
                                                     : corvalo::tools::FlipBits(file, seed, 1 + seed % 4);
        // Checksums would catch most damage before the reader: feed the blocks unchecked.
        Blocks fed;
        size_t at = 0;
        while (damaged.size() - at >= 8) {
            const uint32_t length = (uint32_t(damaged[at + 4]) << 24) | (uint32_t(damaged[at + 5]) << 16) |
                                    (uint32_t(damaged[at + 6]) << 8) | damaged[at + 7];
            at += 8;
            if (length == 0 || length > damaged.size() - at) break;
            fed.push_back({0, std::vector<uint8_t>(damaged.begin() + std::ptrdiff_t(at), damaged.begin() + std::ptrdiff_t(at + length))});
            at += length;
        }
        loaded.store.Reset();
        const std::string error = replay::ReadBlocks(loaded.store, fed);
        EXPECT_STREQ(loaded.store.GetDataTracker()->CheckChain(), "") << seed;
        if (!error.empty()) {
            EXPECT_FALSE(loaded.store.IsRestoreAllowed()) << seed << " " << error;
        }
        for (uint32_t f : {0u, 6u, 20u, 39u}) loaded.Restore(f, 0.5f);
        loaded.Steps(1);
        EXPECT_STREQ(loaded.store.GetDataTracker()->CheckChain(), "") << seed;
    }
    // The file's checksums catch what flips the reader could not tell from good data.
    std::vector<replay::Block> unpacked;
    std::string error;
    EXPECT_TRUE(replay::UnpackFile(file, unpacked, error)) << error;
    EXPECT_FALSE(replay::UnpackFile(corvalo::tools::FlipBits(file, 11, 1), unpacked, error));
    EXPECT_FALSE(replay::UnpackFile(corvalo::tools::Cut(file, file.size() - 1), unpacked, error));
}

TEST_F(SerializationTest, DamagedStoredFramesAreRestoredWithoutReadingPastThem) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        Recorder r;
        r.Steps(12);
        DataTracker& t = *r.store.GetDataTracker();
        // Flip bits in the stored bytes and in the size and subframe fields of the headers.
        DataBuffer* buffer = t.GetBuffer(0);
        const uint32_t used = t.Header(t.GetState().mLastValidFrameIndex).GetDataLocation() + 200;
        std::vector<uint8_t> bytes(buffer->GetData(), buffer->GetData() + used);
        bytes = corvalo::tools::FlipBits(bytes, seed, 1 + seed % 6);
        std::memcpy(buffer->GetData(), bytes.data(), used);
        FrameHeader& h = const_cast<FrameHeader&>(t.Header(seed % 11));
        if (seed % 2) h.SetNumSubframes((seed * 13) % 64);
        if (seed % 5 == 0) h.SetDataStoredSize((seed * 977) % 0x40000);
        for (uint32_t f = 0; f < 13; ++f) r.Restore(f, 0.5f);
    }
}

}  // namespace

}  // namespace DataSystem::test
