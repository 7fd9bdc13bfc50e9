#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/SaveNotices.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"

namespace {

using namespace Vyk;
using namespace Vyk::MemCard;
namespace nand = platform::nand;
using FP = FileProfiles;

uint32_t BE32(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

class ProfilesFile : public savetest::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        file = std::make_unique<FileProfiles>();
    }
    void TearDown() override {
        file.reset();
        SaveTest::TearDown();
    }
    void Current(int32_t slot) { M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = slot; }
    // A file as the boot check leaves it, with profile `slot` then saved from FillModules(seed).
    void SaveProfile(int32_t slot, int32_t seed, const char* name) {
        Current(slot);
        FillModules(seed);
        M<BE::ProfileBackEnd>().SetProfileName(name, slot);
        ASSERT_TRUE(file->WriteToDisk());
    }
    std::unique_ptr<FileProfiles> file;
};

// What a slot loaded as defaults holds in the unlockables: the career's default unlocks.
int32_t DefaultUnlockCount(MemCard::FileProfiles& file) {
    file.DefaultData();
    return BE::BackEndManager::Get<BE::UnlockablesBackEnd>()->GetUnlockableCount();
}

TEST_F(ProfilesFile, WritingProfile3IntoAFreshFileLeavesTheOtherBlocksZero) {
    ASSERT_TRUE(file->Create());
    SaveProfile(3, 1, "ANNA");
    const std::vector<uint8_t> bytes = ReadFile("profiles");
    ASSERT_EQ(bytes.size(), 38u * 16384);
    EXPECT_EQ(BE32(bytes, 0), 52u);
    EXPECT_EQ(BE32(bytes, 4), 103092u);
    EXPECT_EQ(BE32(bytes, 8), GetCRC(bytes.data() + 12, 432));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 12 + 3 * 32)), "ANNA");
    for (int32_t s : {0, 1, 2, 4, 5}) {
        const uint32_t at = FP::BlockOffset(s);
        EXPECT_TRUE(std::all_of(bytes.begin() + at, bytes.begin() + at + FP::kBlockSize, [](uint8_t b) { return b == 0; })) << s;
    }
    EXPECT_TRUE(FP::ValidateBlock(bytes.data() + FP::BlockOffset(3)));
}

TEST_F(ProfilesFile, AProfileComesBackWholeAndAnEmptySlotLoadsDefaults) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    const int32_t defaults = DefaultUnlockCount(*file);
    SaveProfile(3, 7, "ANNA");
    const FP::Snapshot saved = Snap();
    file->DefaultData();
    BE::ProfileBackEnd::ResetHeader();
    Current(3);
    ASSERT_TRUE(file->ReadFromDisk());
    const FP::Snapshot loaded = Snap();
    EXPECT_EQ(std::memcmp(saved.block, loaded.block, sizeof saved.block), 0);
    EXPECT_EQ(std::memcmp(saved.header, loaded.header, sizeof saved.header), 0);
    EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), 60);
    EXPECT_EQ(M<BE::MovableBackEnd>().GetValidObjects(7), 3);

    Current(4);
    const int announced = AnnouncedProfileLoads();
    ASSERT_TRUE(file->ReadFromDisk()) << "an empty slot";
    EXPECT_EQ(AnnouncedProfileLoads(), announced + 1) << "the load is announced";
    EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), defaults);
    EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 0);
    EXPECT_EQ(M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber, 4);
}

TEST_F(ProfilesFile, AFlippedByteInBlock2FailsOnlyProfile2AndWritesNothing) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    const int32_t defaults = DefaultUnlockCount(*file);
    for (int32_t s = 0; s < 3; ++s) SaveProfile(s, s, ("P" + std::to_string(s)).c_str());
    std::vector<uint8_t> bytes = ReadFile("profiles");
    bytes[FP::BlockOffset(2) + 5000] ^= 0x40;
    WriteFile("profiles", bytes);
    nand::ResetCallCount();
    Current(2);
    EXPECT_FALSE(file->ReadFromDisk());
    EXPECT_TRUE(file->LastReadWasRefused());
    EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), defaults) << "defaults";
    EXPECT_EQ(ReadFile("profiles"), bytes) << "nothing written";
    for (int32_t s : {0, 1}) {
        Current(s);
        EXPECT_TRUE(file->ReadFromDisk()) << s;
        EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 1000 + s);
    }
}

