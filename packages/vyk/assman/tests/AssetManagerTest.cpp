#include <gtest/gtest.h>

#include <vector>

#include "AssetTestSupport.h"
#include "dizov/CoilpackCompression.h"

namespace assman::test {
namespace {

cAssetInfo TwoBlocks(uint32_t size0, uint32_t size1) {
    cAssetInfo info(kAssetType_Arena, zt::ResourceDescriptor(size0, 32));
    info.mAssetResourceDescriptor.m_baseResourceDescriptors[1] = {size1, 32};
    return info;
}

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i % 251 + i / 700);
    return b;
}

Bytes Compress(const Bytes& raw) {
    dizov::CoilpackCompression codec;
    Bytes out(raw.size() * 2 + 1024);
    out.resize(codec.CompressBuffer(raw.data(), uint32_t(raw.size()), out.data(), uint32_t(out.size())));
    return out;
}

class AssetManagerCore : public ::testing::Test {
protected:
    void SetUp() override {
        Files();
        memory.Install();
    }
    void TearDown() override {
        memory.Uninstall();
        EXPECT_EQ(memory.live.load(), 0) << "every resource given back";
    }
    RecordingManager manager;
    CountingResourceAllocator memory;
};

TEST_F(AssetManagerCore, InfosAreCountedAndTheFirstInfoStays) {
    const cAssetInfo a = TwoBlocks(10, 0), b = TwoBlocks(99, 5);
    const cAssetInfo* stored = manager.AddAssetInfo(1, a);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(manager.AddAssetInfo(1, b), stored);
    EXPECT_EQ(stored->mAssetResourceDescriptor.GetSize(), 10u) << "an existing entry keeps its info";
    EXPECT_EQ(manager.AddAssetInfoRef(1), stored);
    EXPECT_EQ(manager.GetAssetInfoRefCount(1), 3);
    EXPECT_EQ(manager.AddAssetInfoRef(2), nullptr) << "unknown ids are not counted";
    EXPECT_EQ(manager.GetAssetInfo(2), nullptr);
    manager.RemoveAssetInfoRef(2);
    EXPECT_EQ(manager.GetAssetInfoRefCount(2), 0);
    for (int i = 0; i < 2; ++i) manager.RemoveAssetInfoRef(1);
    EXPECT_EQ(manager.GetAssetInfo(1), stored);
    manager.RemoveAssetInfoRef(1);
    EXPECT_EQ(manager.GetAssetInfo(1), nullptr);
}

// The loader and the streamer keep the stored info's address while other threads insert.
TEST_F(AssetManagerCore, AStoredInfoKeepsItsAddressWhileOthersAreInserted) {
    const cAssetInfo* stored = manager.AddAssetInfo(7, TwoBlocks(1234, 56));
    for (uint64_t id = 100; id < 5100; ++id) manager.AddAssetInfo(id, TwoBlocks(uint32_t(id), 0));
    for (uint64_t id = 100; id < 5100; id += 2) manager.RemoveAssetInfoRef(id);
    EXPECT_EQ(manager.GetAssetInfo(7), stored);
    EXPECT_EQ(stored->mAssetResourceDescriptor.GetSize(), 1234u);
    EXPECT_EQ(stored->AssetSize(), 1290u);
    for (uint64_t id = 101; id < 5100; id += 2) manager.RemoveAssetInfoRef(id);
    manager.RemoveAssetInfoRef(7);
}

TEST_F(AssetManagerCore, TwoAddsProcessOnceAndTwoDropsUnprocessOnce) {
    const Bytes data = Pattern(300);
    const cAssetInfo info = TwoBlocks(200, 100);
    manager.AddAssetInfo(5, info);  // what the recording manager sizes its copies by
    cAsset* first = manager.AddAsset(5, info, data.data(), &memory);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.AddAsset(5, info, data.data(), &memory), first);
    EXPECT_EQ(manager.processed.load(), 1);
    EXPECT_EQ(manager.GetLoadedCount(5), 2);
    EXPECT_EQ(manager.Contents(5), data);
    EXPECT_EQ(memory.allocations.load(), 1) << "the second add copies nothing";
    EXPECT_EQ(manager.UpLoadedCount(5), first);
    EXPECT_EQ(manager.UpLoadedCount(6), nullptr);
    EXPECT_EQ(manager.GetAsset(5), first);
    manager.DownLoadedCount(6);
    manager.RemAsset(5);
    manager.DownLoadedCount(5);
    EXPECT_EQ(manager.unprocessed.load(), 0);
    manager.DownLoadedCount(5);
    EXPECT_EQ(manager.unprocessed.load(), 1);
    EXPECT_EQ(manager.GetAsset(5), nullptr);
}

