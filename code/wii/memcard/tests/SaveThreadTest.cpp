#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tests/support/TestPlatform.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/memcard/MemCardMan.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "tools/save/SaveBuilder.h"
#include "tools/save/SaveTool.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using namespace Vyk::MemCard;
namespace nand = platform::nand;
using FP = FileProfiles;

class SaveThread : public savetest::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        ui = dizov::SingletonHolder<FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    }
    void TearDown() override {
        SaveTest::TearDown();
        dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
    }
    BE::ProfileBackEnd& Profile() { return M<BE::ProfileBackEnd>(); }
    FE::OvoIntegration* ui = nullptr;
};

TEST_F(SaveThread, AProfileSurvivesSaveResetRemountAndLoad) {
    ASSERT_EQ(Boot(), 0);
    EXPECT_TRUE(Cards().IsBootCheckComplete());
    EXPECT_TRUE(FileExists("profiles") && FileExists("banner.bin"));
    Profile().mSettingsData.mProfileNumber = 3;
    FillModules(4);
    Profile().SetProfileName("DANA", 3);
    Profile().SetAvatar(2, 3);
    const FP::Snapshot saved = Snap();
    ASSERT_TRUE(Cards().SaveProfiles());
    FillModules(11);  // the main thread goes on changing things: the save took its snapshot
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 0);
    EXPECT_TRUE(Cards().GetLastMCOPWasWrite());

    FP().DefaultData();
    BE::ProfileBackEnd::ResetHeader();
    Remount();
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(Profile().GetProfileName(3), std::string("DANA")) << "the boot check reads the header";
    Profile().mSettingsData.mProfileNumber = 3;
    ASSERT_TRUE(Cards().LoadProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_FALSE(Cards().GetLastMCOPWasWrite());
    const FP::Snapshot loaded = Snap();
    EXPECT_EQ(std::memcmp(saved.block, loaded.block, sizeof saved.block), 0);
    EXPECT_EQ(std::memcmp(saved.header, loaded.header, sizeof saved.header), 0);
    EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), 60);
    EXPECT_EQ(BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mRecordData.recipeDatasize, CAC::RecipeData::kRecipeBytes);

    const std::string home = mFolder + std::string(nand::kHomeDir);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home), std::vector<std::string>{});
    const std::string dump = corvalo::tools::save::DumpSaveFolder(home);
    EXPECT_NE(dump.find("slot 3: name \"DANA\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("unlocks 60, movables 9, custom skater recipe 8192 bytes"), std::string::npos) << dump;
    std::vector<uint8_t> bytes = ReadFile("profiles");
    bytes[FP::BlockOffset(3) + 40000] ^= 1;
    WriteFile("profiles", bytes);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home), std::vector<std::string>{"profiles: slot 3: block CRC does not match"});
    ASSERT_EQ(NANDDelete("banner.bin"), NAND_RESULT_OK);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home).front(), "banner.bin: missing");
}

TEST_F(SaveThread, TwoDifferentPostsBothRunInOrderAndAnEqualOneRefreshesTheWaitingSave) {
    ASSERT_EQ(Boot(), 0);
    // The UI not ready holds the next boot check, so the posts below wait behind it.
    ui->SetReady(false);
    ASSERT_TRUE(Cards().Init());
    Profile().mSettingsData.mMusicVolume = 0.2f;
    ASSERT_TRUE(Cards().SaveSettings());
    Profile().mSettingsData.mMusicVolume = 0.7f;
    Profile().SetHeroPoints(4242);
    ASSERT_TRUE(Cards().SaveProfiles());
    Profile().SetHeroPoints(4343);
    ASSERT_TRUE(Cards().SaveProfiles()) << "refreshes the waiting save";
    EXPECT_EQ(Cards().GetPendingCount(), 3);
    ui->SetReady(true);
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const std::vector<uint8_t> bytes = ReadFile("profiles");
    FP::Snapshot stored;
    std::memcpy(stored.block, bytes.data() + FP::BlockOffset(0), FP::kBlockSize);
    BE::tSettingsData settings;
    BE::tProgressionData progression;
    std::memcpy(&settings, stored.block + FP::kSettingsOffset, sizeof settings);
    std::memcpy(&progression, stored.block + FP::kProgressionOffset, sizeof progression);
    EXPECT_FLOAT_EQ(float(settings.mMusicVolume), 0.7f) << "the settings save ran first";
    EXPECT_EQ(int32_t(progression.mHeroPoints), 4343);
}

