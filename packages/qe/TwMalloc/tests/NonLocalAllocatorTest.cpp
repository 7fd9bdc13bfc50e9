#include <gtest/gtest.h>

#include "TwMalloc/NonLocalAllocator.h"

using Qe::Allocator::NonLocalAllocator;

namespace {

struct OptionCase {
    int32_t option;
    int32_t set;
    int32_t expected;
};

class NonLocalOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(NonLocalOptions, SetThenGet) {
    NonLocalAllocator allocator;
    allocator.SetOption(GetParam().option, GetParam().set);
    EXPECT_EQ(allocator.GetOption(GetParam().option), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NonLocalOptions,
                         ::testing::Values(OptionCase{0, 5, 0}, OptionCase{1, 1, 1}, OptionCase{1, 0, 0},
                                           OptionCase{2, 0, 1}, OptionCase{3, 7, 7}, OptionCase{4, 9, 1},
                                           OptionCase{5, 1, 1}, OptionCase{6, 3, 0}, OptionCase{7, 4, 16},
                                           OptionCase{7, 64, 64}, OptionCase{8, 1, 0}, OptionCase{-1, 1, 0}));

TEST(NonLocalAllocator, TheLockCanBeDroppedAndMadeAgain) {
    NonLocalAllocator allocator;
    EXPECT_EQ(allocator.GetOption(NonLocalAllocator::kOptionMinSplitSize), 16);
    allocator.SetOption(NonLocalAllocator::kOptionEnableThreadSafety, 1);
    allocator.SetOption(NonLocalAllocator::kOptionEnableThreadSafety, 1);
    EXPECT_EQ(allocator.GetOption(NonLocalAllocator::kOptionEnableThreadSafety), 1);
    allocator.SetOption(NonLocalAllocator::kOptionEnableThreadSafety, 0);
    EXPECT_EQ(allocator.GetOption(NonLocalAllocator::kOptionEnableThreadSafety), 0);
    allocator.SetOption(NonLocalAllocator::kOptionEnableThreadSafety, 0);
    allocator.SetOption(NonLocalAllocator::kOptionEnableThreadSafety, 2);
    EXPECT_EQ(allocator.GetOption(NonLocalAllocator::kOptionEnableThreadSafety), 1);
}

}  // namespace
