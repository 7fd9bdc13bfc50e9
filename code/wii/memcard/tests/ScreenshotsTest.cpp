// The screenshots file, the screenshot back end and their commands through the real save thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "code/screenshot/ScreenshotManager.h"
#include "code/screenshot/tests/PictureFixture.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "code/wii/memcard/MemCardMan.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"
#include "tools/save/SaveTool.h"
#include "tools/tpl/TplWriter.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrender/ScreenGrab.h"

namespace {

using namespace Vyk;
using namespace Vyk::MemCard;
namespace nand = platform::nand;
using FS = FileScreenshots;
using Bytes = std::vector<uint8_t>;
using BE::ScreenshotBackEnd;

uint32_t BE32(const Bytes& b, size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; }
void Put32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
Bytes Range(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }
// The record of an empty thumbnail or picture: its CRC, then zeros.
Bytes EmptyRecord(uint32_t pixels) {
    Bytes r(4 + pixels, 0);
    Put32(r, 0, GetCRC(r.data() + 4, pixels));
    return r;
}

// A grab whose texture is a test picture (the grab owns nothing).
struct Grab : Render::ScreenGrab {
    Grab(uint32_t w, uint32_t h, uint32_t seed) : picture(w, h, seed) { m_pTexture = picture.texture; }
    shottest::Picture picture;
};

class Shots : public savetest::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        ui = dizov::SingletonHolder<FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
        manager = dizov::SingletonHolder<Screenshot::ScreenshotManager>::Create(dizov::kMemCategory_Render);
        Screenshot::ScreenshotManager::SetFrameOps(&shottest::kHeldPictures);
    }
    void TearDown() override {
        Screenshot::ScreenshotManager::SetFrameOps(nullptr);
        SaveTest::TearDown();
        dizov::SingletonHolder<Screenshot::ScreenshotManager>::Destroy();
        dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
    }
    ScreenshotBackEnd& Back() { return M<ScreenshotBackEnd>(); }
    // Takes a picture for `slot` as the front end does and lets the manager finish it; answers
    // the compressed picture and thumbnail the save will write.
    std::pair<Bytes, Bytes> Take(int32_t slot, const char* name, uint32_t seed) {
        Grab picture(320, 240, seed), thumbnail(96, 72, seed + 50);
        Back().TakeAndSaveScreenshot(slot, name);
        if (std::string(name) == "cover") {
            manager->UpdatePhoto_GrabPhase(picture.picture.texture);
            manager->UpdatePhoto_ResizePhase(picture.picture.texture, &thumbnail);
        } else {
            manager->UpdateScreenshot_GrabPhase(&picture);
            manager->UpdateScreenshot_ResizePhase(&picture, &thumbnail);
        }
        EXPECT_NE(manager->mCompressedScreenshot, nullptr);
        EXPECT_NE(manager->mCompressedThumbnail, nullptr);
        const uint8_t* p = manager->mCompressedScreenshot->GetPixelData();
        const uint8_t* t = manager->mCompressedThumbnail->GetPixelData();
        return {Bytes(p, p + FS::kPicturePixels), Bytes(t, t + FS::kThumbnailPixels)};
    }
    Bytes Shown() const {
        const uint8_t* p = BE::BackEndManager::Get<ScreenshotBackEnd>()->GetCurrentTexture()->GetPixelData();
        return Bytes(p, p + FS::kPicturePixels);
    }
    Bytes ShownThumbnail(int32_t i) const {
        const uint8_t* p = BE::BackEndManager::Get<ScreenshotBackEnd>()->GetThumbnailTexture(i)->GetPixelData();
        return Bytes(p, p + FS::kThumbnailPixels);
    }
    FE::OvoIntegration* ui = nullptr;
    Screenshot::ScreenshotManager* manager = nullptr;
};

