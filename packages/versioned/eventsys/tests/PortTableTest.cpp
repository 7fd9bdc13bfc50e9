#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "eventsys/VecHashMap.h"

namespace {

struct HostPolicy {
    static inline int sLiveBlocks = 0;
    static void* Alloc(uint32_t bytes) {
        ++sLiveBlocks;
        return std::malloc(bytes);
    }
    static void Free(void* block, uint32_t) {
        --sLiveBlocks;
        std::free(block);
    }
};

struct Value {
    int n;
};

using Table = EventSys::Internal::vechashmap64<Value, HostPolicy, 64>;

// Every entry lies within its home's search length, the counts agree and no home claims more
// than it holds.
void CheckInvariants(const Table& t) {
    uint32_t entries = 0;
    uint32_t worst = 0;
    for (uint32_t i = 0; i < t.TableSize(); ++i) {
        const auto& node = t.NodeAt(i);
        if (node.mMax > worst) worst = node.mMax;
        if (node.IsEmpty()) continue;
        ++entries;
        uint32_t home = t.Home(node.mKey);
        uint32_t d = (i + t.TableSize() - home) % t.TableSize();
        ASSERT_LE(d, t.NodeAt(home).mMax) << "slot " << i;
        ASSERT_EQ(t.FindIndex(node.mKey), i);
    }
    ASSERT_EQ(entries, t.Size());
    ASSERT_LE(worst, t.WorstCollision());
    ASSERT_LE(t.WorstCollision(), 64u);
    for (uint32_t h = 0; h < t.TableSize(); ++h) {
        uint32_t m = t.NodeAt(h).mMax;
        if (m == 0) continue;
        const auto& far = t.NodeAt((h + m) % t.TableSize());
        ASSERT_FALSE(far.IsEmpty()) << "home " << h;
        ASSERT_EQ(t.Home(far.mKey), h) << "home " << h;
    }
}

TEST(PortTableTest, RandomisedAgainstStdMap) {
    for (uint32_t size : {499u, 7u, 1u}) {
        std::mt19937 rng(1234 + size);
        Table table(size);
        std::map<uint64_t, Value*> model;
        std::vector<Value> values(4000);
        for (size_t i = 0; i < values.size(); ++i) values[i].n = int(i);
        // Keys crowd a few homes (multiples of the size) as well as spreading wide.
        auto randomKey = [&]() -> uint64_t {
            uint64_t high = uint64_t(rng() % 4) << 32;
            if (rng() % 2) return high | (uint64_t(rng() % 300 + 1) * 499u);
            return high | (rng() % 5000 + 1);
        };
        for (int step = 0; step < 6000; ++step) {
            uint64_t key = randomKey();
            int op = int(rng() % 3);
            if (op < 2) {
                Value* v = &values[rng() % values.size()];
                bool expected = model.find(key) == model.end();
                ASSERT_EQ(table.Add(key, v), expected) << step;
                if (expected) model[key] = v;
            } else {
                auto it = model.find(key);
                Value* expected = it == model.end() ? nullptr : it->second;
                ASSERT_EQ(table.Remove(key), expected) << step;
                if (it != model.end()) model.erase(it);
            }
            ASSERT_EQ(table.Size(), model.size());
            if (step % 250 == 0) CheckInvariants(table);
        }
        CheckInvariants(table);
        for (const auto& [key, value] : model) ASSERT_EQ(table.Find(key), value);
        for (uint64_t k = 1; k < 6000; ++k) {
            if (!model.count(k)) {
                ASSERT_EQ(table.Find(k), nullptr) << k;
            }
        }
    }
    EXPECT_EQ(HostPolicy::sLiveBlocks, 0);
}

TEST(PortTableTest, AddingAPresentKeyChangesNothing) {
    Table table(499);
    Value a{1}, b{2};
    EXPECT_TRUE(table.Add(10, &a));
    EXPECT_FALSE(table.Add(10, &b));
    EXPECT_EQ(table.Find(10), &a);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Remove(11), nullptr);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Find(0), nullptr);
}

TEST(PortTableTest, SharedHomeRunGrowsAndShrinks) {
    Table table(499);
    Value a{1}, b{2};
    ASSERT_TRUE(table.Add(5, &a));
    ASSERT_TRUE(table.Add(5 + 499, &b));
    EXPECT_EQ(table.FindIndex(5 + 499), 6u);
    EXPECT_EQ(table.NodeAt(5).mMax, 1u);
    EXPECT_EQ(table.Remove(5), &a);
    EXPECT_EQ(table.FindIndex(5 + 499), 5u);
    EXPECT_EQ(table.NodeAt(5).mMax, 0u);
    EXPECT_EQ(table.Find(5 + 499), &b);
}

TEST(PortTableTest, RemovingARunPastOtherHomesKeepsEveryKey) {
    Table table(499);
    Value v[6];
    // Home 10 holds three keys (10, 11, 12); home 11's key is pushed to 13, home 12's to 14.
    uint64_t keys[] = {10, 10 + 499, 10 + 998, 11, 12};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(table.Add(keys[i], &v[i]));
    EXPECT_EQ(table.NodeAt(11).mMax, 2u);
    EXPECT_EQ(table.Remove(10 + 499), &v[1]);
    CheckInvariants(table);
    for (int i : {0, 2, 3, 4}) EXPECT_EQ(table.Find(keys[i]), &v[i]) << i;
    EXPECT_EQ(table.Remove(10), &v[0]);
    CheckInvariants(table);
    for (int i : {2, 3, 4}) EXPECT_EQ(table.Find(keys[i]), &v[i]) << i;
}

TEST(PortTableTest, TooLongARunRebuildsAndGrowsTheTable) {
    Table table(499);
    std::vector<Value> values(66);
    for (uint32_t i = 0; i < 65; ++i) ASSERT_TRUE(table.Add(uint64_t(i + 1) * 499u, &values[i]));
    EXPECT_EQ(table.TableSize(), 499u);
    EXPECT_EQ(table.WorstCollision(), 64u);
    ASSERT_TRUE(table.Add(uint64_t(66) * 499u, &values[65]));  // distance 65: rebuilt
    EXPECT_GT(table.TableSize(), 499u);
    CheckInvariants(table);
    for (uint32_t i = 0; i < 66; ++i) EXPECT_EQ(table.Find(uint64_t(i + 1) * 499u), &values[i]);
}

TEST(PortTableTest, FullTableGrowsByOneSlot) {
    Table table(3);
    Value v[4];
    for (uint64_t k = 1; k <= 4; ++k) ASSERT_TRUE(table.Add(k, &v[k - 1]));
    EXPECT_EQ(table.TableSize(), 4u);
    CheckInvariants(table);
}

}  // namespace
