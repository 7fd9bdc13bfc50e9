#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "ztcore/HashContainer.h"

namespace {

struct Item {
    int n;
};
using Traits = zt::UInt32KeyHashTraits<Item*>;
using Slot = Traits::Slot;
using Map = zt::HashContainer<zt::PreallocatedBufferPolicy<Slot>, Traits>;

uint32_t HomeOf(uint32_t key, uint32_t capacity) { return Traits::Hash(key) % capacity; }

// The first `count` keys from `from` whose home slot is `home`.
std::vector<uint32_t> KeysWithHome(uint32_t home, uint32_t capacity, int count, uint32_t from = 1) {
    std::vector<uint32_t> keys;
    for (uint32_t k = from; int(keys.size()) < count; ++k)
        if (HomeOf(k, capacity) == home) keys.push_back(k);
    return keys;
}

TEST(HashContainer, StartsEmptyAndFindsWhatWasInserted) {
    Slot slots[16];
    slots[3].key = 77;  // the constructor marks every slot empty
    Map map(slots, 16);
    EXPECT_EQ(map.size, 0u);
    EXPECT_EQ(map.Find(77), map.End());
    Item a{1}, b{2};
    EXPECT_TRUE(map.Insert({10, &a}));
    EXPECT_TRUE(map.Insert({20, &b}));
    EXPECT_EQ(map.size, 2u);
    ASSERT_NE(map.Find(10), map.End());
    EXPECT_EQ(map.Find(10)->datum, &a);
    EXPECT_EQ(map.Find(20)->datum, &b);
    EXPECT_EQ(map.Find(30), map.End());
    // The key's own slot is reused: the datum changes, the count does not.
    EXPECT_TRUE(map.Insert({10, &b}));
    EXPECT_EQ(map.Find(10)->datum, &b);
    EXPECT_EQ(map.size, 2u);
    EXPECT_FALSE(map.Insert({0xFFFFFFFFu, &a}));
    map.Clear();
    EXPECT_EQ(map.size, 0u);
    EXPECT_EQ(map.Find(10), map.End());
}

TEST(HashContainer, RemovingOneOfSeveralCollidingIdsKeepsTheOthersFindable) {
    constexpr uint32_t kCapacity = 16;
    for (int removed = 0; removed < 4; ++removed) {
        Slot slots[kCapacity];
        Map map(slots, kCapacity);
        const std::vector<uint32_t> keys = KeysWithHome(5, kCapacity, 4);
        Item items[4] = {{0}, {1}, {2}, {3}};
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(map.Insert({keys[i], &items[i]}));
        map.Erase(map.Find(keys[removed]));
        EXPECT_EQ(map.size, 3u);
        EXPECT_EQ(map.Find(keys[removed]), map.End());
        for (int i = 0; i < 4; ++i) {
            if (i == removed) continue;
            ASSERT_NE(map.Find(keys[i]), map.End()) << "removed " << removed << ", lost " << i;
            EXPECT_EQ(map.Find(keys[i])->datum, &items[i]);
        }
    }
}

TEST(HashContainer, RunsThatWrapPastTheLastSlotSurviveRemoval) {
    constexpr uint32_t kCapacity = 8;
    Slot slots[kCapacity];
    Map map(slots, kCapacity);
    // Three keys homed at slot 7 wrap into 0 and 1; a key homed at 0 is pushed to 2.
    const std::vector<uint32_t> late = KeysWithHome(7, kCapacity, 3);
    const std::vector<uint32_t> early = KeysWithHome(0, kCapacity, 1);
    for (uint32_t k : late) ASSERT_TRUE(map.Insert({k, nullptr}));
    ASSERT_TRUE(map.Insert({early[0], nullptr}));
    EXPECT_EQ(map.Find(early[0]) - slots, 2);
    map.Erase(map.Find(late[0]));
    for (uint32_t k : {late[1], late[2], early[0]}) EXPECT_NE(map.Find(k), map.End()) << k;
    // The early key moved back to its home once the run ahead of it shrank.
    EXPECT_EQ(map.Find(early[0]) - slots, 1);
}

TEST(HashContainer, AFullTableKeepsOneSlotEmpty) {
    Slot slots[4];
    Map map(slots, 4);
    EXPECT_TRUE(map.Insert({1, nullptr}));
    EXPECT_TRUE(map.Insert({2, nullptr}));
    EXPECT_TRUE(map.Insert({3, nullptr}));
    EXPECT_FALSE(map.Insert({4, nullptr}));
    EXPECT_EQ(map.size, 3u);
    EXPECT_EQ(map.Find(4), map.End());
    EXPECT_TRUE(map.Insert({3, nullptr}));  // an existing key still updates
}

TEST(HashContainer, AgreesWithAnOrderedMapUnderRandomInsertsAndRemovals) {
    constexpr uint32_t kCapacity = 61;
    Slot slots[kCapacity];
    Map map(slots, kCapacity);
    std::map<uint32_t, Item*> reference;
    std::vector<Item> items(200);
    std::mt19937 rng(12345);
    for (int step = 0; step < 20000; ++step) {
        const uint32_t key = rng() % 150;
        Item* datum = &items[rng() % items.size()];
        if (rng() % 3 != 0) {
            const bool fits = reference.count(key) || reference.size() + 1 < kCapacity;
            EXPECT_EQ(map.Insert({key, datum}), fits);
            if (fits) reference[key] = datum;
        } else {
            map.Erase(map.Find(key));
            reference.erase(key);
        }
        ASSERT_EQ(map.size, reference.size());
        if (step % 97 == 0) {
            for (uint32_t k = 0; k < 150; ++k) {
                auto it = reference.find(k);
                Slot* found = map.Find(k);
                if (it == reference.end()) {
                    ASSERT_EQ(found, map.End()) << k;
                } else {
                    ASSERT_NE(found, map.End()) << k;
                    ASSERT_EQ(found->datum, it->second);
                }
            }
        }
    }
}

}  // namespace