TEST_F(Shots, TheEmptyFileHasItsLayout) {
    ASSERT_EQ(Boot(), 0);
    const Bytes file = ReadFile("screenshots");
    ASSERT_EQ(file.size(), 211u * 16384);
    EXPECT_EQ(BE32(file, 0), 52u);
    EXPECT_EQ(BE32(file, 4), 3183500u);
    EXPECT_EQ(BE32(file, 8), GetCRC(Bytes(1824, 0).data(), 1824));
    for (int32_t i : {0, 39, 75}) {
        EXPECT_EQ(Range(file, 1836 + 3460 * size_t(i), 3460), EmptyRecord(3456)) << i;
        EXPECT_EQ(Range(file, 264796 + 38404 * size_t(i), 38404), EmptyRecord(38400)) << i;
    }
    EXPECT_EQ(Back().GetTextureCount(), 18) << "the picture, the page of eight, and a swap of each";
}

TEST_F(Shots, ASavedScreenshotLoadsBackAfterARemountAndSwapsIn) {
    ASSERT_EQ(Boot(), 0);
    std::strcpy(Back().mScreenshotContextData[7].name, "SEVEN");  // changed in memory only
    const auto [picture, thumbnail] = Take(3, "A NAME LONGER THAN ITS FIELD", 1);
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_TRUE(Cards().GetLastMCOPWasWrite());
    const Bytes file = ReadFile("screenshots");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[12 + 3 * 24])), "A NAME LONGER THAN ITS ") << "cut to 23";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[12 + 7 * 24])), "SEVEN") << "every name is saved";
    EXPECT_EQ(Range(file, FS::ThumbnailOffset(3) + 4, 3456), thumbnail);
    EXPECT_EQ(Range(file, FS::PictureOffset(3) + 4, 38400), picture);
    EXPECT_EQ(BE32(file, FS::PictureOffset(3)), GetCRC(picture.data(), 38400));

    Back().DefaultData();
    Remount();
    ASSERT_EQ(Boot(), 0);
    EXPECT_STREQ(Back().GetName(3), "A NAME LONGER THAN ITS ") << "the boot check loads the names";
    std::memset(Back().GetCurrentTexture()->GetPixelData(), 0, FS::kPicturePixels);
    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshot(3));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_TRUE(Back().IsReadyToUnlock());
    EXPECT_NE(Shown(), picture) << "not before the swap";
    Back().UnlockSwapTextures();
    Back().UpdateSwap();
    EXPECT_EQ(Shown(), picture);
    EXPECT_FALSE(Back().IsBusy());

    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshotThumbnailData(0));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    Back().UnlockSwapTextures();
    Back().UpdateSwap();
    EXPECT_EQ(ShownThumbnail(3), thumbnail);
    EXPECT_EQ(ShownThumbnail(2), Bytes(3456, 0));
    const std::string home = mFolder + std::string(nand::kHomeDir);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home), std::vector<std::string>{});
    EXPECT_NE(corvalo::tools::save::DumpSaveFolder(home).find("slot 3: \"A NAME LONGER THAN ITS \""), std::string::npos);
}

TEST_F(Shots, TheDumpNamesACoverWritesItAsPngAndPrintsTheSettings) {
    ASSERT_EQ(Boot(), 0);
    const auto [picture, thumbnail] = Take(40, "cover", 4);
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    M<BE::ProfileBackEnd>().mSettingsData.mMusicVolume = 0.55f;
    M<BE::ProfileBackEnd>().mSettingsData.mSFXVolume = 0.53f;
    ASSERT_TRUE(Cards().SaveSettings());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const std::string home = mFolder + std::string(nand::kHomeDir);
    const std::string pngs = mFolder + "/pngs";
    std::filesystem::create_directories(pngs);
    const std::string dump = corvalo::tools::save::DumpSaveFolder(home, pngs);
    EXPECT_NE(dump.find("slot 40: \"cover\" (cover)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("settings: music 55, sfx 52,"), std::string::npos) << "truncated as the options screen shows them";
    corvalo::tools::tpl::Image shown, small;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng(pngs + "/slot40.png", shown, error)) << error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng(pngs + "/slot40_thumbnail.png", small, error)) << error;
    ASSERT_EQ(shown.width, 320u);
    EXPECT_EQ(small.width, 96u);
    std::vector<uint32_t> decoded(320 * 240);
    ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_CMPR, {picture.data(), picture.size()}, 320, 240, {}, 0, decoded));
    for (uint32_t& p : decoded) p |= 0xFFu;
    EXPECT_EQ(shown.rgba, decoded) << "the saved picture's own texels";
    EXPECT_FALSE(std::filesystem::exists(pngs + "/slot41.png")) << "an unnamed slot is not written";
}

