// The save data end to end on the demo disc: COVER in the free-skate pause menu saves the game's
// photo as the profile's first cover (slot 40, named "cover"), which `corvalo-tool save dump`
// lists and writes as a picture; OPTIONS in the main menu turns the music down to 55 and saves it,
// and the next run's options screen shows 55. Frames are told apart by what they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/Golden.h"
#include "tests/support/Psnr.h"
#include "tests/support/TestPlatform.h"
#include "tools/cli/tests/ToolRun.h"
#include "tools/save/SaveTool.h"
#include "tools/tpl/TplWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::tools::tpl::Image;

using corvalo::test::At;
using corvalo::test::Crop;
using corvalo::test::Orange;
using corvalo::test::Rgb;

// Runs the executable on the demo disc with the script and the flash folder `nand` (kept between
// runs); the log and every frame, in order.
void RunGame(const fs::path& dir, const fs::path& nand, const std::string& script, int frames, std::string& log,
         std::vector<Image>& shown) {
    corvalo::test::RunOnDemoDisc(dir, nand, "--frames " + std::to_string(frames), script, log, &shown);
}

std::string HomeOf(const fs::path& nand) { return (nand / "title" / "00010000" / "434f5256" / "data").string(); }

// Mean and spread of a picture's red, green and blue.
void Stats(const Image& image, double mean[3], double& spread) {
    double sum[3] = {}, squares = 0;
    for (uint32_t p : image.rgba)
        for (int c = 0; c < 3; ++c) sum[c] += double((p >> (24 - 8 * c)) & 0xFF);
    const double n = double(image.rgba.size());
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] / n;
    for (uint32_t p : image.rgba)
        for (int c = 0; c < 3; ++c) {
            const double d = double((p >> (24 - 8 * c)) & 0xFF) - mean[c];
            squares += d * d;
        }
    spread = std::sqrt(squares / (3 * n));
}

// The game starts inside the sign-up film's spot, where plus signs up for the challenge: half a
// second of pushing rolls the skater out of it before plus opens the pause menu.
const char kBootAndFreeSkate[] =
    "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
    "500f 0 press a\n+100ms 0 release a\n800f 0 press b\n+500ms 0 release b\n";