TEST_F(AssetManagerCore, TheResourceFormFreesANewResourceForALoadedId) {
    const Bytes data = Pattern(64);
    const cAssetInfo info = TwoBlocks(64, 0);
    cAsset* asset = manager.AddAsset(9, info, data.data(), nullptr);
    ASSERT_NE(asset, nullptr);
    zt::Resource again = memory.DoAllocate(info.mAssetResourceDescriptor, "again");
    ASSERT_EQ(memory.live.load(), 2);
    EXPECT_EQ(manager.AddAsset(9, info, again, &memory), asset);
    EXPECT_EQ(memory.live.load(), 1) << "freed at once";
    EXPECT_EQ(manager.GetLoadedCount(9), 2);
    manager.DownLoadedCount(9);
    manager.DownLoadedCount(9);
    EXPECT_EQ(manager.unprocessed.load(), 1);
}

// Plain and compressed bytes, with and without a block 1: block 0 gets its bytes, then block 1
// the next ones; a zero block-1 size fills block 0 only.
TEST_F(AssetManagerCore, CopiesAndInflatesBlockZeroThenBlockOne) {
    const Bytes data = Pattern(70000);
    const struct {
        uint32_t size0, size1;
        bool compressed;
    } cases[] = {{70000, 0, false}, {40000, 30000, false}, {70000, 0, true}, {1, 69999, true}, {40000, 30000, true}, {0, 0, false}};
    uint64_t id = 100;
    for (const auto& c : cases) {
        const cAssetInfo info = TwoBlocks(c.size0, c.size1);
        const Bytes packed = Compress(data);
        manager.AddAssetInfo(++id, info);
        cAsset* asset = c.compressed ? manager.AddCompressedAsset(id, info, packed.data(), uint32_t(packed.size()), &memory)
                                     : manager.AddAsset(id, info, data.data(), &memory);
        ASSERT_NE(asset, nullptr) << c.size0 << "+" << c.size1;
        const Bytes expected(data.begin(), data.begin() + c.size0 + c.size1);
        EXPECT_EQ(manager.Contents(id), expected) << c.size0 << "+" << c.size1 << (c.compressed ? " packed" : "");
        EXPECT_EQ(memory.live.load(), c.size0 + c.size1 ? 1 : 0);
        manager.DownLoadedCount(id);
        EXPECT_EQ(memory.live.load(), 0);
    }
}

// A bad stream, a short one, a refused asset: null, no entry, the resource given back.
TEST_F(AssetManagerCore, FailedAddsInsertNothingAndFreeTheirResource) {
    const Bytes data = Pattern(5000);
    const Bytes packed = Compress(data);
    Bytes corrupt = packed;
    for (size_t i = 8; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5A;
    const Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    const Bytes junk(200, 0xEE);
    const struct {
        const char* what;
        const Bytes* bytes;
        uint32_t size0, size1;
    } cases[] = {
        {"corrupt", &corrupt, 5000, 0}, {"cut", &cut, 4000, 1000},  {"junk", &junk, 100, 0},
        {"empty", &junk, 100, 0},       {"past the end", &packed, 4000, 1001},
    };
    for (const auto& c : cases) {
        const uint32_t size = std::string(c.what) == "empty" ? 0 : uint32_t(c.bytes->size());
        EXPECT_EQ(manager.AddCompressedAsset(1, TwoBlocks(c.size0, c.size1), c.bytes->data(), size, &memory), nullptr) << c.what;
        EXPECT_EQ(manager.GetAsset(1), nullptr) << c.what;
        EXPECT_EQ(memory.live.load(), 0) << c.what;
    }
    EXPECT_EQ(manager.processed.load(), 0);

    manager.refuse = {2};
    EXPECT_EQ(manager.AddAsset(2, TwoBlocks(100, 0), data.data(), &memory), nullptr);
    EXPECT_EQ(manager.AddCompressedAsset(2, TwoBlocks(5000, 0), packed.data(), uint32_t(packed.size()), &memory), nullptr);
    zt::Resource given = memory.DoAllocate(zt::ResourceDescriptor(64, 32), "given");
    EXPECT_EQ(manager.AddAsset(2, TwoBlocks(64, 0), given, &memory), nullptr);
    EXPECT_EQ(manager.GetAsset(2), nullptr);
    EXPECT_EQ(manager.GetLoadedCount(2), 0) << "never an entry with a null asset";
    EXPECT_EQ(memory.live.load(), 0);
    manager.refuse.clear();
    EXPECT_NE(manager.AddAsset(2, TwoBlocks(100, 0), data.data(), &memory), nullptr) << "a later add still works";
    manager.DownLoadedCount(2);
}

// A descriptor no allocator can serve fails the add instead of processing missing memory.
TEST_F(AssetManagerCore, AnAllocationThatFailsFailsTheAdd) {
    const Bytes data = Pattern(16);
    EXPECT_EQ(manager.AddAsset(3, TwoBlocks(16, 0xF0000000u), data.data(), &memory), nullptr);
    EXPECT_EQ(manager.AddCompressedAsset(3, TwoBlocks(0xF0000000u, 0), data.data(), 16, &memory), nullptr);
    EXPECT_EQ(manager.GetAsset(3), nullptr);
    EXPECT_EQ(manager.processed.load(), 0);
}

}  // namespace
}  // namespace assman::test