TEST_F(Shots, ThumbnailsFrom68TakeTheLastEight) {
    ASSERT_EQ(Boot(), 0);
    const Bytes at68 = Take(68, "FIRST", 2).second;
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes at75 = Take(75, "cover", 3).second;
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshotThumbnailData(68));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    Back().UnlockSwapTextures();
    Back().UpdateSwap();
    EXPECT_EQ(Back().GetBaseThumbnailNumber(), 68);
    EXPECT_EQ(ShownThumbnail(0), at68);
    EXPECT_EQ(ShownThumbnail(7), at75);
}

TEST_F(Shots, SlotsAndPagesOutsideTheFileAreCancelledWithoutAStorageCall) {
    ASSERT_EQ(Boot(), 0);
    const std::function<bool(GameMemCardMan&)> posts[] = {
        [](GameMemCardMan& m) { return m.LoadScreenshot(76); },
        [](GameMemCardMan& m) { return m.LoadScreenshot(-1); },
        [](GameMemCardMan& m) { return m.LoadScreenshotThumbnailData(69); },
        [](GameMemCardMan& m) { return m.LoadScreenshotThumbnailData(-8); },
        [](GameMemCardMan& m) { return m.SaveScreenshot(76); },
        [](GameMemCardMan& m) { return m.ResetCovers(6); },
        [](GameMemCardMan& m) { return m.ResetCovers(-1); },
    };
    for (size_t i = 0; i < std::size(posts); ++i) {
        nand::ResetCallCount();
        ASSERT_TRUE(posts[i](Cards())) << i;
        EXPECT_EQ(WaitDone(), MCOP_CANCELLED) << i;
        EXPECT_EQ(nand::CallCount(), 0u) << i;
    }
}

TEST_F(Shots, ASaveTakesItsPictureWhenPostedAndAShortWriteCommitsNothing) {
    ASSERT_EQ(Boot(), 0);
    ui->SetReady(false);  // a boot check waiting for the UI holds the save behind it
    ASSERT_TRUE(Cards().Init());
    const Bytes first = Take(10, "TEN", 4).first;
    Take(11, "ELEVEN", 5);  // the picture changes while the first save waits
    ui->SetReady(true);
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes before = ReadFile("screenshots");
    EXPECT_EQ(Range(before, FS::PictureOffset(10) + 4, 38400), first);

    nand::InjectWriteFailure(1900, 0);  // inside the thumbnail, after the names
    Take(12, "TWELVE", 6);
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 1900 - 1836);
    EXPECT_EQ(ReadFile("screenshots"), before);
    nand::ClearFaults();
    ASSERT_TRUE(Cards().SaveScreenshot(12));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
}

TEST_F(Shots, TakingForShowOnlyCompletesWithoutWritingAndACoverFlashesWhenAsked) {
    ASSERT_EQ(Boot(), 0);
    const Bytes before = ReadFile("screenshots");
    Grab picture(320, 240, 7), thumbnail(96, 72, 8);
    Back().TakeScreenshot();
    EXPECT_TRUE(Back().IsBusy());
    EXPECT_TRUE(Back().bTriggerPhotoFXOnComplete.load()) << "a plain screenshot flashes when it completes";
    manager->UpdateScreenshot_GrabPhase(&picture);
    manager->UpdateScreenshot_ResizePhase(&picture, &thumbnail);
    EXPECT_FALSE(Back().IsBusy());
    EXPECT_EQ(Cards().GetAndResetOPStatus(), MCOP_COMPLETED);
    EXPECT_EQ(Cards().GetPendingCount(), 0);
    EXPECT_EQ(ReadFile("screenshots"), before);

    Back().TakeAndSaveScreenshot(41, "cover");
    EXPECT_FALSE(Back().bTriggerPhotoFXOnComplete.load()) << "a cover flashed when it was requested";
    EXPECT_TRUE(manager->mbIsWaitingForPhoto);
    manager->ClearCurrentScreenshot();  // the job ends without a picture
    Back().OnComplete();
    EXPECT_EQ(Cards().GetAndResetOPStatus(), MCOP_CANCELLED);
}

