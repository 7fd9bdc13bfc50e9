#pragma once
// Checks every table built on the shared probing rules (eventsys/ProbeTable.h) must pass, and a
// randomised run of adds and removals against std::map. The table is seen through an adaptor:
//   uint32_t Size(), Entries(), Worst(), Home(key), MaxAt(i), FindIndex(key);
//   bool IsEmpty(i); uint64_t KeyAt(i);
//   bool Add(key) (false when present), bool Remove(key) (false when absent), bool Has(key);
//   static constexpr bool kEmptySlotsJoinSlotZero: empty slots count as key 0, whose home is 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace eventsys_test {

// Every entry lies within its home's search length and is found where it lies, the counts agree,
// no home claims more than it holds and no slot's length passes the worst value.
template <typename T> void CheckProbeInvariants(const T& t) {
    uint32_t entries = 0;
    uint32_t worst = 0;
    const uint32_t size = t.Size();
    for (uint32_t i = 0; i < size; ++i) {
        if (t.MaxAt(i) > worst) worst = t.MaxAt(i);
        if (t.IsEmpty(i)) continue;
        ++entries;
        const uint32_t home = t.Home(t.KeyAt(i));
        const uint32_t d = (i + size - home) % size;
        ASSERT_LE(d, t.MaxAt(home)) << "slot " << i;
        ASSERT_EQ(t.FindIndex(t.KeyAt(i)), i) << "slot " << i;
    }
    ASSERT_EQ(entries, t.Entries());
    ASSERT_LE(worst, t.Worst());
    for (uint32_t h = 0; h < size; ++h) {
        const uint32_t m = t.MaxAt(h);
        if (m == 0 || (h == 0 && T::kEmptySlotsJoinSlotZero)) continue;
        const uint32_t far = (h + m) % size;
        ASSERT_FALSE(t.IsEmpty(far)) << "home " << h;
        ASSERT_EQ(t.Home(t.KeyAt(far)), h) << "home " << h;
    }
}

// Random adds and removals of keys that crowd a few homes (multiples of `crowd`) as well as spread
// wide, compared with std::map at every step and checked in full now and then.
template <typename T> void RunAgainstStdMap(T& t, uint32_t seed, uint32_t crowd, int steps) {
    std::mt19937 rng(seed);
    std::map<uint64_t, bool> model;
    auto randomKey = [&]() -> uint64_t {
        const uint64_t high = uint64_t(rng() % 4) << 32;
        if (rng() % 2) return high | (uint64_t(rng() % 300 + 1) * crowd);
        return high | (rng() % 5000 + 1);
    };
    for (int step = 0; step < steps; ++step) {
        const uint64_t key = randomKey();
        const bool present = model.count(key) != 0;
        if (rng() % 3 < 2) {
            ASSERT_EQ(t.Add(key), !present) << "step " << step;
            model[key] = true;
        } else {
            ASSERT_EQ(t.Remove(key), present) << "step " << step;
            model.erase(key);
        }
        ASSERT_EQ(t.Entries(), model.size()) << "step " << step;
        if (step % 250 == 0) {
            CheckProbeInvariants(t);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    CheckProbeInvariants(t);
    for (const auto& entry : model) ASSERT_TRUE(t.Has(entry.first)) << entry.first;
    for (uint64_t k = 1; k < 6000; ++k) {
        if (!model.count(k)) {
            ASSERT_FALSE(t.Has(k)) << k;
        }
    }
}

}  // namespace eventsys_test
