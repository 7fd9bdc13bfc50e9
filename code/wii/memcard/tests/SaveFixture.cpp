#include "code/wii/memcard/tests/SaveFixture.h"

#include <algorithm>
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
#include "code/pres/Presentation.h"
#include "packages/vyk/dataman/tests/DataManTestSupport.h"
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
    MemCard::MemCardMan::mFatalError = false;  // a reboot forgets it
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

int32_t SaveTest::Boot() {
    GameMemCardMan& cards = StartManager();
    EXPECT_TRUE(cards.Init());
    WaitDone();
    return cards.GetLastMCOPResult();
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
    CAC::RecipeData& recipe = BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mRecordData;
    for (uint32_t i = 0; i < CAC::RecipeData::kRecipeBytes; ++i) recipe.recipeData[i] = uint8_t(i * 13 + uint32_t(seed));
    recipe.recipeDatasize = CAC::RecipeData::kRecipeBytes;
    recipe.stance = CAC::eCACCharacterStance_Regular;
    recipe.gestures = CAC::eCACCharacterGestures(seed % 3);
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
    std::ifstream in(HostFile(name), std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(HostFile(name), ec);
    std::vector<uint8_t> bytes(ec ? 0 : size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

void SaveTest::WriteFile(const char* name, const std::vector<uint8_t>& bytes) const {
    // Runs of zeros stay holes, as the flash leaves them, so that large files are cheap to copy.
    constexpr size_t kPage = 65536;
    {
        std::ofstream out(HostFile(name), std::ios::binary | std::ios::trunc);
        for (size_t at = 0; at < bytes.size(); at += kPage) {
            const size_t n = std::min(kPage, bytes.size() - at);
            const bool zero = std::all_of(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n), [](uint8_t b) { return b == 0; });
            if (zero) out.seekp(std::streamoff(at + n));
            else out.write(reinterpret_cast<const char*>(bytes.data() + at), std::streamsize(n));
        }
    }
    fs::resize_file(HostFile(name), bytes.size());
}

bool SaveTest::FileExists(const char* name) const { return fs::exists(HostFile(name)); }

void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

uint32_t GetBE32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void Resign(std::vector<uint8_t>& image, int32_t slot) {
    auto put = [&](uint32_t at, uint32_t v) { PutBE32(image, at, v); };
    if (slot < 0) {
        put(8, GetCRC(image.data() + FileProfiles::kHeaderCRCFrom, FileProfiles::kHeaderTablesSize));
        return;
    }
    const uint32_t at = FileProfiles::BlockOffset(slot);
    put(at, GetCRC(image.data() + at + 4, FileProfiles::kBlockSize - 4));
}

}  // namespace savetest

namespace savetest {

ReplayStore::ReplayStore(const DataSystem::DataManInitialization& init) {
    DataSystem::test::UseDataManCategory();
    mStore = std::make_unique<DataSystem::DataMan>(init);
    mStore->Ready();
    mProvider = std::make_unique<DataSystem::test::SizedProvideable>(*mStore, kProvider, 0, init.tempbufsize - 64);
    Presentation* presentation = dizov::SingletonHolder<Presentation>::Get();
    if (!presentation) presentation = dizov::SingletonHolder<Presentation>::Create(dizov::kMemCategory_System);
    presentation->Init(mStore.get(), nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    // After the presentation, whose own restoreables take their ids: this one takes the place of
    // its camera's.
    mRestored = std::make_unique<DataSystem::test::RecordingRestoreable>();
    mStore->RegisterIRestoreable(kProvider, mRestored.get());
}

ReplayStore::~ReplayStore() {
    if (Presentation* presentation = dizov::SingletonHolder<Presentation>::Get()) presentation->Purge();
    dizov::SingletonHolder<Presentation>::Destroy();
    mStore->DeregisterIRestoreable(kProvider);
    mProvider.reset();
    mStore.reset();
}

void ReplayStore::Record(uint32_t steps, uint32_t bytes) {
    mProvider->mSize = bytes;
    for (uint32_t i = 0; i < steps; ++i) mStore->GatherAllData();
}

bool ReplayStore::Restores(uint32_t frame, uint32_t bytes) {
    mRestored->mCalls.clear();
    mStore->RestoreData(frame, 1.0f, 1.0f, false);
    return mRestored->mCalls.size() == 1 && mRestored->mCalls[0].entries[0] == DataSystem::test::ExpectedRecord(frame, kProvider, bytes);
}

}  // namespace savetest