TEST_F(Shots, CoverNumbersFollowTheCurrentProfile) {
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 1;
    Back().SetCoverNumber(2);
    EXPECT_EQ(Back().GetCurrentNumber(), 48);
    EXPECT_EQ(Back().GetCoverNumber(), 2);
    Back().SetCoverNumber(6);  // refused
    EXPECT_EQ(Back().GetCurrentNumber(), 48);
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
    EXPECT_EQ(Back().GetCoverNumber(), -1) << "another profile's cover";
    Back().SetCoverNumber(-1);
    EXPECT_EQ(Back().GetCurrentNumber(), -1);
}

TEST_F(Shots, ResetCoversEmptiesTheProfilesSixOrNoneAndStopsAtTheFirstFailure) {
    ASSERT_EQ(Boot(), 0);
    for (int32_t slot : {45, 46, 47, 51, 52}) {
        Take(slot, "cover", uint32_t(slot));
        ASSERT_EQ(WaitDone(), MCOP_COMPLETED) << slot;
    }
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 1;
    M<BE::ProfileBackEnd>().mProgressionData.mCoverageIndex = 3;
    const Bytes before = ReadFile("screenshots");
    nand::ResetCallCount();
    nand::InjectWriteFailure(1828 + 2 * (3460 + 38404) + 100, 0);  // the third cover's thumbnail
    Back().ResetCovers();
    EXPECT_EQ(int32_t(M<BE::ProfileBackEnd>().mProgressionData.mCoverageIndex), -1);
    EXPECT_EQ(Back().GetCurrentNumber(), -1);
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 100);
    EXPECT_EQ(nand::WriteSizes().size(), 1u + 2 * 2 + 1) << "nothing after the failing cover";
    EXPECT_EQ(ReadFile("screenshots"), before) << "none of the six";
    EXPECT_STREQ(Back().GetName(46), "cover");
    nand::ClearFaults();
    ASSERT_TRUE(Cards().ResetCovers(1));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes after = ReadFile("screenshots");
    for (int32_t slot = 0; slot < FS::kNumSlots; ++slot) {
        if (slot < 46 || slot > 51) {
            EXPECT_EQ(Range(after, 12 + 24 * size_t(slot), 24), Range(before, 12 + 24 * size_t(slot), 24)) << slot;
            EXPECT_EQ(Range(after, FS::ThumbnailOffset(slot), 3460), Range(before, FS::ThumbnailOffset(slot), 3460)) << slot;
            EXPECT_EQ(Range(after, FS::PictureOffset(slot), 38404), Range(before, FS::PictureOffset(slot), 38404)) << slot;
            continue;
        }
        EXPECT_EQ(Range(after, 12 + 24 * size_t(slot), 24), Bytes(24, 0)) << slot;
        EXPECT_EQ(Range(after, FS::ThumbnailOffset(slot), 3460), EmptyRecord(3456)) << slot;
        EXPECT_EQ(Range(after, FS::PictureOffset(slot), 38404), EmptyRecord(38400)) << slot;
        EXPECT_STREQ(Back().GetName(slot), "") << slot;
    }
    EXPECT_STREQ(Back().GetName(45), "cover");
}

