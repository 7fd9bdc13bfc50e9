// The in-place check: a stream placed at the end of its destination decodes there only when its
// output never catches up with the input still to be read.

#include <gtest/gtest.h>

#include <random>

#include "CoilpackTestUtil.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "ztcodec/CoilpackInPlace.h"

namespace {

using namespace coilpack_test;
using corvalo::tools::coilpack::Compress;
using corvalo::tools::coilpack::StreamBuilder;
using zt::core::codec::coilpack::CanDecodeInPlace;
using zt::core::codec::coilpack::kInPlaceMargin;

TEST(CoilpackInPlace, TheGapMustCoverTheLeadAndTheMargin) {
    struct Case {
        const char* name;
        Bytes stream;
        int64_t lead;  // output ahead of the input read, at worst
    };
    const Case cases[] = {
        // Only the header is read before any output: the lead is minus the header.
        {"literals", StreamBuilder(8).Run("abcdefgh").End().Bytes(), -5},
        // One literal and a long copy: 1,029 bytes out for 10 read.
        {"long copy", StreamBuilder(1029).Copy(4, 1, 1028, "a").End().Bytes(), 1029 - 10},
        {"wide sizes", StreamBuilder(1029, 0x90FB).Copy(4, 1, 1028, "a").End().Bytes(), 1029 - 11},
    };
    for (const Case& c : cases) {
        const auto n = uint32_t(c.stream.size());
        const auto fits = uint32_t(c.lead + kInPlaceMargin);
        EXPECT_TRUE(CanDecodeInPlace(c.stream.data(), n, fits)) << c.name;
        EXPECT_FALSE(CanDecodeInPlace(c.stream.data(), n, fits - 1)) << c.name;
    }
}

TEST(CoilpackInPlace, StreamsThatDoNotParseAreRefused) {
    const Bytes whole = StreamBuilder(1029).Copy(4, 1, 1028, "a").End().Bytes();
    const Bytes cases[] = {
        Bytes(whole.begin(), whole.end() - 1),  // no end command
        Bytes(whole.begin(), whole.begin() + 7),  // cut inside a command
        ToBytes("plain text, not a stream"),
        {},
    };
    for (const Bytes& stream : cases)
        EXPECT_FALSE(CanDecodeInPlace(stream.data(), uint32_t(stream.size()), 1u << 30)) << stream.size();
}

// Whatever gap the check accepts, decoding there gives the input back.
TEST(CoilpackInPlace, AcceptedGapsDecodeCorrectly) {
    std::mt19937 random(7);
    Bytes mixed(20000, 0);  // compressible first, then noise that the output must not overtake
    for (size_t i = 12000; i < mixed.size(); ++i) mixed[i] = uint8_t(random());
    Bytes noise(3000);
    for (auto& b : noise) b = uint8_t(random());
    for (const Bytes* input : {&mixed, &noise}) {
        for (uint32_t level : {1u, 9u}) {
            const Bytes stream = Compress(*input, level);
            const auto n = uint32_t(stream.size());
            uint32_t gap = 0;
            while (!CanDecodeInPlace(stream.data(), n, gap)) gap += 4;
            Bytes buffer(gap + n);
            std::copy(stream.begin(), stream.end(), buffer.begin() + gap);
            zt::core::codec::CoilpackBuf buf;
            ASSERT_GE(buffer.size(), input->size());
            EXPECT_EQ(buf.Decompress(buffer.data(), uint32_t(input->size()), buffer.data() + gap, n), input->size());
            auto miss = std::mismatch(input->begin(), input->end(), buffer.begin());
            EXPECT_TRUE(miss.first == input->end())
                << "level " << level << ", " << input->size() << " bytes, first wrong at " << (miss.first - input->begin());
        }
    }
}

}  // namespace