TEST_F(ProfilesFile, SavingSettingsChangesOnlyTheFirst120BytesOfTheBlock) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    SaveProfile(1, 3, "BOB");
    const std::vector<uint8_t> before = ReadFile("profiles");
    M<BE::ProfileBackEnd>().mSettingsData.mMusicVolume = 0.125f;
    M<BE::ProfileBackEnd>().SetHeroPoints(5);  // not a setting: stays as saved
    ASSERT_TRUE(file->WriteSettingsToDisk(Snap()));
    const std::vector<uint8_t> after = ReadFile("profiles");
    const uint32_t at = FP::BlockOffset(1);
    for (size_t i = 0; i < after.size(); ++i)
        if (i < at || i >= at + 120) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    EXPECT_NE(std::memcmp(after.data() + at, before.data() + at, 120), 0);
    EXPECT_TRUE(FP::ValidateBlock(after.data() + at));
}

TEST_F(ProfilesFile, PartyPlayKeepsTheCharacterAsReadAndAFailedReadStillWritesTheProfile) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    SaveProfile(2, 1, "CAT");
    const std::vector<uint8_t> stored = ReadFile("profiles");
    const uint32_t cac = FP::BlockOffset(2) + FP::kCACOffset;
    const auto characterIsZero = [&](const std::vector<uint8_t>& b) {
        return std::all_of(b.begin() + cac, b.begin() + cac + FP::kCACSize, [](uint8_t v) { return v == 0; });
    };
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_PartyPlay;
    FillModules(9);  // another character in memory
    ASSERT_TRUE(file->WriteToDisk());
    std::vector<uint8_t> after = ReadFile("profiles");
    EXPECT_EQ(std::memcmp(after.data() + cac, stored.data() + cac, FP::kCACSize), 0);
    EXPECT_EQ(BE32(after, FP::BlockOffset(2) + FP::kProgressionOffset + 776), 1009u) << "the rest is saved";

    // A block failing its CRC still gives its character bytes as they were read.
    after[cac + 100] ^= 1;
    const std::vector<uint8_t> damaged = after;
    WriteFile("profiles", after);
    ASSERT_TRUE(file->WriteToDisk());
    after = ReadFile("profiles");
    EXPECT_EQ(std::memcmp(after.data() + cac, damaged.data() + cac, FP::kCACSize), 0);
    EXPECT_TRUE(FP::ValidateBlock(after.data() + FP::BlockOffset(2)));

    // A refused read (another version) and a storage failure: the whole profile is written
    // with a zero character, and the other slots stay as they were.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"version 53", [](std::vector<uint8_t>& b) { Put32(b, 0, 53); }},
        {"unreadable file", [this](std::vector<uint8_t>&) { nand::MarkCorrupt(file->GetFileFullPath()); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = stored;
        c.damage(bytes);
        WriteFile("profiles", bytes);
        c.damage(bytes);  // the flash fault outlives the rewrite above only when set after it
        nand::ResetCallCount();
        ASSERT_TRUE(file->WriteToDisk()) << c.name;
        const std::vector<uint32_t> writes = nand::WriteSizes();
        EXPECT_NE(std::find(writes.begin(), writes.end(), FP::kBlockSize), writes.end()) << c.name << ": the whole block";
        nand::ClearFaults();
        after = ReadFile("profiles");
        EXPECT_TRUE(characterIsZero(after)) << c.name;
        EXPECT_EQ(BE32(after, 0), 52u) << c.name;
        EXPECT_TRUE(FP::ValidateHeader(after.data())) << c.name;
        EXPECT_EQ(BE32(after, FP::BlockOffset(2) + FP::kProgressionOffset + 776), 1009u) << c.name;
        for (int32_t s : {0, 1, 3, 4, 5})
            EXPECT_EQ(std::memcmp(after.data() + FP::BlockOffset(s), stored.data() + FP::BlockOffset(s), FP::kBlockSize), 0) << c.name << " " << s;
    }
}

TEST_F(ProfilesFile, ASlotOutsideTheSixIsRefusedWithoutAStorageCall) {
    ASSERT_TRUE(file->Create());
    nand::ResetCallCount();
    for (int32_t slot : {-5, 6, 1000}) {
        Current(slot);
        EXPECT_FALSE(file->ReadFromDisk()) << slot;
        EXPECT_FALSE(file->WriteToDisk()) << slot;
        EXPECT_FALSE(file->ReadCACFromDisk(slot)) << slot;
    }
    EXPECT_EQ(nand::CallCount(), 0u);
}