TEST(CorvaloSaves, CoverInThePauseMenuSavesCoverFortyWhichTheDumpWritesAsAPicture) {
    const fs::path dir = corvalo::test::DiscPath() / "saves-cover";
    fs::remove_all(dir);
    std::string log;
    std::vector<Image> shown;
    RunGame(dir, dir / "nand",
        std::string(kBootAndFreeSkate) +
            "1100f 0 press plus\n+100ms 0 release plus\n1300f 0 press down\n+50ms 0 release down\n"
            "1350f 0 press down\n+50ms 0 release down\n1400f 0 press a\n+100ms 0 release a\n",
        1700, log, shown);
    EXPECT_NE(log.find("ScreenshotBackEnd: picture 40 \"cover\" asked for, to be saved"), std::string::npos) << log;
    EXPECT_NE(log.find("ScreenshotBackEnd: picture 40 taken, saving it"), std::string::npos);
    EXPECT_EQ(log.find("asked for", log.find("asked for") + 1), std::string::npos) << "one cover a visit of the menu";

    const fs::path pngs = dir / "pngs";
    fs::create_directories(pngs);
    const std::string dump = corvalo::tools::save::DumpSaveFolder(HomeOf(dir / "nand"), pngs.string());
    EXPECT_NE(dump.find("slot 40: \"cover\" (cover), thumbnail CRC ok, picture CRC ok"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("slot 41:"), std::string::npos) << "the other covers stay empty";
    Image picture, thumbnail;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((pngs / "slot40.png").string(), picture, error)) << error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((pngs / "slot40_thumbnail.png").string(), thumbnail, error)) << error;
    ASSERT_EQ(picture.width, 320u);
    ASSERT_EQ(picture.height, 240u);
    ASSERT_EQ(thumbnail.width, 96u);
    // A picture of the game, and the thumbnail the same picture made small.
    double mean[3], small[3], spread = 0, smallSpread = 0;
    Stats(picture, mean, spread);
    Stats(thumbnail, small, smallSpread);
    EXPECT_GT(spread, 20.0) << "not a flat picture";
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(small[c], mean[c], 12.0) << "channel " << c;

    // The cover looks like the part of the screen it was taken from: above 30 dB, after its DXT1,
    // against the shown frame sampled where the photo sampled it, away from the pause menu's panel
    // (the front end draws after the capture). A photo frames the skater: it keeps the part of the
    // frame the log names (its size and its top left corner, in parts of the frame), stretched to
    // 320 x 240 with bilinear filtering. The screen shows every frame through the display copy's
    // vertical filter (a quarter of each neighbouring line), while the cover is a texture copy
    // without it, so the cover is given the same filter, a frame line being 1 / (2 zoom) of a
    // cover's line. The game is paused, so the frames before the capture's flash all show the
    // captured picture; the best one is taken.
    const size_t said = log.find("PostFX: photo of ");
    ASSERT_NE(said, std::string::npos) << "the photo's crop is logged";
    float zoom = 0, s0 = 0, t0 = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + said, "PostFX: photo of %f of the frame from (%f, %f)", &zoom, &s0, &t0), 3);
    ASSERT_GT(zoom, 0.0f);
    ASSERT_LE(zoom, 1.0f);
    // One channel of a picture at (x, y) in its pixels, between pixel centres linearly, clamped.
    const auto sample = [](const Image& image, float x, float y, int shift) {
        const float cx = std::clamp(x, 0.0f, float(image.width - 1)), cy = std::clamp(y, 0.0f, float(image.height - 1));
        const uint32_t x0 = uint32_t(cx), y0 = uint32_t(cy);
        const uint32_t x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
        const float fx = cx - float(x0), fy = cy - float(y0);
        const auto at = [&](uint32_t px, uint32_t py) { return float((image.rgba[py * image.width + px] >> shift) & 0xFF); };
        return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
    };
    const float line = 1.0f / (2.0f * zoom);
    std::vector<uint32_t> filtered(picture.rgba.size());
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            uint32_t p = 0xFF;
            for (int shift : {24, 16, 8}) {
                const float v = 0.5f * sample(picture, float(x), float(y), shift) +
                                0.25f * (sample(picture, float(x), float(y) - line, shift) + sample(picture, float(x), float(y) + line, shift));
                p |= uint32_t(std::lround(v)) << shift;
            }
            filtered[y * 320 + x] = p;
        }
    const auto inPanel = [](float x, float y) { return x >= 170 && x < 470 && y >= 120 && y < 404; };
    double best = 0;
    for (const Image& frame : shown) {
        if (frame.width != 640 || frame.height != 480) continue;
        double squares = 0, pixels = 0;
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x) {
                const float fx = (zoom * (float(x) + 0.5f) / 320.0f + s0) * 640.0f - 0.5f;
                const float fy = (zoom * (float(y) + 0.5f) / 240.0f + t0) * 480.0f - 0.5f;
                if (inPanel(fx, fy)) continue;
                uint32_t seen = 0xFF;
                for (int shift : {24, 16, 8}) seen |= uint32_t(std::lround(sample(frame, fx, fy, shift))) << shift;
                squares += corvalo::test::SquaredRgbError(seen, filtered[y * 320 + x]);
                pixels += 1;
            }
        if (pixels > 0) best = std::max(best, corvalo::test::PsnrOfSquares(squares, pixels));
    }
    EXPECT_GT(best, 30.0) << "the cover is not the picture the screen showed (a crop of " << zoom << " from " << s0 << ", " << t0 << ")";
}

