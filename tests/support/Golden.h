#pragma once
// Golden pictures: a test compares a picture with a committed one. A missing or differing golden
// fails the test and leaves the candidate in GoldenCandidateDir() to be looked at;
// CORVALO_UPDATE_GOLDEN=1 writes every picture there, golden or not. Users link the data tools
// (PNG reading and writing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/tpl/TplWriter.h"

namespace corvalo::test {

// Writes the picture, and beside it a four-times enlargement to look at.
inline void WriteGoldenCandidate(const std::string& path, const tools::tpl::Image& img) {
    std::string error;
    tools::tpl::WritePng(path, img, error);
    tools::tpl::Image big;
    big.width = img.width * 4, big.height = img.height * 4;
    for (uint32_t y = 0; y < big.height; ++y)
        for (uint32_t x = 0; x < big.width; ++x) big.rgba.push_back(img.rgba[size_t(y / 4) * img.width + x / 4]);
    tools::tpl::WritePng(path.substr(0, path.size() - 4) + "_x4.png", big, error);
}

// `golden/` in the test binary's own scratch folder (TEST_TMPDIR, which ctest sets to
// build/test-tmp/<binary>), or in the working directory when it is not set, so that parallel
// runs and other clones never write over each other's candidates.
inline std::filesystem::path GoldenCandidateDir() {
    const char* scratch = std::getenv("TEST_TMPDIR");
    return (scratch && *scratch ? std::filesystem::path(scratch) : std::filesystem::current_path()) / "golden";
}

// Compares with `goldenDir`/`name`.png: every colour channel within `tolerance`, or within
// CORVALO_GOLDEN_TOLERANCE where that is set (0 checks that a change keeps every byte).
inline void ExpectGolden(const std::string& goldenDir, const std::string& name, const tools::tpl::Image& img,
                         int tolerance) {
    if (const char* forced = std::getenv("CORVALO_GOLDEN_TOLERANCE"); forced && *forced) tolerance = std::atoi(forced);
    std::string error;
    std::error_code ec;
    const std::filesystem::path dir = GoldenCandidateDir();
    std::filesystem::create_directories(dir, ec);
    const std::string candidate = (dir / (name + ".png")).string();
    const std::string golden = goldenDir + "/" + name + ".png";
    if (std::getenv("CORVALO_UPDATE_GOLDEN")) WriteGoldenCandidate(candidate, img);
    tools::tpl::Image want;
    if (!tools::tpl::ReadPng(golden, want, error)) {
        WriteGoldenCandidate(candidate, img);
        ADD_FAILURE() << "no golden picture " << golden << "; the candidate is " << candidate;
        return;
    }
    ASSERT_EQ(want.width, img.width);
    ASSERT_EQ(want.height, img.height);
    int worst = 0, bad = 0;
    for (size_t i = 0; i < img.rgba.size(); ++i)
        for (int sh = 8; sh < 32; sh += 8) {
            const int d = std::abs(int((img.rgba[i] >> sh) & 255) - int((want.rgba[i] >> sh) & 255));
            worst = std::max(worst, d);
            if (d > tolerance) ++bad;
        }
    if (bad) WriteGoldenCandidate(candidate, img);
    EXPECT_EQ(bad, 0) << name << ": " << bad << " channels differ by more than " << tolerance << " (worst " << worst
                      << "); the picture is " << candidate;
}

}  // namespace corvalo::test