// The save thread may finish a command before the main thread polls or after, as the host runs
// them; the poll that first sees it done is the first after the main thread's next wait either way.
TEST_F(SaveThread, ACompletionIsSeenAfterThePostersNextWaitHoweverSoonTheThreadFinished) {
    ASSERT_EQ(Boot(), 0);
    ASSERT_EQ(Cards().GetLastMCOPResult(), 0);
    nand::InjectWriteFailure(100, 0);  // a short write: the save completes with another result
    ASSERT_TRUE(Cards().SaveSettings());
    // A host wait, no platform call: the save thread finishes while this thread runs on.
    ASSERT_TRUE(corvalo::test::WaitUntil([this] { return Cards().GetLastMCOPResult() != 0; }, [] {}));
    EXPECT_EQ(Cards().GetPendingCount(), 1) << "done on the host, not yet handed over";
    EXPECT_EQ(Cards().GetAndResetOPStatus(), MCOP_NONE);
    OSYieldThread();
    EXPECT_EQ(Cards().GetPendingCount(), 0);
    EXPECT_EQ(Cards().GetAndResetOPStatus(), MCOP_CANCELLED);
    nand::ClearFaults();

    // A boot check's count the same way.
    const uint32_t checks = Cards().GetBootChecksDone();
    nand::InjectPowerCutAtCall(1);
    ASSERT_TRUE(Cards().Init());
    ASSERT_TRUE(corvalo::test::WaitUntil([this] { return Cards().GetLastMCOPResult() == NAND_RESULT_FATAL_ERROR; }, [] {}));
    EXPECT_EQ(Cards().GetBootChecksDone(), checks);
    OSYieldThread();
    EXPECT_EQ(Cards().GetBootChecksDone(), checks + 1);
    EXPECT_EQ(Cards().GetLastBootCheckResult(), NAND_RESULT_FATAL_ERROR);
}

TEST_F(SaveThread, AFullQueueRefusesAPost) {
    ASSERT_EQ(Boot(), 0);
    ui->SetReady(false);
    ASSERT_TRUE(Cards().Init());
    corvalo::test::WaitUntil([this] { return Cards().GetQueuedCount() == 0; }, [] { OSSleepTicks(OSMillisecondsToTicks(1)); });
    ASSERT_EQ(Cards().GetQueuedCount(), 0) << "the boot check runs, waiting for the UI";
    int32_t queued = 0;
    for (int32_t p = 0; p < 20; ++p) queued += Cards().LoadCACNumber(p) ? 1 : 0;
    EXPECT_EQ(queued, GameMemCardMan::kQueueCapacity) << "the rest refused, none replaced";
    EXPECT_EQ(Cards().GetPendingCount(), GameMemCardMan::kQueueCapacity + 1);
    ui->SetReady(true);
    WaitDone();
}

TEST_F(SaveThread, DisabledSavingCompletesWithoutStorageButResetProfileStillWrites) {
    ASSERT_EQ(Boot(), 0);
    Profile().SetHeroPoints(77);
    ASSERT_TRUE(Cards().SaveProfiles());
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    Profile().SetHeroPoints(78);
    Cards().Registry().mCanSave = false;
    const std::vector<uint8_t> before = ReadFile("profiles");
    nand::ResetCallCount();
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 0);
    EXPECT_TRUE(Cards().LastMCOPWasNotSaved());
    EXPECT_EQ(nand::CallCount(), 0u);
    ASSERT_TRUE(Cards().ResetProfile());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_FALSE(Cards().LastMCOPWasNotSaved());
    EXPECT_NE(ReadFile("profiles"), before);
    EXPECT_EQ(Profile().GetHeroPoints(), 0);
}

TEST_F(SaveThread, Version51GivesMinus43AndTheResetRewritesTheFiles) {
    ASSERT_EQ(Boot(), 0);
    std::vector<uint8_t> bytes = ReadFile("profiles");
    bytes[3] = 51;
    WriteFile("profiles", bytes);
    Remount();
    EXPECT_EQ(Boot(), kMCResult_WrongVersion);
    EXPECT_EQ(ReadFile("profiles"), bytes) << "nothing rewritten before the player agrees";
    ASSERT_TRUE(Cards().BootCheckResetSaveFile());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 0);
    EXPECT_EQ(ReadFile("profiles")[3], 52);
}