// Signed blocks with damage behind their CRC: each loads, the loaders bounding what they
// copy, and only what would be used unsafely is repaired (a created skater its own checks refuse
// becomes a new one, the rest of the slot still loading); nothing is written by a load, partial
// writes still work on the block (its CRC holds), and the other slots load unchanged.
void PutFloat(std::vector<uint8_t>& b, uint32_t at, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    Put32(b, at, w);
}

struct Signed {
    const char* name;
    std::function<void(std::vector<uint8_t>&, uint32_t block)> damage;
    std::function<bool()> loaded;  // what the load gives
    bool setting = false;          // a settings read gives it too
    bool character = true;         // the created skater's read alone succeeds
};

BE::ProfileBackEnd& Profile() { return *BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
const BE::tSettingsData& Settings() { return Profile().mSettingsData; }

const Signed kSigned[] = {
    {"unlock count 1001", [](auto& b, uint32_t at) { Put32(b, at + FP::kUnlockablesOffset, 1001); },
     [] { return BE::BackEndManager::Get<BE::UnlockablesBackEnd>()->GetUnlockableCount() == 1000; }},
    {"unlock count -1", [](auto& b, uint32_t at) { Put32(b, at + FP::kUnlockablesOffset, 0xFFFFFFFF); },
     [] { return BE::BackEndManager::Get<BE::UnlockablesBackEnd>()->GetUnlockableCount() == 0; }},
    {"movables 33 on level 4", [](auto& b, uint32_t at) { Put32(b, at + FP::kMovablesOffset + 4 * 1796, 33); },
     [] { return BE::BackEndManager::Get<BE::MovableBackEnd>()->GetValidObjects(4) == 32; }},
    {"profile number of another slot", [](auto& b, uint32_t at) { Put32(b, at + FP::kSettingsOffset, 4); },
     [] { return Settings().mProfileNumber == 1; }, true},
    {"coverage 7", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 2248, 7); },
     [] { return Profile().mProgressionData.mCoverageIndex == 7; }},
    {"brand 40", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 2232 + 4, 40); },
     [] { return Profile().GetSponsor(1) == 40; }},
    {"rank 4", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 784, 4); },
     [] { return int32_t(Profile().GetHeroRank()) == 4; }},
    {"units 2", [](auto& b, uint32_t at) { Put32(b, at + FP::kSettingsOffset + 92, 2); },
     [] { return Settings().mUnits == 2; }, true},
    {"dialogue volume infinite", [](auto& b, uint32_t at) { PutFloat(b, at + FP::kSettingsOffset + 40, INFINITY); },
     [] { return Settings().mDialogueVolume == 1.0f && Settings().mSFXVolume != 1.0f; }, true},
    {"music volume NaN", [](auto& b, uint32_t at) { PutFloat(b, at + FP::kSettingsOffset + 44, std::numeric_limits<float>::quiet_NaN()); },
     [] { return Settings().mMusicVolume == 1.0f; }, true},
    {"truck tightness 1.5", [](auto& b, uint32_t at) { PutFloat(b, at + FP::kSettingsOffset + 104, 1.5f); },
     [] { return Settings().mTruckTightness == 0.5f; }, true},
    {"balance board -0.25", [](auto& b, uint32_t at) { PutFloat(b, at + FP::kSettingsOffset + 112, -0.25f); },
     [] { return Settings().mBalanceBoardSensivity == 0.5f; }, true},
    {"nickname unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kSettingsOffset + 4], 'A', 32); },
     [] { return std::string(Settings().mProfileNickName) == std::string(31, 'A'); }, true},
    {"challenge text unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kProgressionOffset + 2256], 'X', 64); },
     [] { return std::strlen(Profile().mProgressionData.mChallenge101Done) == 63; }},
    {"created skater's shape 4", [](auto& b, uint32_t at) { Put32(b, at + FP::kCACOffset + 8240, 4); },
     [] {
         const CAC::CACRecord& r = *BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1);
         return r.mRecordData.recipeDatasize == 0 && r.mRecordData.stance == CAC::eCACCharacterStance_Goofy;
     },
     false, false},
    {"milestone name unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kStatsOffset], 'M', 35); },
     [] { return std::strlen(BE::BackEndManager::Get<BE::StatsBackEnd>()->GetMilestoneName(0)) < 35; }},
};

