#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/CoilpackCompression.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackDeflate.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zt::core::codec::IBufCodec;

class RecordingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    struct Call {
        size_t size;
        std::string name;
        unsigned flags, align;
    };
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned flags, unsigned align, unsigned offset) override {
        calls.push_back({size, name, flags, align});
        ++live;
        return mHost->Alloc(size, name, flags, align, offset);
    }
    void Free(void* block, size_t size) override {
        if (block) --live;
        mHost->Free(block, size);
    }
    std::vector<Call> calls;
    int live = 0;

private:
    ICoreAllocator* mHost = ICoreAllocator::GetDefaultAllocator();
};

// Installs a recording allocator as the default for the length of a test.
class DefaultAllocatorScope {
public:
    DefaultAllocatorScope() { Qe::Allocator::ICoreAllocator::SetDefaultAllocator(&allocator); }
    ~DefaultAllocatorScope() { Qe::Allocator::ICoreAllocator::SetDefaultAllocator(nullptr); }
    RecordingAllocator allocator;
};

Bytes Sample(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t("board slides "[i % 13] ^ (i / 200));
    return b;
}

TEST(CompressionBase, MaxCompressionSizeIsAFifthMoreAndAlwaysEnough) {
    dizov::CoilpackCompression c;
    EXPECT_EQ(c.GetMaxCompressionSize(1000), 1200u);
    EXPECT_EQ(c.GetMaxCompressionSize(100000), 120000u);
    // Small inputs still need their header and end command: literals only at level 0 is the worst.
    for (uint32_t n : {0u, 1u, 3u, 4u, 16u, 35u, 36u, 200u}) {
        EXPECT_GE(c.GetMaxCompressionSize(n), zt::core::codec::CoilpackDeflate::WorstCaseSize(n)) << n;
    }
    EXPECT_EQ(c.GetMaxCompressionSize(UINT32_MAX), UINT32_MAX);
}

TEST(CoilpackCompression, CompressBufferRoundTripsInTheRoomItAsksFor) {
    dizov::CoilpackCompression c;
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(20), size_t(5000)}) {
        const Bytes input = Sample(n);
        Bytes packed(c.GetMaxCompressionSize(uint32_t(n)));
        const uint32_t size = c.CompressBuffer(input.data(), uint32_t(n), packed.data(), uint32_t(packed.size()));
        ASSERT_GT(size, 0u) << n;
        Bytes unpacked(n + 1);
        EXPECT_EQ(c.DecompressBuffer(packed.data(), size, unpacked.data(), uint32_t(unpacked.size())), n);
        unpacked.resize(n);
        EXPECT_EQ(unpacked, input) << n;
    }
}

TEST(CoilpackCompression, CompressBufferUsesLevelOneAndTheGivenAllocator) {
    RecordingAllocator allocator;
    dizov::CoilpackCompression c(&allocator);
    const Bytes input = Sample(3000);
    Bytes packed(4000);
    const uint32_t size = c.CompressBuffer(input.data(), uint32_t(input.size()), packed.data(), uint32_t(packed.size()));
    packed.resize(size);
    Bytes expected(4000);
    zt::core::codec::CoilpackDeflate level1(nullptr, 1);
    level1.SetInputBuffer(input.data(), uint32_t(input.size()));
    level1.SetOutputBuffer(expected.data(), uint32_t(expected.size()));
    level1.Exec(0);
    expected.resize(level1.GetOutputBytes());
    EXPECT_EQ(packed, expected);
    ASSERT_EQ(allocator.calls.size(), 1u);
    EXPECT_EQ(allocator.calls[0].name, "zt::core::codec::CoilpackDeflate::Hash & link temp buffer");
    EXPECT_EQ(allocator.live, 0);
}

TEST(CoilpackCompression, TooLittleRoomOrABadStreamFails) {
    dizov::CoilpackCompression c;
    const Bytes input = Sample(500);
    Bytes packed(8);
    EXPECT_EQ(c.CompressBuffer(input.data(), uint32_t(input.size()), packed.data(), uint32_t(packed.size())), 0u);
    const uint8_t corrupt[] = {0x10, 0xFB, 0, 0, 8, 0x1C, 0x00, 0xFC};  // a copy before any output
    uint8_t out[8];
    EXPECT_EQ(c.DecompressBuffer(corrupt, sizeof corrupt, out, sizeof out), IBufCodec::kFailed);
}

TEST(CompressionBase, DecompressionIntoANewBufferTakesItFromTheDefaultAllocator) {
    DefaultAllocatorScope scope;
    dizov::CoilpackCompression c;
    const Bytes input = Sample(2000);
    Bytes packed(c.GetMaxCompressionSize(2000));
    packed.resize(c.CompressBuffer(input.data(), 2000, packed.data(), uint32_t(packed.size())));
    scope.allocator.calls.clear();

    zt::core::codec::CoilpackBuf decoder;
    void* out = nullptr;
    EXPECT_EQ(c.PerformDecompression(packed.data(), uint32_t(packed.size()), &decoder, &out), 2000u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, input.data(), 2000), 0);
    ASSERT_EQ(scope.allocator.calls.size(), 1u);
    EXPECT_EQ(scope.allocator.calls[0].size, 2000u);
    EXPECT_EQ(scope.allocator.calls[0].name, "DecompressBuffer");
    EXPECT_EQ(scope.allocator.calls[0].flags, Qe::Allocator::MEM_PERM);
    EXPECT_EQ(scope.allocator.calls[0].align, 0x80u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 0x80, 0u);
    scope.allocator.Free(out, 2000);

    // A truncated stream gives no buffer and leaves nothing allocated.
    EXPECT_EQ(c.PerformDecompression(packed.data(), uint32_t(packed.size() - 1), &decoder, &out), IBufCodec::kFailed);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(scope.allocator.live, 0);
}

}  // namespace