// The tool's check is the game's: the flash folder a started game writes passes it against the
// disc the game ran from, and a changed byte of the banner's picture is the banner's CRC fault.
TEST(CorvaloSaves, AGamesFlashFolderPassesTheToolsCheckAndAChangedBannerByteDoesNot) {
    const fs::path dir = corvalo::test::DiscPath() / "saves-check";
    fs::remove_all(dir);
    const fs::path nand = dir / "nand";
    fs::create_directories(dir);
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(nand) + " --start-game --frames 900 >" +
                                              (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string(),
                                          dir / "err.txt"));
    corvalo::test::ToolRun check = corvalo::test::Tool({"save", "check", nand.string(), "--disc", CORVALO_DEMO_DISC});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "save check: no faults\n");
    const fs::path banner = fs::path(HomeOf(nand)) / "banner.bin";
    std::vector<uint8_t> bytes = corvalo::test::ReadBytes(banner);
    ASSERT_GT(bytes.size(), 0x200u);
    bytes[0x200] ^= 0x10;  // a texel of the banner's picture
    std::ofstream(banner, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    std::streamsize(bytes.size()));
    check = corvalo::test::Tool({"save", "check", nand.string(), "--disc", CORVALO_DEMO_DISC});
    EXPECT_EQ(check.code, 1);
    EXPECT_EQ(check.out.rfind("banner.bin: CRC 0x", 0), 0u) << check.out;
}

TEST(CorvaloSaves, MusicAtFiftyFiveOnTheOptionsScreenIsSavedAndTheNextRunShowsIt) {
    const fs::path dir = corvalo::test::DiscPath() / "saves-options";
    fs::remove_all(dir);
    const fs::path nand = dir / "nand";
    corvalo::test::WriteProfilesIn(nand, "profiles\nslot 0 name \"SKATER\" fresh\n");
    const std::string toOptions =
        "0ms 0 connect nunchuk\n100f 0 press a\n+100ms 0 release a\n400f 0 press a\n+100ms 0 release a\n"
        "500f 0 press down\n+50ms 0 release down\n560f 0 press a\n+100ms 0 release a\n";
    std::string lefts;
    for (int i = 0; i < 9; ++i) lefts += std::to_string(660 + 20 * i) + "f 0 press left\n+50ms 0 release left\n";
    std::string log;
    std::vector<Image> first, second;
    RunGame(dir, nand, toOptions + lefts + "880f 0 press a\n+100ms 0 release a\n", 1000, log, first);
    const std::string dump = corvalo::tools::save::DumpSaveFolder(HomeOf(nand));
    const size_t slot0 = dump.find("slot 0: name \"SKATER\"");
    ASSERT_NE(slot0, std::string::npos) << dump;
    EXPECT_EQ(dump.find("settings: music 55,", slot0), dump.find("settings:", slot0)) << dump;

    // The options screen: the bar behind its one row and the percentage at the row's right end,
    // where the main menu's bar shows no text.
    const auto options = [](const Image& f) {
        if (!Orange(At(f, 176, 222))) return false;
        for (uint32_t y = 200; y < 236; ++y)
            for (uint32_t x = 420; x < 466; ++x)
                if (const Rgb c = At(f, x, y); c.r > 200 && c.g > 200 && c.b > 150) return true;
        return false;
    };
    const auto value = [](const Image& f) { return Crop(f, 400, 196, 70, 44); };
    std::vector<size_t> shownOptions;
    for (size_t i = 0; i < first.size(); ++i)
        if (options(first[i])) shownOptions.push_back(i);
    ASSERT_GT(shownOptions.size(), 2u) << "no frame shows the options screen";
    const Image atStart = value(first[shownOptions.front() + 1]), atEnd = value(first[shownOptions.back()]);
    EXPECT_NE(atStart.rgba, atEnd.rgba) << "100 before, 55 after";
    EXPECT_FALSE(options(first.back())) << "the select input went back to the main menu";

    RunGame(dir, nand, toOptions, 800, log, second);
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(options(second.back())) << "the options screen is open";
    EXPECT_EQ(value(second.back()).rgba, atEnd.rgba) << "55 again";
    corvalo::test::ExpectGolden(CORVALO_MAIN_GOLDEN_DIR, "fe_options_55", Crop(second.back(), 130, 130, 380, 300), 2);
}

}  // namespace