TEST_F(ProfilesFile, SignedDamageLoadsBoundedAndOnlyUnsafeValuesAreRepaired) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    for (int32_t s = 0; s < 3; ++s) {
        Current(s);
        FillModules(s);
        M<BE::ProfileBackEnd>().SetProfileName(("P" + std::to_string(s)).c_str(), s);
        M<BE::ProfileBackEnd>().mSettingsData.mSFXVolume = 0.25f;  // away from its default, so that a repair shows
        ASSERT_TRUE(file->WriteToDisk());
    }
    const std::vector<uint8_t> good = ReadFile("profiles");
    for (const Signed& c : kSigned) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, FP::BlockOffset(1));
        savetest::Resign(bytes, 1);
        WriteFile("profiles", bytes);
        Current(1);
        const int changes = AnnouncedProfileChanges();
        ASSERT_TRUE(file->ReadFromDisk()) << c.name;
        EXPECT_FALSE(file->LastReadWasRefused()) << c.name;
        EXPECT_EQ(AnnouncedProfileChanges(), changes + 1) << c.name;
        EXPECT_TRUE(c.loaded()) << c.name;
        EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 1001) << c.name << ": the rest of the block is the saved one";
        EXPECT_EQ(ReadFile("profiles"), bytes) << c.name << ": a load writes nothing";
        Current(1);
        ASSERT_TRUE(file->ReadSettingsFromDisk()) << c.name;
        if (c.setting) {
            EXPECT_TRUE(c.loaded()) << c.name << ": the settings read repairs alike";
        }
        EXPECT_TRUE(file->WriteSettingsToDisk(Snap())) << c.name << ": the block's CRC holds";
        EXPECT_EQ(file->ReadCACFromDisk(1), c.character) << c.name;
        const std::vector<uint8_t> after = ReadFile("profiles");
        for (int32_t s : {0, 2})
            EXPECT_EQ(std::memcmp(after.data() + FP::BlockOffset(s), good.data() + FP::BlockOffset(s), FP::kBlockSize), 0) << c.name << " " << s;
        for (int32_t s : {0, 2}) {
            Current(s);
            EXPECT_TRUE(file->ReadFromDisk()) << c.name << " slot " << s;
            EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 1000 + s) << c.name;
        }
    }
}

TEST_F(ProfilesFile, RefusedDataLeavesTheDefaultsWithoutTellingTheCareer) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    const int32_t defaults = DefaultUnlockCount(*file);
    SaveProfile(1, 1, "P1");
    const std::vector<uint8_t> good = ReadFile("profiles");
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool refused;  // the data, not the storage, failed
        bool announced;
    };
    const Case cases[] = {
        {"header CRC", [](auto& b) { b[12] ^= 1; }, true, false},
        {"block CRC", [](auto& b) { b[FP::BlockOffset(1) + 9000] ^= 1; }, true, false},
        {"size word", [](auto& b) { Put32(b, 4, 103093), savetest::Resign(b, -1); }, false, true},
        {"file cut inside the block", [](auto& b) { b.resize(FP::BlockOffset(1) + 100); }, false, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WriteFile("profiles", bytes);
        Current(1);
        M<BE::ProfileBackEnd>().SetHeroPoints(77);
        const int changes = AnnouncedProfileChanges();
        EXPECT_FALSE(file->ReadFromDisk()) << c.name;
        EXPECT_EQ(file->LastReadWasRefused(), c.refused) << c.name;
        EXPECT_EQ(AnnouncedProfileChanges(), changes + (c.announced ? 1 : 0)) << c.name;
        EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 0) << c.name << ": defaults";
        EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), defaults) << c.name;
        EXPECT_EQ(M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber, 1) << c.name << ": the slot stays current";
        EXPECT_EQ(ReadFile("profiles"), bytes) << c.name << ": nothing written";
    }
}

TEST_F(ProfilesFile, TheHeaderIsCheckedForItsVersionAndCRCAndNamesAreCut) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    SaveProfile(0, 0, "P0");
    std::vector<uint8_t> bytes = ReadFile("profiles");
    std::memset(&bytes[12 + 32], 'N', 32);          // slot 1's name, 32 characters
    std::memset(&bytes[204 + 5 * 32], 'K', 32);     // slot 5's career nickname
    savetest::Resign(bytes, -1);
    WriteFile("profiles", bytes);
    ASSERT_TRUE(file->ReadHeader());
    EXPECT_EQ(std::string(M<BE::ProfileBackEnd>().GetProfileName(1)), std::string(31, 'N'));
    Current(0);
    EXPECT_TRUE(file->ReadFromDisk());
    EXPECT_EQ(ReadFile("profiles"), bytes);

    Put32(bytes, 0, 53);
    savetest::Resign(bytes, -1);
    WriteFile("profiles", bytes);
    EXPECT_FALSE(file->ReadHeader()) << "version 53";
}

}  // namespace
