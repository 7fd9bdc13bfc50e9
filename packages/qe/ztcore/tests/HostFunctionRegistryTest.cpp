#include <gtest/gtest.h>

#include "ztcore/HostFunctionRegistry.h"

namespace {

using zt::core::HostFunctionRegistry;

int Twice(int x) { return 2 * x; }
int Thrice(int x) { return 3 * x; }

TEST(HostFunctionRegistry, DataReachesOnlyRegisteredFunctions) {
    ASSERT_TRUE(HostFunctionRegistry::Register(0x1001, reinterpret_cast<const void*>(&Twice), "Twice"));
    EXPECT_TRUE(HostFunctionRegistry::Register(0x1001, reinterpret_cast<const void*>(&Twice), "Twice"))
        << "registering the same pair again is harmless";
    EXPECT_FALSE(HostFunctionRegistry::Register(0x1001, reinterpret_cast<const void*>(&Thrice), "Thrice"))
        << "an id is never rebound";
    EXPECT_FALSE(HostFunctionRegistry::Register(0, reinterpret_cast<const void*>(&Thrice), "Thrice"));

    zt::core::fnid32<int (*)(int)> slot;
    slot.setId(0x1001);
    ASSERT_TRUE(slot.isKnown());
    EXPECT_EQ(slot.get()(21), 42);
    EXPECT_EQ(HostFunctionRegistry::IdOf(reinterpret_cast<const void*>(&Twice)), 0x1001u);
    EXPECT_STREQ(HostFunctionRegistry::NameOf(0x1001), "Twice");

    slot.setId(0xDEAD);
    EXPECT_FALSE(slot.isKnown());
    EXPECT_EQ(slot.get(), nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&slot);
    EXPECT_EQ(bytes[2], 0xDE) << "the id is stored big-endian like every other field";
}

}  // namespace
