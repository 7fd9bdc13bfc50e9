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
    EXPECT_TRUE(FP::ValidateBlock(bytes.data() + FP::BlockOffset(3), 3));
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
    EXPECT_TRUE(FP::ValidateBlock(after.data() + at, 1));
}

TEST_F(ProfilesFile, PartyPlayKeepsTheStoredCharacterOnlyFromABlockThatHolds) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    SaveProfile(2, 1, "CAT");
    const std::vector<uint8_t> stored = ReadFile("profiles");
    const uint32_t cac = FP::BlockOffset(2) + FP::kCACOffset;
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_PartyPlay;
    FillModules(9);  // another character in memory
    ASSERT_TRUE(file->WriteToDisk());
    std::vector<uint8_t> after = ReadFile("profiles");
    EXPECT_EQ(std::memcmp(after.data() + cac, stored.data() + cac, FP::kCACSize), 0);
    EXPECT_EQ(BE32(after, FP::BlockOffset(2) + FP::kProgressionOffset + 776), 1009u) << "the rest is saved";

    // A damaged block: its character is not kept, and nothing unchecked is re-signed.
    after[cac + 100] ^= 1;
    WriteFile("profiles", after);
    ASSERT_TRUE(file->WriteToDisk());
    after = ReadFile("profiles");
    EXPECT_TRUE(std::all_of(after.begin() + cac, after.begin() + cac + FP::kCACSize, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(FP::ValidateBlock(after.data() + FP::BlockOffset(2), 2));

    // After a storage failure the save is refused.
    nand::MarkCorrupt(file->GetFileFullPath());
    EXPECT_FALSE(file->WriteToDisk());
    EXPECT_EQ(file->GetError(), NAND_RESULT_CORRUPT);
    nand::ClearFaults();
    EXPECT_EQ(ReadFile("profiles"), after);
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

// One hostile block per rule: valid CRC, refused by its checks; nothing is written; the other
// slots load unchanged.
struct Hostile {
    const char* name;
    std::function<void(std::vector<uint8_t>&, uint32_t block)> damage;
};

void PutFloat(std::vector<uint8_t>& b, uint32_t at, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    Put32(b, at, w);
}

const Hostile kHostile[] = {
    {"unlock count 1001", [](auto& b, uint32_t at) { Put32(b, at + FP::kUnlockablesOffset, 1001); }},
    {"unlock count -1", [](auto& b, uint32_t at) { Put32(b, at + FP::kUnlockablesOffset, 0xFFFFFFFF); }},
    {"movables 33 on level 4", [](auto& b, uint32_t at) { Put32(b, at + FP::kMovablesOffset + 4 * 1796, 33); }},
    {"movable transform NaN", [](auto& b, uint32_t at) {
         Put32(b, at + FP::kMovablesOffset + 7 * 1796, 1);
         PutFloat(b, at + FP::kMovablesOffset + 7 * 1796 + 4 + 8 + 20, std::numeric_limits<float>::quiet_NaN());
     }},
    {"profile number of another slot", [](auto& b, uint32_t at) { Put32(b, at + FP::kSettingsOffset, 4); }},
    {"coverage 6", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 2248, 6); }},
    {"coverage -2", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 2248, uint32_t(-2)); }},
    {"brand 39", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 2232 + 8, 39); }},
    {"rank 4", [](auto& b, uint32_t at) { Put32(b, at + FP::kProgressionOffset + 784, 4); }},
    {"units 2", [](auto& b, uint32_t at) { Put32(b, at + FP::kSettingsOffset + 92, 2); }},
    {"camera -1", [](auto& b, uint32_t at) { Put32(b, at + FP::kSettingsOffset + 100, uint32_t(-1)); }},
    {"volume infinite", [](auto& b, uint32_t at) { PutFloat(b, at + FP::kSettingsOffset + 40, INFINITY); }},
    {"nickname unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kSettingsOffset + 4], 'A', 32); }},
    {"challenge text unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kProgressionOffset + 2256], 'X', 64); }},
    {"statistic name unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kStatsOffset + 1756 + 40 * 9 + 1], 'S', 35); }},
    {"milestone name unterminated", [](auto& b, uint32_t at) { std::memset(&b[at + FP::kStatsOffset], 'M', 35); }},
};

TEST_F(ProfilesFile, EachHostileBlockIsRefusedAndNothingIsWritten) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    const int32_t defaults = DefaultUnlockCount(*file);
    for (int32_t s = 0; s < 3; ++s) SaveProfile(s, s, ("P" + std::to_string(s)).c_str());
    const std::vector<uint8_t> good = ReadFile("profiles");
    for (const Hostile& h : kHostile) {
        std::vector<uint8_t> bytes = good;
        h.damage(bytes, FP::BlockOffset(1));
        savetest::Resign(bytes, 1);
        WriteFile("profiles", bytes);
        EXPECT_FALSE(FP::ValidateBlock(bytes.data() + FP::BlockOffset(1), 1)) << h.name;
        Current(1);
        EXPECT_FALSE(file->ReadFromDisk()) << h.name;
        EXPECT_TRUE(file->LastReadWasRefused()) << h.name;
        EXPECT_EQ(M<BE::UnlockablesBackEnd>().GetUnlockableCount(), defaults) << h.name;
        EXPECT_FALSE(file->WriteSettingsToDisk(Snap())) << h.name << ": a partial write re-signs nothing";
        EXPECT_FALSE(file->WriteCACToDisk(Snap())) << h.name;
        ASSERT_TRUE(file->ReadHeader()) << h.name;  // the slot is named, so its block is read
        EXPECT_FALSE(file->ReadCACFromDisk(1)) << h.name;
        EXPECT_EQ(ReadFile("profiles"), bytes) << h.name;
        for (int32_t s : {0, 2}) {
            Current(s);
            EXPECT_TRUE(file->ReadFromDisk()) << h.name << " slot " << s;
            EXPECT_EQ(M<BE::ProfileBackEnd>().GetHeroPoints(), 1000 + s) << h.name;
        }
    }
}

TEST_F(ProfilesFile, HostileHeadersAreRefused) {
    ASSERT_TRUE(file->Create());
    ASSERT_TRUE(file->WriteDefaultDataToDisk());
    SaveProfile(0, 0, "P0");
    const std::vector<uint8_t> good = ReadFile("profiles");
    const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
        {"name unterminated", [](auto& b) { std::memset(&b[12 + 32], 'N', 32); }},
        {"nickname unterminated", [](auto& b) { std::memset(&b[204 + 5 * 32], 'K', 32); }},
        {"size word", [](auto& b) { Put32(b, 4, 103093); }},
    };
    for (const auto& [name, damage] : cases) {
        std::vector<uint8_t> bytes = good;
        damage(bytes);
        savetest::Resign(bytes, -1);
        WriteFile("profiles", bytes);
        EXPECT_FALSE(file->ReadHeader()) << name;
        Current(0);
        EXPECT_FALSE(file->ReadFromDisk()) << name;
        EXPECT_EQ(ReadFile("profiles"), bytes) << name;
    }
}

}  // namespace
