#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "eventsys/VecHashMap.h"
#include "eventsys/tests/ProbeTableChecks.h"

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

// The port table as the shared checks see it; values are checked by identity.
struct Adaptor {
    static constexpr bool kEmptySlotsJoinSlotZero = false;
    explicit Adaptor(Table& table) : t(table) {}
    Table& t;
    std::map<uint64_t, Value*> values;
    std::vector<Value> pool = std::vector<Value>(4000);
    uint32_t next = 0;

    uint32_t Size() const { return t.TableSize(); }
    uint32_t Entries() const { return t.Size(); }
    uint32_t Worst() const { return t.WorstCollision(); }
    uint32_t Home(uint64_t key) const { return t.Home(key); }
    uint32_t MaxAt(uint32_t i) const { return t.NodeAt(i).mMax; }
    uint32_t FindIndex(uint64_t key) const { return t.FindIndex(key); }
    bool IsEmpty(uint32_t i) const { return t.NodeAt(i).IsEmpty(); }
    uint64_t KeyAt(uint32_t i) const { return t.NodeAt(i).mKey; }
    bool Add(uint64_t key) {
        Value* v = &pool[next++ % pool.size()];
        if (!t.Add(key, v)) return false;
        values[key] = v;
        return true;
    }
    bool Remove(uint64_t key) {
        auto it = values.find(key);
        Value* expected = it == values.end() ? nullptr : it->second;
        Value* got = t.Remove(key);
        EXPECT_EQ(got, expected) << key;
        if (it != values.end()) values.erase(it);
        return got != nullptr;
    }
    bool Has(uint64_t key) const {
        auto it = values.find(key);
        return it != values.end() && t.Find(key) == it->second;
    }
};

void CheckInvariants(Table& t) {
    Adaptor a(t);
    eventsys_test::CheckProbeInvariants(a);
    ASSERT_LE(t.WorstCollision(), 64u);
}

TEST(PortTableTest, RandomisedAgainstStdMap) {
    for (uint32_t size : {499u, 7u, 1u}) {
        Table table(size);
        Adaptor a(table);
        eventsys_test::RunAgainstStdMap(a, 1234 + size, 499, 6000);
        ASSERT_LE(table.WorstCollision(), 64u);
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
