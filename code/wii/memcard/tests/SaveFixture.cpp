#include "code/wii/memcard/tests/SaveFixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <fstream>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/MemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "scaffold/Crc.h"

namespace savetest {

namespace fs = std::filesystem;
using namespace Vyk;
using MemCard::FileProfiles;

void SaveTest::SetUp() {
    BackEndTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "corvalo-save-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mFolder = pattern;
    ASSERT_TRUE(platform::nand::Mount(mFolder));
    MemCard::MemCardMan::mFatalError = false;
}

void SaveTest::TearDown() {
    StopManager();
    platform::nand::Unmount();
    std::error_code ec;
    fs::remove_all(mFolder, ec);
    MemCard::MemCardMan::mFatalError = false;
    BackEndTest::TearDown();
}

void SaveTest::Remount() {
    StopManager();
    ASSERT_TRUE(platform::nand::Mount(mFolder));
}

GameMemCardMan& SaveTest::StartManager() {
    StopManager();
    // The singleton, so that the screenshot back end reaches the manager as in the game.
    mCards = dizov::SingletonHolder<GameMemCardMan>::Create(dizov::kMemCategory_Memcard);
    return *mCards;
}

void SaveTest::StopManager() {
    dizov::SingletonHolder<GameMemCardMan>::Destroy();
    mCards = nullptr;
}

eMCOPStatus SaveTest::WaitDone() {
    // Mostly host pauses, which leave console time alone and return as soon as the thread is
    // done; now and then a console millisecond, for the thread's own timed waits.
    for (int i = 0; i < 1000000 && mCards->GetPendingCount() > 0; ++i) {
        if (i % 32 == 31) OSSleepTicks(OSMillisecondsToTicks(1));
        else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    EXPECT_EQ(mCards->GetPendingCount(), 0) << "the save thread did not finish";
    return mCards->GetAndResetOPStatus();
}

void SaveTest::FillModules(int32_t seed) {
    auto& profile = M<BE::ProfileBackEnd>();
    profile.SetProfileNickName(("SKATER" + std::to_string(seed)).c_str());
    profile.mSettingsData.mSFXVolume = 0.25f + 0.01f * float(seed);
    profile.mSettingsData.mCameraIndex = 2;
    profile.mSettingsData.mUnits = BE::eUnitsType_Metric;
    profile.SetHeroPoints(1000 + seed);
    profile.SetHeroRank(BE::eProgressionRank_Pro);
    profile.SetBestScores(7, 1234.5f + float(seed));
    profile.mProgressionData.mCoverageIndex = 3;
    profile.mProgressionData.mSponsor[1] = 12;
    auto& unlocks = M<BE::UnlockablesBackEnd>();
    unlocks.ClearUnlockables();
    for (int32_t i = 0; i < 60; ++i) unlocks.Unlock(BE::eUNLOCK_CATEGORY(i % BE::eUNLOCK_TOTAL), uint64_t(seed) * 1000 + uint64_t(i) + 1);
    auto& stats = M<BE::StatsBackEnd>();
    stats.GetBlockForTest().StatsInfoTable[268].mStatisticValue = float(seed + 5);
    stats.GetBlockForTest().MilestoneInfoTable[2].mAchieved = 1;
    auto& movables = M<BE::MovableBackEnd>();
    for (int32_t level : {0, 7, 20}) {
        MovableObjectData records[3];
        for (int32_t i = 0; i < 3; ++i) {
            records[i].mGUID = uint64_t(level * 100 + i + seed);
            records[i].mTransform.wAxis.x = float(level + i) + 0.5f;
        }
        movables.SetLevelData(level, records, 3);
    }
    BE::tPlayerPartsRecord& parts = *BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1);
    for (uint32_t i = 0; i < BE::tPlayerPartsRecord::kCapacity; ++i) parts.mData[i] = uint8_t(i * 13 + uint32_t(seed));
    parts.mLength = BE::tPlayerPartsRecord::kCapacity;
    BE::CACBackEnd::mStance = BE::CACBackEnd::kRegularStance;
    BE::CACBackEnd::mGestures = 3 + seed;
}

FileProfiles::Snapshot SaveTest::Snap() {
    static FileProfiles::Snapshot snapshot;
    EXPECT_TRUE(FileProfiles::TakeSnapshot(snapshot));
    return snapshot;
}

std::string SaveTest::HostFile(const char* name) const {
    return mFolder + std::string(platform::nand::kHomeDir) + "/" + name;
}

std::vector<uint8_t> SaveTest::ReadFile(const char* name) const {
    std::ifstream in(HostFile(name), std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void SaveTest::WriteFile(const char* name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(HostFile(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool SaveTest::FileExists(const char* name) const { return fs::exists(HostFile(name)); }

void Resign(std::vector<uint8_t>& image, int32_t slot) {
    auto put = [&](uint32_t at, uint32_t v) {
        image[at] = uint8_t(v >> 24);
        image[at + 1] = uint8_t(v >> 16);
        image[at + 2] = uint8_t(v >> 8);
        image[at + 3] = uint8_t(v);
    };
    if (slot < 0) {
        put(8, GetCRC(image.data() + FileProfiles::kHeaderCRCFrom, FileProfiles::kHeaderTablesSize));
        return;
    }
    const uint32_t at = FileProfiles::BlockOffset(slot);
    put(at, GetCRC(image.data() + at + 4, FileProfiles::kBlockSize - 4));
}

}  // namespace savetest
