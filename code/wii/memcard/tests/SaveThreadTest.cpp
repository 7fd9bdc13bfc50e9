#include <gtest/gtest.h>

#include <cstring>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/MemCardMan.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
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
    // A fresh manager, booted; answers the boot check's result.
    int32_t Boot() {
        GameMemCardMan& cards = StartManager();
        EXPECT_TRUE(cards.Init());
        WaitDone();
        return cards.GetLastMCOPResult();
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
    EXPECT_EQ(BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mLength, BE::tPlayerPartsRecord::kCapacity);

    const std::string home = mFolder + std::string(nand::kHomeDir);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home), std::vector<std::string>{});
    const std::string dump = corvalo::tools::save::DumpSaveFolder(home);
    EXPECT_NE(dump.find("slot 3: name \"DANA\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("unlocks 60, movables 9, character parts 8192"), std::string::npos) << dump;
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

TEST_F(SaveThread, AFullQueueRefusesAPost) {
    ASSERT_EQ(Boot(), 0);
    ui->SetReady(false);
    ASSERT_TRUE(Cards().Init());
    for (int i = 0; i < 10000 && Cards().GetQueuedCount() != 0; ++i) OSSleepTicks(OSMillisecondsToTicks(1));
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
    EXPECT_EQ(Cards().Registry().mRequiredUserBlocks.load(), (38 + 2 + 7) / 8);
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

// The power goes before each storage call of a profile save in turn: after a reboot every slot
// holds its previous or its new content, never a mix, and the boot check is clean.
TEST_F(SaveThread, PowerCutCampaignOverAProfileSave) {
    ASSERT_EQ(Boot(), 0);
    Profile().mSettingsData.mProfileNumber = 2;
    FillModules(1);
    Profile().SetProfileName("OLD", 2);
    ASSERT_TRUE(Cards().SaveProfiles());
    WaitDone();
    const std::vector<uint8_t> old = ReadFile("profiles");
    FillModules(2);
    Profile().SetProfileName("NEW", 2);
    nand::ResetCallCount();
    ASSERT_TRUE(Cards().SaveProfiles());
    WaitDone();
    const std::vector<uint8_t> fresh = ReadFile("profiles");
    const uint64_t calls = nand::CallCount();
    ASSERT_GT(calls, 3u);
    int steps = 0, lost = 0;
    for (uint64_t n = 1; n <= calls; ++n) {
        WriteFile("profiles", old);
        Remount();
        ASSERT_EQ(Boot(), 0);
        Profile().mSettingsData.mProfileNumber = 2;
        FillModules(2);
        Profile().SetProfileName("NEW", 2);
        nand::InjectPowerCutAtCall(n);
        ASSERT_TRUE(Cards().SaveProfiles());
        WaitDone();
        Remount();
        ++steps;
        if (Boot() != 0) ++lost;
        const std::vector<uint8_t> after = ReadFile("profiles");
        if (after != old && after != fresh) ++lost;
    }
    std::printf("steps tried: %d, saves lost: %d\n", steps, lost);
    EXPECT_EQ(lost, 0);
}

}  // namespace