TEST_F(SaveThread, OnlyTheMissingOrCutOffFileIsRecreated) {
    ASSERT_EQ(Boot(), 0);
    Profile().SetProfileName("EVE", 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    WaitDone();
    const std::vector<uint8_t> profiles = ReadFile("profiles"), banner = ReadFile("banner.bin");
    ASSERT_EQ(NANDDelete("banner.bin"), NAND_RESULT_OK);
    Remount();
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(ReadFile("banner.bin"), banner);
    EXPECT_EQ(ReadFile("profiles"), profiles) << "the file that was there is untouched";

    WriteFile("profiles", {0, 0, 0});  // a creation cut off
    Remount();
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(ReadFile("profiles").size(), 38u * 16384);
    EXPECT_EQ(ReadFile("banner.bin"), banner);

    std::vector<uint8_t> damaged = banner;
    damaged[0x100] ^= 4;
    WriteFile("banner.bin", damaged);
    Remount();
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(ReadFile("banner.bin"), banner) << "a damaged banner is rewritten";
}

// Each file cut to 16 bytes (its header whole, as the save builder writes it): a refused file,
// not a storage failure. The profiles and screenshots files report -43 and wait for the player;
// the replay file and the banner are made again; the files not cut stay byte-equal.
TEST_F(SaveThread, AFileCutAfterItsHeaderIsRefusedNotAStorageFailure) {
    ASSERT_EQ(Boot(), 0);
    const char* const names[] = {"profiles", "replay0", "screenshots", "banner.bin"};
    std::map<std::string, std::vector<uint8_t>> fresh;
    for (const char* name : names) fresh[name] = ReadFile(name);
    const struct {
        const char* name;
        int32_t result;
    } cases[] = {{"profiles", kMCResult_WrongVersion}, {"replay0", 0}, {"screenshots", kMCResult_WrongVersion}, {"banner.bin", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvalo::tools::save::Bytes cut;
        std::string error;
        ASSERT_TRUE(corvalo::tools::save::BuildFromText(std::string(c.name) + "\nlength 16\n", cut, error)) << error;
        ASSERT_EQ(cut.size(), 16u);
        Remount();
        for (const char* name : names) WriteFile(name, fresh[name]);
        WriteFile(c.name, cut);
        EXPECT_EQ(Boot(), c.result);
        if (c.result == 0) { EXPECT_TRUE(Cards().IsBootCheckComplete()); }
        for (const char* name : names) {
            if (std::strcmp(name, c.name) == 0) continue;
            EXPECT_EQ(ReadFile(name), fresh[name]) << name << " was touched";
        }
        if (c.result == 0) {
            EXPECT_EQ(ReadFile(c.name), fresh[c.name]) << "the cut file is made again";
        } else {
            EXPECT_EQ(ReadFile(c.name), cut) << "nothing rewritten before the player agrees";
        }
    }
}

TEST_F(SaveThread, StorageFailuresAtBootRepairNothing) {
    ASSERT_EQ(Boot(), 0);
    const std::vector<uint8_t> profiles = ReadFile("profiles");
    StopManager();
    nand::MarkCorrupt(std::string(nand::kHomeDir) + "/profiles");
    EXPECT_EQ(Boot(), NAND_RESULT_CORRUPT);
    EXPECT_EQ(Cards().GetAndResetOPStatus(), MCOP_NONE) << "already read by WaitDone";
    EXPECT_EQ(ReadFile("profiles"), profiles);
    EXPECT_FALSE(MemCardMan::mFatalError.load());

    Remount();
    StartManager();
    nand::InjectPowerCutAtCall(1);
    ASSERT_TRUE(Cards().Init());
    WaitDone();
    EXPECT_EQ(Cards().GetLastMCOPResult(), NAND_RESULT_FATAL_ERROR);
    EXPECT_TRUE(MemCardMan::mFatalError.load());
}

TEST_F(SaveThread, NotEnoughSpaceAsksOnlyForTheMissingFiles) {
    nand::Limits limits;
    limits.homeBlocks = 30;
    nand::SetLimits(limits);
    EXPECT_EQ(Boot(), kMCResult_NoSpace);
    EXPECT_EQ(Cards().Registry().mRequiredUserBlocks.load(), (FP::kBlocks + FileReplay::kBlocks + FileScreenshots::kBlocks + FileBanner::kBlocks + 7) / 8);
    EXPECT_FALSE(FileExists("profiles"));
    EXPECT_FALSE(FileExists("screenshots"));

    limits.homeInodes = 0;  // short of blocks and entries both: the blocks are reported
    nand::SetLimits(limits);
    EXPECT_EQ(Boot(), kMCResult_NoSpace);
    limits.homeBlocks = 4096;
    nand::SetLimits(limits);
    EXPECT_EQ(Boot(), kMCResult_NoFileEntries);
    EXPECT_FALSE(FileExists("profiles"));
}

TEST_F(SaveThread, ABadSlotIsCancelledWithoutAStorageCall) {
    ASSERT_EQ(Boot(), 0);
    nand::ResetCallCount();
    ASSERT_TRUE(Cards().LoadCACNumber(6));
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    Profile().mSettingsData.mProfileNumber = 9;
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(nand::CallCount(), 0u);
}

TEST_F(SaveThread, AShortWriteCancelsWithTheCountAndTheNextSaveSucceeds) {
    ASSERT_EQ(Boot(), 0);
    const std::vector<uint8_t> before = ReadFile("profiles");
    Profile().SetHeroPoints(99);
    nand::InjectWriteFailure(1, 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 1);
    EXPECT_EQ(ReadFile("profiles"), before);
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_NE(ReadFile("profiles"), before);
}

// A profile save writes only the slot whose data the modules hold: one loaded, or made new,
// since the boot check. Each case boots on a file whose slot 0 holds a career, then asks for the
// save its way; a refused save is cancelled with -44 and makes no storage call.
TEST_F(SaveThread, AProfileSaveWritesOnlyASlotLoadedOrMadeNewSinceTheBootCheck) {
    ASSERT_EQ(Boot(), 0);
    FillModules(4);
    Profile().SetProfileName("ANNA", 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    const std::vector<uint8_t> stored = ReadFile("profiles");
    auto load = [this](int32_t slot) {
        Profile().mSettingsData.mProfileNumber = slot;
        return Cards().LoadProfiles() && WaitDone() == MCOP_COMPLETED;
    };
    auto none = [] { return true; };
    auto saveProfiles = [this] { return Cards().SaveProfiles(); };
    const struct {
        const char* name;
        std::function<bool()> before;  // false: the case cannot go on
        std::function<bool()> save;
        bool written;
        bool storageUntouched;
    } cases[] = {
        {"no load", none, saveProfiles, false, true},
        {"settings without a load", none, [this] { return Cards().SaveSettings(); }, false, true},
        {"created skater without a load", none, [this] { return Cards().SaveCAC(); }, false, true},
        {"slot 0 loaded", [&] { return load(0); }, saveProfiles, true, false},
        {"settings of slot 0 loaded", [&] { return load(0); }, [this] { return Cards().SaveSettings(); }, true, false},
        {"slot 1 loaded, slot 0 saved",
         [&] {
             const bool ok = load(1);
             Profile().mSettingsData.mProfileNumber = 0;
             return ok;
         },
         saveProfiles, false, true},
        {"slot 0 reset", [this] { return Cards().ResetProfile() && WaitDone() == MCOP_COMPLETED; }, saveProfiles, true, false},
        // Its data is taken when posted, before the load behind which it waits has run.
        {"posted behind a load still waiting",
         [this] {
             ui->SetReady(false);
             return Cards().Init() && Cards().LoadProfiles();
         },
         saveProfiles, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Remount();
        WriteFile("profiles", stored);
        ASSERT_EQ(Boot(), 0);
        ASSERT_TRUE(c.before());
        Profile().SetHeroPoints(5151);
        Profile().mSettingsData.mMusicVolume = 0.3f;
        nand::ResetCallCount();
        const uint64_t calls = nand::CallCount();
        ASSERT_TRUE(c.save());
        ui->SetReady(true);
        WaitDone();
        if (c.written) {
            const std::vector<uint8_t> after = ReadFile("profiles");
            BE::tSettingsData settings;
            BE::tProgressionData progression;
            std::memcpy(&settings, after.data() + FP::BlockOffset(0) + FP::kSettingsOffset, sizeof settings);
            std::memcpy(&progression, after.data() + FP::BlockOffset(0) + FP::kProgressionOffset, sizeof progression);
            EXPECT_FLOAT_EQ(float(settings.mMusicVolume), 0.3f);
            if (std::strstr(c.name, "settings") == nullptr) { EXPECT_EQ(int32_t(progression.mHeroPoints), 5151); }
            continue;
        }
        EXPECT_EQ(Cards().GetLastMCOPResult(), kMCResult_NotLoaded);
        EXPECT_EQ(ReadFile("profiles"), stored) << "nothing is written over the saved career";
        if (c.storageUntouched) { EXPECT_EQ(nand::CallCount(), calls); }
    }
}

// A load that fails (slot 0's block damaged) leaves the defaults, which no slot holds: the next
// save leaves the damaged block as it is, and a slot the player resets may then be saved.
TEST_F(SaveThread, AFailedLoadKeepsTheSlotFromTheNextSave) {
    ASSERT_EQ(Boot(), 0);
    FillModules(6);
    Profile().SetProfileName("BEA", 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    std::vector<uint8_t> bytes = ReadFile("profiles");
    bytes[FP::BlockOffset(0) + 5000] ^= 0x10;
    Remount();
    WriteFile("profiles", bytes);
    ASSERT_EQ(Boot(), 0);
    ASSERT_TRUE(Cards().LoadProfiles());
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
    EXPECT_EQ(ReadFile("profiles"), bytes);
    ASSERT_TRUE(Cards().ResetProfile());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
}

// A header with one flipped bit fails the boot check (-43): every command but a boot check is
// then cancelled with that result and touches nothing, until the player answers. Playing without
// saving completes the saves unwritten; a reset makes the files again and saving works.
TEST_F(SaveThread, AFailedBootCheckHoldsEveryCommandUntilThePlayerAnswers) {
    ASSERT_EQ(Boot(), 0);
    FillModules(2);
    Profile().SetProfileName("CORA", 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    std::vector<uint8_t> bytes = ReadFile("profiles");
    bytes[12 + 3] ^= 0x04;  // inside slot 0's name: the header CRC no longer matches
    Remount();
    WriteFile("profiles", bytes);
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : {"profiles", "replay0", "screenshots", "banner.bin"}) files[name] = ReadFile(name);
    EXPECT_EQ(Boot(), kMCResult_WrongVersion);
    EXPECT_EQ(Cards().GetBootCheckHold(), kMCResult_WrongVersion);
    EXPECT_STREQ(Cards().GetRefusedFileName(), "profiles");
    bool (*const commands[])(GameMemCardMan&) = {
        [](GameMemCardMan& m) { return m.SaveProfiles(); },       [](GameMemCardMan& m) { return m.SaveSettings(); },
        [](GameMemCardMan& m) { return m.SaveCAC(); },            [](GameMemCardMan& m) { return m.LoadProfiles(); },
        [](GameMemCardMan& m) { return m.ResetProfile(); },       [](GameMemCardMan& m) { return m.ResetCovers(0); },
        [](GameMemCardMan& m) { return m.LoadScreenshotContextData(); }, [](GameMemCardMan& m) { return m.LoadReplayContextData(); },
    };
    nand::ResetCallCount();
    for (auto post : commands) {
        ASSERT_TRUE(post(Cards()));
        EXPECT_EQ(WaitDone(), MCOP_CANCELLED);
        EXPECT_EQ(Cards().GetLastMCOPResult(), kMCResult_WrongVersion);
    }
    EXPECT_EQ(nand::CallCount(), 0u);
    for (const auto& [name, kept] : files) EXPECT_EQ(ReadFile(name.c_str()), kept) << name;

    Cards().Registry().mCanSave = false;  // the player plays without saving
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_TRUE(Cards().LastMCOPWasNotSaved());
    EXPECT_EQ(ReadFile("profiles"), bytes);

    Cards().Registry().mCanSave = true;  // another run: the player resets the files
    ASSERT_TRUE(Cards().BootCheckResetSaveFile());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_EQ(Cards().GetBootCheckHold(), 0);
    EXPECT_EQ(Cards().GetHeldSlots(), GameMemCardMan::kAllSlots) << "six new profiles";
    Profile().SetProfileName("NEW", 0);
    ASSERT_TRUE(Cards().SaveProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_NE(corvalo::tools::save::DumpSaveFolder(mFolder + std::string(nand::kHomeDir)).find("slot 0: name \"NEW\""), std::string::npos);
}

// The campaign: each writing command runs clean to list its storage calls and writes; then in
// turn the power goes before each call, and inside each write a power cut, and separately a
// short write after its first byte and one byte before its end. After a cut: a reboot, a fresh
// manager, a clean boot check, and every file holds its previous or its new content. After a
// short write: cancelled with the count, the data files unchanged, and the command then succeeds.
// Within a long run of equal writes (the zero blocks a creation writes through one handle) the
// writes are alike, so the first and last three of the run are tried, with the seeks before them.
struct WritingCommand {
    const char* name;
    bool boots;           // the command is a boot check
    const char* missing;  // the file missing before it, if any
    bool (*post)(GameMemCardMan&);
};

// The screenshot back end's picture and name of `slot`, recognisable by `seed`, as a take leaves them.
bool PictureFor(int32_t slot, const char* name, uint8_t seed) {
    BE::ScreenshotBackEnd* shots = BE::BackEndManager::Get<BE::ScreenshotBackEnd>();
    if (!shots || !shots->GetCurrentTexture()) return false;
    uint8_t* pixels = shots->GetCurrentTexture()->GetPixelData();
    for (uint32_t i = 0; i < BE::ScreenshotBackEnd::kPicturePixels; ++i) pixels[i] = uint8_t(i * 7 + seed);
    std::snprintf(shots->mScreenshotContextData[slot].name, sizeof shots->mScreenshotContextData[slot].name, "%s", name);
    return true;
}

const WritingCommand kWritingCommands[] = {
    {"boot creation", true, "profiles", [](GameMemCardMan& m) { return m.Init(); }},
    {"boot repair", true, "banner.bin", [](GameMemCardMan& m) { return m.Init(); }},
    {"boot creation of replay0", true, "replay0", [](GameMemCardMan& m) { return m.Init(); }},
    {"boot creation of screenshots", true, "screenshots", [](GameMemCardMan& m) { return m.Init(); }},
    {"SaveProfiles", false, nullptr, [](GameMemCardMan& m) { return m.SaveProfiles(); }},
    {"SaveSettings", false, nullptr, [](GameMemCardMan& m) { return m.SaveSettings(); }},
    {"SaveCAC", false, nullptr, [](GameMemCardMan& m) { return m.SaveCAC(); }},
    {"ResetProfile", false, nullptr, [](GameMemCardMan& m) { return m.ResetProfile(); }},
    {"BootCheckResetSaveFile", true, nullptr, [](GameMemCardMan& m) { return m.BootCheckResetSaveFile(); }},
    {"SaveReplay", false, nullptr, [](GameMemCardMan& m) { return m.SaveReplay(1); }},
    {"SaveScreenshot", false, nullptr, [](GameMemCardMan& m) { return PictureFor(3, "NEWSHOT", 9) && m.SaveScreenshot(3); }},
    {"ResetCovers", false, nullptr, [](GameMemCardMan& m) { return m.ResetCovers(0); }},
};

const char* const kSaveFiles[] = {"profiles", "banner.bin", "replay0", "screenshots"};

// The writes worth trying and the calls worth cutting before, from a clean run's writes. Inside a
// run of alike writes through one handle (the zero blocks that create the replay and screenshots
// files) nothing reaches the flash before the close, so the steps there are alike too: the first
// and last few and every 64th stand for the rest.
struct CutPlan {
    std::vector<bool> writes;
    std::set<uint64_t> skippedCalls;
};

CutPlan PlanCuts(const std::vector<uint32_t>& sizes, const std::vector<uint64_t>& calls) {
    constexpr size_t kKept = 3, kEvery = 64;
    CutPlan plan{std::vector<bool>(sizes.size(), true), {}};
    for (size_t first = 0; first < sizes.size();) {
        size_t last = first;
        // A run: equal writes one after the other, one seek between each.
        while (last + 1 < sizes.size() && sizes[last + 1] == sizes[first] && calls[last + 1] == calls[last] + 2) ++last;
        for (size_t w = first + kKept; w + kKept <= last; ++w) {
            if ((w - first) % kEvery == 0) continue;
            plan.writes[w] = false;
            plan.skippedCalls.insert(calls[w] - 1);  // its seek
            plan.skippedCalls.insert(calls[w]);
        }
        first = last + 1;
    }
    return plan;
}

class Campaign : public SaveThread {
protected:
    static constexpr uint32_t kFrameBytes = 600;
    void SetUp() override {
        SaveThread::SetUp();
        frames = std::make_unique<savetest::ReplayStore>();
        frames->Record(1200, kFrameBytes);
        BE::GameBackEnd::sGameInfo.gameLevel = 4;
        BE::GameBackEnd::sGameInfo.character = BE::eCharacter_Generic_02;
    }
    void TearDown() override {
        StopManager();
        frames.reset();
        SaveThread::TearDown();
    }

    // A state of the save files, each present one kept outside the flash. A step starts by
    // linking them in: the flash replaces a file it rewrites and never changes one in place, so a
    // file that is still the kept one needs no reading to be known unchanged.
    using Files = std::map<std::string, std::optional<std::string>>;
    Files Keep(const std::string& tag) {
        Files files;
        for (const char* name : kSaveFiles) {
            if (!FileExists(name)) {
                files[name] = std::nullopt;
                continue;
            }
            const std::string kept = mFolder + "/kept-" + tag + "-" + name;
            std::filesystem::remove(kept);
            std::filesystem::copy_file(HostFile(name), kept);
            files[name] = kept;
        }
        return files;
    }
    void Restore(const Files& files) {
        for (const auto& [name, kept] : files) {
            std::filesystem::remove(HostFile(name.c_str()));
            if (kept) std::filesystem::create_hard_link(*kept, HostFile(name.c_str()));
        }
    }
    // Whether the flash holds the file as `files` keeps it (both absent, the kept file itself, or
    // the same bytes).
    bool Holds(const Files& files, const std::string& name) {
        const std::optional<std::string>& kept = files.at(name);
        if (!kept || !FileExists(name.c_str())) return !kept && !FileExists(name.c_str());
        const std::string now = HostFile(name.c_str());
        std::error_code ec;
        if (std::filesystem::equivalent(*kept, now, ec)) return true;
        if (std::filesystem::file_size(*kept) != std::filesystem::file_size(now)) return false;
        std::ifstream a(*kept, std::ios::binary), b(now, std::ios::binary);
        static std::vector<char> x(1 << 20), y(1 << 20);
        while (a && b) {
            a.read(x.data(), std::streamsize(x.size()));
            b.read(y.data(), std::streamsize(y.size()));
            if (a.gcount() != b.gcount() || std::memcmp(x.data(), y.data(), size_t(a.gcount())) != 0) return false;
        }
        return true;
    }
    // The modules a save writes: slot 2 and replay 1, recognisable content.
    void NewContent() {
        Profile().mSettingsData.mProfileNumber = 2;
        FillModules(5);
        Profile().SetProfileName("NEW", 2);
        Profile().mSettingsData.mMusicVolume = 0.3f;
        M<BE::ReplayBackEnd>().SaveReplayContextData(1, "NEW", 0, 0, 250, 1150);
    }
    // Brings the flash to `before`, reboots and (unless the command is a boot check) boots and
    // loads slot 2, as a game does before it saves it.
    void Start(const Files& before, const WritingCommand& c) {
        Remount();
        Restore(before);
        if (c.boots) {
            StartManager();
        } else {
            ASSERT_EQ(Boot(), 0) << c.name;
            Profile().mSettingsData.mProfileNumber = 2;
            ASSERT_TRUE(Cards().LoadProfiles());
            ASSERT_EQ(WaitDone(), MCOP_COMPLETED) << c.name;
            NewContent();
        }
    }
    std::unique_ptr<savetest::ReplayStore> frames;
};

TEST_F(Campaign, NoCutOrShortWriteLosesASave) {
    nand::SetHostSync(false);  // hundreds of reboots; the cuts are simulated in-process
    struct SyncOn {
        ~SyncOn() { nand::SetHostSync(true); }
    } syncOn;
    // The stored state every command starts from: profile slot 2 and replay 1 hold OLD.
    ASSERT_EQ(Boot(), 0);
    Profile().mSettingsData.mProfileNumber = 2;
    FillModules(1);
    Profile().SetProfileName("OLD", 2);
    ASSERT_TRUE(Cards().SaveProfiles());
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    M<BE::ReplayBackEnd>().SaveReplayContextData(1, "OLD", 0, 0, 100, 400);
    ASSERT_TRUE(Cards().SaveReplay(1));
    ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    // Slot 3 and the cover 41 hold old pictures.
    for (int32_t slot : {3, 41}) {
        ASSERT_TRUE(PictureFor(slot, "OLDSHOT", uint8_t(slot)));
        ASSERT_TRUE(Cards().SaveScreenshot(slot));
        ASSERT_EQ(WaitDone(), MCOP_COMPLETED);
    }
    const Files stored = Keep("stored");
    int steps = 0, lost = 0;
    for (const WritingCommand& c : kWritingCommands) {
        Files before = stored;
        if (c.missing) before[c.missing] = std::nullopt;
        // The clean run: its calls, its writes and what it leaves.
        Start(before, c);
        nand::ResetCallCount();
        ASSERT_TRUE(c.post(Cards())) << c.name;
        ASSERT_EQ(WaitDone(), MCOP_COMPLETED) << c.name;
        const uint64_t calls = nand::CallCount();
        const std::vector<uint32_t> writes = nand::WriteSizes();
        const CutPlan plan = PlanCuts(writes, nand::WriteCalls());
        const Files after = Keep("after");
        ASSERT_GT(calls, 0u) << c.name;
        ASSERT_FALSE(writes.empty()) << c.name;

        auto survived = [&](const char* what) {
            Remount();
            ++steps;
            if (Boot() != 0) {
                ADD_FAILURE() << c.name << ", " << what << ": the boot check after the cut failed";
                ++lost;
                return;
            }
            // A boot check makes what is missing: that counts as the new content.
            for (const char* name : kSaveFiles)
                if (!Holds(before, name) && !Holds(after, name)) {
                    ADD_FAILURE() << c.name << ", " << what << ": " << name << " holds neither its old nor its new content";
                    ++lost;
                }
        };
        for (uint64_t n = 1; n <= calls; ++n) {
            if (plan.skippedCalls.count(n)) continue;
            Start(before, c);
            nand::InjectPowerCutAtCall(n);
            ASSERT_TRUE(c.post(Cards()));
            WaitDone();
            survived(("cut before call " + std::to_string(n)).c_str());
        }
        uint64_t offset = 0;
        for (size_t w = 0; w < writes.size(); offset += writes[w], ++w) {
            if (!plan.writes[w]) continue;
            Start(before, c);
            nand::InjectPowerCut(offset + writes[w] / 2);
            ASSERT_TRUE(c.post(Cards()));
            WaitDone();
            survived(("cut inside write " + std::to_string(w)).c_str());
            for (uint64_t into : {uint64_t(1), uint64_t(writes[w]) - 1}) {
                if (into == 0 || into >= writes[w]) continue;
                Start(before, c);
                nand::InjectWriteFailure(offset + into, 0);
                ASSERT_TRUE(c.post(Cards()));
                ++steps;
                EXPECT_EQ(WaitDone(), MCOP_CANCELLED) << c.name << " write " << w << " +" << into;
                EXPECT_EQ(Cards().GetLastMCOPResult(), int32_t(into)) << c.name << " write " << w;
                if (!c.boots) {
                    for (const char* name : kSaveFiles) {
                        EXPECT_TRUE(Holds(before, name)) << c.name << ": a short write changed " << name;
                    }
                }
                nand::ClearFaults();
                ASSERT_TRUE(c.post(Cards()));
                if (WaitDone() != MCOP_COMPLETED) {
                    ADD_FAILURE() << c.name << " write " << w << ": the command after a short write failed";
                    ++lost;
                }
            }
        }
    }
    std::printf("steps tried: %d, saves lost: %d\n", steps, lost);
    EXPECT_EQ(lost, 0);
}

}  // namespace
