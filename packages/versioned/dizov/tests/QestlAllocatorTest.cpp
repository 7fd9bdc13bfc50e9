#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "XAllocatorTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"

namespace dizov::test {

namespace {

using QestlAllocatorTest = WithXAllocator;

constexpr uint32_t kAudio = kMemCategory_Audio.mCatId;  // the one category with a heap of its own
constexpr uint32_t kDefault = 0;

struct alignas(64) Wide {
    uint8_t bytes[64];
};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Large blocks skip the small-object allocator, so the heap shows which category served them.
TEST_F(QestlAllocatorTest, ContainersTakeTheMemoryOfTheirCategory) {
    xvector<uint32_t, kAudio, 0> audio(2000, 7u);
    xvector<uint32_t, kDefault, 0> main(2000, 7u);
    ASSERT_NE(HeapOf(audio.data()), nullptr);
    EXPECT_STREQ(HeapOf(audio.data()), "AudioContainer");
    EXPECT_STREQ(HeapOf(main.data()), "MainHeap");
    xstring<kAudio, 0> text(5000, 'x');
    EXPECT_STREQ(HeapOf(text.data()), "AudioContainer");
    text += "tail";
    EXPECT_EQ(text.size(), 5004u);
}

TEST_F(QestlAllocatorTest, AlignmentsAboveEightTakeTheAlignedPath) {
    xvector<Wide, kAudio, 0> wide(100);
    EXPECT_EQ(Address(wide.data()) % 64, 0u);
    EXPECT_STREQ(HeapOf(wide.data()), "AudioContainer");
    const struct {
        size_t alignment;
    } cases[] = {{1}, {8}, {16}, {128}, {4096}};
    for (const auto& c : cases) {
        void* p = qestl_allocator<kAudio, 0>::allocate_bytes(4000, c.alignment, 0);
        ASSERT_NE(p, nullptr) << c.alignment;
        if (c.alignment > 8) {
            EXPECT_EQ(Address(p) % c.alignment, 0u) << c.alignment;
        }
        EXPECT_STREQ(HeapOf(p), "AudioContainer") << c.alignment;
        qestl_allocator<kAudio, 0>::deallocate_bytes(p, 4000);
    }
    qestl_allocator<kAudio, 0> named("ignored");
    EXPECT_TRUE((named == qestl_allocator<kAudio, 0>())) << "every instance serves the same memory";
}

// A fixed string sits between guard bytes: whatever is written, they stay.
struct Guarded {
    char before[16];
    xfixed_string<char, 16, 8, 1, false> s;
    char after[16];
};

TEST(FixedString, WithoutOverflowWritesAreCutToTheCapacity) {
    Guarded g;
    std::memset(g.before, 0x5A, sizeof g.before);
    std::memset(g.after, 0x5A, sizeof g.after);
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"", ""},
        {"short", "short"},
        {"exactly16chars!!", "exactly16chars!!"},
        {"seventeen chars!!", "seventeen chars!"},
        {"a much longer text than sixteen characters", "a much longer te"},
    };
    for (const auto& c : cases) {
        g.s = c.text;
        EXPECT_STREQ(g.s.c_str(), c.kept) << c.text;
        EXPECT_EQ(g.s.size(), std::strlen(c.kept));
    }
    g.s = "0123456789";
    g.s += "abcdefghij";
    EXPECT_STREQ(g.s.c_str(), "0123456789abcdef");
    g.s.push_back('!');
    EXPECT_EQ(g.s.size(), 16u);
    g.s.clear();
    g.s = "abc";
    g.s.append(g.s.c_str());  // its own text
    g.s.append(g.s.c_str());
    g.s.append(g.s.c_str());
    EXPECT_STREQ(g.s.c_str(), "abcabcabcabcabca");
    g.s = g.s.c_str() + 10;  // its own tail
    EXPECT_STREQ(g.s.c_str(), "bcabca");
    g.s = g.s.c_str();
    EXPECT_STREQ(g.s.c_str(), "bcabca");
    EXPECT_FALSE(g.s.has_overflowed());
    for (char b : g.before) EXPECT_EQ(b, 0x5A);
    for (char b : g.after) EXPECT_EQ(b, 0x5A);
    EXPECT_EQ(g.s.capacity(), 16u);
    EXPECT_EQ(g.s.max_size(), 16u);
}

TEST_F(QestlAllocatorTest, WithOverflowLongTextsMoveToTheCategory) {
    using Growing = xfixed_string<char, 8, kAudio, 0, true>;
    Growing s("in place");
    EXPECT_FALSE(s.has_overflowed());
    const std::string longer(5000, 'q');
    s += longer.c_str();
    EXPECT_TRUE(s.has_overflowed());
    EXPECT_EQ(s.size(), 5008u);
    EXPECT_EQ(std::string(s.c_str()), "in place" + longer);
    EXPECT_STREQ(HeapOf(s.c_str()), "AudioContainer");
    Growing copy = s;
    EXPECT_TRUE(copy == s);
    copy.append(copy.c_str());
    EXPECT_EQ(copy.size(), 10016u);
    s = "short";
    EXPECT_STREQ(s.c_str(), "short");
    EXPECT_TRUE(Growing("abc") < Growing("abd"));
    EXPECT_TRUE(Growing("abc") == "abc");
}

}  // namespace

}  // namespace dizov::test