TEST_F(Shots, APictureWithOneChangedByteFailsReleasesTheSwapAndEmptiesItsSlotAlone) {
    ASSERT_EQ(Boot(), 0);
    Take(5, "FIVE", 9);
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes six = Take(6, "SIX", 10).first;
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    Bytes file = ReadFile("screenshots");
    file[FS::PictureOffset(5) + 4 + 1000] ^= 0x10;
    WriteFile("screenshots", file);
    Back().LockSwapTextures();
    ASSERT_TRUE(Back().IsSwapThumbnailLocked(0));
    ASSERT_TRUE(Cards().LoadScreenshot(5));
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 0) << "refused, not a storage failure";
    EXPECT_TRUE(Back().IsReadyToUnlock());
    EXPECT_FALSE(Back().IsSwapThumbnailLocked(0)) << "the swap textures are released";
    const Bytes after = ReadFile("screenshots");
    EXPECT_EQ(Range(after, FS::PictureOffset(5), 38404), EmptyRecord(38400));
    EXPECT_EQ(Range(after, FS::ThumbnailOffset(5), 3460), EmptyRecord(3456));
    EXPECT_EQ(after[12 + 5 * 24], 0);
    EXPECT_STREQ(Back().GetName(5), "");
    EXPECT_STREQ(Back().GetName(6), "SIX");
    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshot(6));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    Back().UnlockSwapTextures();
    Back().UpdateSwap();
    EXPECT_EQ(Shown(), six);
}

TEST_F(Shots, AStorageFailureRepairsNothing) {
    ASSERT_EQ(Boot(), 0);
    Take(5, "FIVE", 9);
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes before = ReadFile("screenshots");
    nand::MarkCorrupt(std::string(nand::kHomeDir) + "/screenshots");
    for (threadCommand cmd : {GMCT_LoadScreenshot, GMCT_LoadScreenshotThumbnailData, GMCT_LoadScreenshotContextData}) {
        Back().LockSwapTextures();
        ASSERT_TRUE(cmd == GMCT_LoadScreenshot ? Cards().LoadScreenshot(5)
                    : cmd == GMCT_LoadScreenshotThumbnailData ? Cards().LoadScreenshotThumbnailData(0)
                                                             : Cards().LoadScreenshotContextData());
        EXPECT_EQ(WaitDone(), MCOP_CANCELLED) << cmd;
        EXPECT_EQ(Cards().GetLastMCOPResult(), NAND_RESULT_CORRUPT) << cmd;
        Back().UnlockSwapTextures();
    }
    EXPECT_EQ(Boot(), NAND_RESULT_CORRUPT);
    EXPECT_EQ(ReadFile("screenshots"), before);
    EXPECT_STREQ(Back().GetName(5), "FIVE") << "nothing reset";
}

// One hostile file per rule, re-signed where a CRC would otherwise catch it: the boot check gives
// the result, and writes nothing but the refused record's own repair.
struct Hostile {
    const char* name;
    void (*mutate)(Bytes& file);
    int32_t bootResult;
    size_t repairAt, repairSize;  // the only bytes that may change (0, 0: none)
};

void ResignNames(Bytes& f) { Put32(f, 8, GetCRC(f.data() + 12, 1824)); }

// The names record a repair leaves: the stored names, each kept when it ends in its field and
// its slot's picture passes its CRC, the others cleared, re-signed.
Bytes KeptNames(const Bytes& file) {
    Bytes record = Range(file, 8, 4 + 1824);
    for (int32_t i = 0; i < FS::kNumSlots; ++i) {
        uint8_t* name = record.data() + 4 + 24 * size_t(i);
        const size_t picture = FS::PictureOffset(i);
        const bool pictureHolds = BE32(file, picture) == GetCRC(file.data() + picture + 4, 38400);
        if (!pictureHolds || !std::memchr(name, 0, 24)) std::memset(name, 0, 24);
    }
    Put32(record, 0, GetCRC(record.data() + 4, 1824));
    return record;
}

const Hostile kHostile[] = {
    {"version 51", [](Bytes& f) { f[3] = 51; }, kMCResult_WrongVersion, 0, 0},
    {"size word", [](Bytes& f) { Put32(f, 4, 3183499); }, kMCResult_WrongVersion, 0, 0},
    {"cut short", [](Bytes& f) { f.resize(FS::kUsedBytes - 1); }, kMCResult_WrongVersion, 0, 0},
    {"names CRC", [](Bytes& f) { f[12 + 40] ^= 1; }, 0, 8, 4 + 1824},
    {"name unterminated", [](Bytes& f) { std::memset(&f[12 + 9 * 24], 'A', 24), ResignNames(f); }, 0, 8, 4 + 1824},
    {"thumbnail CRC", [](Bytes& f) { f[FS::ThumbnailOffset(10) + 77] ^= 2; }, 0, FS::ThumbnailOffset(10), 3460},
    {"picture CRC", [](Bytes& f) { f[FS::PictureOffset(20) + 4000] ^= 2; }, 0, FS::PictureOffset(20), 38404},
    {"picture CRC word", [](Bytes& f) { f[FS::PictureOffset(21)] ^= 0x80; }, 0, FS::PictureOffset(21), 38404},
};

TEST_F(Shots, HostileFilesAreRefusedAndOnlyTheRefusedRecordIsRepaired) {
    ASSERT_EQ(Boot(), 0);
    Take(3, "KEEP", 11);
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    for (int32_t slot : {10, 20, 21}) {
        Take(slot, "HOSTILE", uint32_t(slot));
        ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    }
    const Bytes good = ReadFile("screenshots"), profiles = ReadFile("profiles");
    const Bytes kept = Range(good, FS::PictureOffset(3) + 4, 38400);
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        Bytes file = good;
        h.mutate(file);
        Remount();
        WriteFile("screenshots", file);
        EXPECT_EQ(Boot(), h.bootResult);
        const Bytes after = ReadFile("screenshots");
        Bytes expected = file;
        if (h.repairSize) {
            ASSERT_EQ(after.size(), file.size());
            for (size_t i = h.repairAt; i < h.repairAt + h.repairSize; ++i) expected[i] = after[i];
            const Bytes record = Range(after, h.repairAt, h.repairSize);
            // A names table keeps the names of the pictures that pass; any other record is emptied.
            const Bytes repaired = h.repairAt == 8 ? KeptNames(file) : EmptyRecord(uint32_t(h.repairSize - 4));
            EXPECT_EQ(record, repaired) << "the record is repaired";
        }
        EXPECT_EQ(after, expected) << "nothing else is written";
        EXPECT_EQ(ReadFile("profiles"), profiles);
        if (h.bootResult != 0) continue;
        EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(mFolder + std::string(nand::kHomeDir)), std::vector<std::string>{});
        EXPECT_STREQ(Back().GetName(3), "KEEP") << "the photo stays reachable by its name";
        Back().LockSwapTextures();
        ASSERT_TRUE(Cards().LoadScreenshot(3));
        EXPECT_EQ(WaitDone(), MCOP_COMPLETED) << "other slots load unchanged";
        Back().UnlockSwapTextures();
        Back().UpdateSwap();
        EXPECT_EQ(Shown(), kept);
    }
}

// One flipped bit in the names table or its CRC costs no photo: after the boot check every
// picture that passes is still named, so the album and the covers still reach it; only a picture
// that fails loses its name (and is emptied).
TEST_F(Shots, AFlippedBitInTheNamesTableKeepsEveryPictureThatPassesNamed) {
    ASSERT_EQ(Boot(), 0);
    const struct {
        int32_t slot;
        const char* name;
    } taken[] = {{0, "FIRST"}, {3, "KEEP"}, {20, "TWENTY"}, {40, "cover"}, {45, "cover"}};
    for (const auto& t : taken) {
        Take(t.slot, t.name, uint32_t(t.slot + 1));
        ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    }
    const Bytes good = ReadFile("screenshots");
    const struct {
        const char* name;
        std::vector<size_t> flips;  // bytes whose lowest bit flips
        const char* slot3;          // the name slot 3 then has
        bool twentyNamed;
    } cases[] = {
        {"the CRC word", {8 + 2}, "KEEP", true},
        {"a byte of a name", {12 + 3 * 24 + 1}, "KDEP", true},
        {"the CRC and picture 20", {8, FS::PictureOffset(20) + 999}, "KEEP", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        for (size_t at : c.flips) file[at] ^= 1;
        Remount();
        WriteFile("screenshots", file);
        ASSERT_EQ(Boot(), 0);
        EXPECT_STREQ(Back().GetName(0), "FIRST");
        EXPECT_STREQ(Back().GetName(3), c.slot3);
        EXPECT_STREQ(Back().GetName(40), "cover");
        EXPECT_STREQ(Back().GetName(45), "cover");
        EXPECT_STREQ(Back().GetName(20), c.twentyNamed ? "TWENTY" : "");
        EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(mFolder + std::string(nand::kHomeDir)), std::vector<std::string>{})
            << "the table holds again";
        const Bytes after = ReadFile("screenshots");
        EXPECT_EQ(Range(after, FS::kThumbnailsOffset, FS::PictureOffset(20) - FS::kThumbnailsOffset),
                  Range(good, FS::kThumbnailsOffset, FS::PictureOffset(20) - FS::kThumbnailsOffset))
            << "thumbnails and the pictures before 20 untouched";
        Back().LockSwapTextures();
        ASSERT_TRUE(Cards().LoadScreenshot(45));
        EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
        Back().UnlockSwapTextures();
    }
}

TEST_F(Shots, CommandsRepairTheRecordTheyRefuse) {
    ASSERT_EQ(Boot(), 0);
    const Bytes shown = Take(9, "NINE", 12).second;
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes good = ReadFile("screenshots");
    Bytes file = good;
    file[FS::ThumbnailOffset(12) + 5] ^= 1;
    WriteFile("screenshots", file);
    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshotThumbnailData(8));
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    Back().UnlockSwapTextures();
    Bytes expected = file;
    const Bytes empty = EmptyRecord(3456);
    std::copy(empty.begin(), empty.end(), expected.begin() + long(FS::ThumbnailOffset(12)));
    EXPECT_EQ(ReadFile("screenshots"), expected);
    Back().LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshotThumbnailData(8));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED) << "the page loads once repaired";
    Back().UnlockSwapTextures();
    Back().UpdateSwap();
    EXPECT_EQ(ShownThumbnail(1), shown);

    file = ReadFile("screenshots");
    std::memset(&file[12 + 30 * 24], 'Z', 24);
    ResignNames(file);
    WriteFile("screenshots", file);
    ASSERT_TRUE(Cards().LoadScreenshotContextData());
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    const Bytes after = ReadFile("screenshots");
    EXPECT_EQ(Range(after, 8, 1828), KeptNames(file));
    EXPECT_STREQ(Back().GetName(9), "NINE");
    EXPECT_STREQ(Back().GetName(30), "") << "the name that did not end in its field";
    EXPECT_EQ(Range(after, 1836, after.size() - 1836), Range(file, 1836, file.size() - 1836));
    ASSERT_TRUE(Cards().ResetCovers(0));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED) << "a table that holds again is re-signed";
}

TEST_F(Shots, OnlyTheMissingOrCutOffScreenshotsFileIsRecreated) {
    ASSERT_EQ(Boot(), 0);
    Take(2, "TWO", 13);
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const Bytes profiles = ReadFile("profiles"), banner = ReadFile("banner.bin");
    Remount();
    ASSERT_EQ(NANDDelete("screenshots"), NAND_RESULT_OK);
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(ReadFile("profiles"), profiles);
    EXPECT_EQ(ReadFile("banner.bin"), banner);
    const Bytes fresh = ReadFile("screenshots");
    EXPECT_EQ(fresh.size(), 211u * 16384);
    EXPECT_EQ(Range(fresh, FS::PictureOffset(2), 38404), EmptyRecord(38400));
    for (const Bytes& cut : {Bytes{0, 0, 0}, Bytes(4096, 0)}) {
        Remount();
        WriteFile("screenshots", cut);
        ASSERT_EQ(Boot(), 0);
        EXPECT_EQ(ReadFile("screenshots"), fresh) << cut.size();
        EXPECT_EQ(ReadFile("profiles"), profiles);
    }
}

}  // namespace
