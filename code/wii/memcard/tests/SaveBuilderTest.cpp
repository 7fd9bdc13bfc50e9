// The save-file builder of tools/save against the game's own writers and readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "dizov/MemCategoryMap.h"
#include "scaffold/Crc.h"
#include "tools/save/SaveBuilder.h"
#include "tools/save/SaveTool.h"
#include "vykbecore/UnlockablesBackEndCore.h"
#include "vykovoint/OvoIntegration.h"

namespace {

using namespace Vyk;
using namespace Vyk::MemCard;
using namespace corvalo::tools::save;
using FP = FileProfiles;
using FS = FileScreenshots;
using FR = FileReplay;

uint32_t BE32(const Bytes& b, size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; }
std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}
Bytes Range(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

class Builder : public savetest::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        dizov::SingletonHolder<FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    }
    void TearDown() override {
        SaveTest::TearDown();
        dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
    }
};

TEST_F(Builder, EmptyDescriptionsMakeTheFilesTheGameWrites) {
    ASSERT_EQ(Boot(), 0);
    EXPECT_EQ(BuildScreenshots({}), ReadFile("screenshots"));
    EXPECT_EQ(BuildBanner({}), ReadFile("banner.bin"));
    const Bytes profiles = ReadFile("profiles");
    ProfilesDesc desc;
    for (int32_t s = 0; s < FP::kNumSlots; ++s) {
        ProfilesDesc::Slot slot;
        slot.slot = s;
        slot.block = Range(profiles, FP::BlockOffset(s), FP::kBlockSize);
        desc.slots.push_back(slot);
    }
    EXPECT_EQ(BuildProfiles(desc), profiles) << "the blocks as given, the header tables and CRCs made";
}

TEST_F(Builder, ABuiltScreenshotLoadsThroughTheGame) {
    ScreenshotsDesc desc;
    Bytes picture(38400), thumbnail(3456);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 11);
    for (size_t i = 0; i < thumbnail.size(); ++i) thumbnail[i] = uint8_t(i * 5 + 1);
    ScreenshotsDesc::Slot slot;
    slot.slot = 30;
    slot.name = "BUILT";
    slot.thumbnail = thumbnail;
    slot.picture = picture;
    desc.slots.push_back(slot);
    ASSERT_EQ(Boot(), 0);
    Remount();
    WriteFile("screenshots", BuildScreenshots(desc));
    ASSERT_EQ(Boot(), 0);
    auto& shots = M<BE::ScreenshotBackEnd>();
    EXPECT_STREQ(shots.GetName(30), "BUILT");
    shots.LockSwapTextures();
    ASSERT_TRUE(Cards().LoadScreenshot(30));
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    shots.UnlockSwapTextures();
    shots.UpdateSwap();
    EXPECT_EQ(std::memcmp(shots.GetCurrentTexture()->GetPixelData(), picture.data(), picture.size()), 0);
    EXPECT_EQ(CheckSaveFolder(mFolder + "/title/00010000/434f5256/data"), std::vector<std::string>{});
}

// The created skater's block from the text form, read back by the profile load; a damaged value
// gives a new skater's defaults in its place while the rest of the slot still loads.
TEST_F(Builder, ABuiltCreatedSkaterLoadsThroughTheGame) {
    const std::string recipe = TempFolder() + "/recipe.bin";
    {
        std::FILE* f = std::fopen(recipe.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("packed", f);
        std::fclose(f);
    }
    const struct {
        const char* extra;
        bool loads;
    } cases[] = {{"", true}, {" shape 4", false}, {" cacsize 8193", false}, {" ownedcount 77", false}, {" owned 14 1 2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        Bytes profiles;
        std::string error;
        ASSERT_TRUE(BuildFromText("profiles\nslot 0 name CAC cac " + recipe +
                                      " part 8 0x5000000000000300 0x5000000000000200 owned 5 0x5000000000000305 0x5000000000000203 stance 1 "
                                      "gestures 1" + c.extra + "\n",
                                  profiles, error))
            << error;
        ASSERT_EQ(Boot(), 0);
        Remount();
        WriteFile("profiles", profiles);
        ASSERT_EQ(Boot(), 0);
        EXPECT_EQ(FP::BlockContentIsValid(profiles.data() + FP::BlockOffset(0)), c.loads);
        M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
        ASSERT_TRUE(Cards().LoadProfiles());
        EXPECT_EQ(WaitDone(), MCOP_COMPLETED) << "the slot loads";
        const CAC::CACRecord& record = *BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1);
        EXPECT_EQ(BE::CACBackEnd::IsCharacterValid(CAC::PLAYER_1), c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(record.mRecordData.recipeDatasize, 6u);
        EXPECT_EQ(std::memcmp(record.mRecordData.recipeData, "packed", 6), 0);
        EXPECT_EQ(record.mRecordData.stance, CAC::eCACCharacterStance_Regular);
        EXPECT_TRUE(record.IsOwnedPartID(CAC::HAT, {0x5000000000000305, 0x5000000000000203}));
    }
    std::remove(recipe.c_str());
}

// "fresh" writes the settings a new profile has, which the load takes as they are; without it the
// record is zeros (every volume off, the physics at 0). "music" and "subtitles" go over either.
TEST_F(Builder, AFreshProfileLoadsTheNewProfilesSettingsWithTheMusicGiven) {
    const struct {
        const char* words;
        float sfx, music, truck;
        uint8_t subtitles;
    } cases[] = {{"fresh music 0", 1.0f, 0.0f, 0.5f, 0},
                 {"fresh", 1.0f, 1.0f, 0.5f, 0},
                 {"music 0.25", 0.0f, 0.25f, 0.0f, 0},
                 {"fresh subtitles 1", 1.0f, 1.0f, 0.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        Bytes profiles;
        std::string error;
        ASSERT_TRUE(BuildFromText(std::string("profiles\nslot 0 name NEW ") + c.words + "\n", profiles, error)) << error;
        ASSERT_EQ(Boot(), 0);
        Remount();
        WriteFile("profiles", profiles);
        ASSERT_EQ(Boot(), 0);
        M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
        ASSERT_TRUE(Cards().LoadProfiles());
        EXPECT_EQ(WaitDone(), MCOP_COMPLETED) << "the slot loads";
        const BE::tSettingsData& settings = M<BE::ProfileBackEnd>().mSettingsData;
        EXPECT_EQ(float(settings.mSFXVolume), c.sfx);
        EXPECT_EQ(float(settings.mDialogueVolume), c.sfx);
        EXPECT_EQ(float(settings.mMusicVolume), c.music);
        EXPECT_EQ(float(settings.mTruckTightness), c.truck);
        EXPECT_EQ(settings.mSubtitles, c.subtitles);
        EXPECT_EQ(int32_t(settings.mProfileNumber), 0);
    }
}

// "best ROW F" writes a career row's best score, which the load gives the profile; a row outside
// the table's 180 is left out.
TEST_F(Builder, BestScoresLoadIntoTheirCareerRows) {
    Bytes profiles;
    std::string error;
    ASSERT_TRUE(BuildFromText("profiles\nslot 0 name BEST fresh best 6 650 best 179 2.5 best 180 9 best -1 9\n", profiles, error))
        << error;
    ASSERT_EQ(Boot(), 0);
    Remount();
    WriteFile("profiles", profiles);
    ASSERT_EQ(Boot(), 0);
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
    ASSERT_TRUE(Cards().LoadProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const BE::ProfileBackEnd& profile = M<BE::ProfileBackEnd>();
    EXPECT_EQ(profile.GetBestScores(6), 650.0f);
    EXPECT_EQ(profile.GetBestScores(179), 2.5f);
    EXPECT_EQ(profile.GetBestScores(5), 0.0f);
    EXPECT_EQ(profile.GetBestScores(0), 0.0f);
}

// The career words give the loaded profile its rows' completion, hero points and rank, calls'
// statuses and sponsors (the pick and its reward package); rows and calls outside their tables are
// left out, and a sponsor type or brand or a rank the game does not have is refused.
TEST_F(Builder, CareerWordsLoadIntoTheProfilesProgression) {
    Bytes profiles;
    std::string error;
    ASSERT_TRUE(BuildFromText("profiles\nslot 0 name CAREER fresh status 0 2 status 7 4 status 179 3 status 180 2 hero 804 rank 2 "
                              "call 86 2 call 93 1 call 95 2 sponsor board birch sponsor wheel tide\n",
                              profiles, error))
        << error;
    ASSERT_EQ(Boot(), 0);
    Remount();
    WriteFile("profiles", profiles);
    ASSERT_EQ(Boot(), 0);
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
    ASSERT_TRUE(Cards().LoadProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const BE::tProgressionData& p = M<BE::ProfileBackEnd>().mProgressionData;
    const struct {
        const char* what;
        int32_t got, expected;
    } cases[] = {
        {"row 0", p.mCompletedChallenges[0], 2},   {"row 7", p.mCompletedChallenges[7], 4},
        {"row 179", p.mCompletedChallenges[179], 3}, {"row 1", p.mCompletedChallenges[1], 0},
        {"hero points", p.mHeroPoints, 804},       {"hero rank", p.mHeroRank, 2},
        {"call 86", p.mIncomingCallsStatus[86], 2},
        {"call 93", p.mIncomingCallsStatus[93], 1}, {"call 94", p.mIncomingCallsStatus[94], 0},
        {"board sponsor", p.mSponsor[BE::eSponsorType_Board], 1}, {"shoe sponsor", p.mSponsor[BE::eSponsorType_Shoe], 0},
        {"wheel sponsor", p.mSponsor[BE::eSponsorType_Wheel], 20},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    const auto& unlocks = M<BE::UnlockablesBackEnd>();
    EXPECT_TRUE(unlocks.IsUnlocked(BE::eUNLOCK_PACKAGES, "reward_board_birch"));
    EXPECT_TRUE(unlocks.IsUnlocked(BE::eUNLOCK_PACKAGES, "reward_wheels_tide"));
    EXPECT_FALSE(unlocks.IsUnlocked(BE::eUNLOCK_PACKAGES, "reward_board_alder"));
    for (const char* bad : {"sponsor deck birch", "sponsor board oak", "sponsor board", "hero", "rank 4", "rank -1"}) {
        Bytes built;
        EXPECT_FALSE(BuildFromText(std::string("profiles\nslot 0 name BAD ") + bad + "\n", built, error)) << bad;
    }
}

// A level's own-the-lot and hall-of-meat records counted part way load into the statistics, each
// at its level and row; rows and levels outside the tables are left out, not written elsewhere.
TEST_F(Builder, LotAndMeatWordsLoadIntoTheLevelRecords) {
    Bytes profiles;
    std::string error;
    ASSERT_TRUE(BuildFromText("profiles\nslot 0 name LOT fresh lot 10 0 98 lot 10 1 9900 lot 20 9 7 meat 10 0 9 "
                              "meat 0 3 4 lot 10 10 5 lot 21 0 5 meat -1 0 5\n",
                              profiles, error))
        << error;
    ASSERT_EQ(Boot(), 0);
    Remount();
    WriteFile("profiles", profiles);
    ASSERT_EQ(Boot(), 0);
    M<BE::ProfileBackEnd>().mSettingsData.mProfileNumber = 0;
    ASSERT_TRUE(Cards().LoadProfiles());
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    const auto& stats = M<BE::StatsBackEnd>();
    const auto lot = [&](int level, int row) { return uint32_t(stats.mOwnTheLotStatsInfo[level][row].mStatisticValue); };
    const auto meat = [&](int level, int row) { return uint32_t(stats.mHOMChallengeStatsInfo[level][row].mStatisticValue); };
    const struct {
        const char* what;
        uint32_t got, expected;
    } cases[] = {
        {"lot 10 0", lot(10, 0), 98},  {"lot 10 1", lot(10, 1), 9900}, {"lot 20 9", lot(20, 9), 7},
        {"lot 10 2", lot(10, 2), 0},   {"lot 11 0", lot(11, 0), 0},    {"meat 10 0", meat(10, 0), 9},
        {"meat 0 3", meat(0, 3), 4},   {"meat 10 1", meat(10, 1), 0},  {"lot 0 0", lot(0, 0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(stats.mOwnTheLotStatsInfo[10][0].mCompleted, 0) << "counted, not completed";
    for (const char* bad : {"lot 10 0", "meat 10 0 -1", "lot 10 x 1"}) {
        Bytes built;
        EXPECT_FALSE(BuildFromText(std::string("profiles\nslot 0 name BAD ") + bad + "\n", built, error)) << bad;
    }
}

TEST_F(Builder, WrongHeadersBadCountsAndUnsignedRecordsAreMadeAsDescribed) {
    ScreenshotsDesc old;
    old.header.version = 51;
    ASSERT_EQ(Boot(), 0);
    Remount();
    WriteFile("screenshots", BuildScreenshots(old));
    EXPECT_EQ(Boot(), kMCResult_WrongVersion);

    ProfilesDesc counts;
    ProfilesDesc::Slot slot;
    slot.slot = 4;
    slot.name = "COUNTS";
    slot.unlockCount = 1001;
    counts.slots.push_back(slot);
    slot.slot = 5;
    slot.unlockCount.reset();
    slot.movableCounts = std::array<int32_t, 21>{};
    (*slot.movableCounts)[7] = 33;
    counts.slots.push_back(slot);
    const Bytes profiles = BuildProfiles(counts);
    EXPECT_TRUE(FP::ValidateHeader(profiles.data()));
    for (int32_t s : {4, 5}) {
        const uint8_t* block = profiles.data() + FP::BlockOffset(s);
        EXPECT_EQ(BE32(profiles, FP::BlockOffset(s)), GetCRC(block + 4, FP::kBlockSize - 4)) << "re-signed";
    }
    EXPECT_EQ(BE32(profiles, FP::BlockOffset(4) + FP::kUnlockablesOffset), 1001u) << "the count as described";
    EXPECT_EQ(BE32(profiles, FP::BlockOffset(5) + FP::kMovablesOffset + 7 * (4 + 32 * 56)), 33u);

    ScreenshotsDesc unsigned_;
    unsigned_.resign = false;
    unsigned_.length = 4000;
    const Bytes cut = BuildScreenshots(unsigned_);
    EXPECT_EQ(cut.size(), 4000u);
    EXPECT_EQ(BE32(cut, 8), 0u) << "no CRC made";
    BannerDesc shortBanner;
    shortBanner.length = 5;
    EXPECT_EQ(BuildBanner(shortBanner).size(), 5u);
}

TEST_F(Builder, TheReplayFileHasItsLayout) {
    ReplayDesc desc;
    ReplayDesc::Slot slot;
    slot.slot = 2;
    slot.name = "RUN";
    slot.level = 7;
    slot.character = 1;
    slot.startMarkerFrame = 10;
    slot.endMarkerFrame = 900;
    ReplayDesc::Chunk data, tooLong;
    data.data = Bytes(100, 0xAB);
    tooLong.data = Bytes(8, 1);
    tooLong.length = 0x40001;
    slot.chunks = {data, tooLong};
    desc.slots.push_back(slot);
    const Bytes b = BuildReplay(desc);
    ASSERT_EQ(b.size(), size_t(FR::kBlocks) * 16384);
    EXPECT_EQ(BE32(b, 0), 52u);
    EXPECT_EQ(BE32(b, 4), FR::kTotalSize);
    for (uint32_t i = 0; i < 5; ++i) {
        const size_t context = FR::ContextOffset(int32_t(i));
        EXPECT_EQ(BE32(b, context), GetCRC(b.data() + context + 4, 40)) << i;
        EXPECT_EQ(BE32(b, FR::ThumbnailOffset(int32_t(i))), GetCRC(Bytes(3456, 0).data(), 3456)) << i;
        const size_t frames = FR::FramesOffset(int32_t(i));
        if (i != 2) {
            EXPECT_EQ(Range(b, frames, 8), Bytes(8, 0)) << "an empty stream";
        }
    }
    const size_t context = FR::ContextOffset(2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[context + 4])), "RUN");
    EXPECT_EQ(BE32(b, context + 28), 7u);
    EXPECT_EQ(BE32(b, context + 40), 900u);
    const size_t frames = FR::FramesOffset(2);
    EXPECT_EQ(BE32(b, frames), GetCRC(Bytes(100, 0xAB).data(), 100));
    EXPECT_EQ(BE32(b, frames + 4), 100u);
    EXPECT_EQ(BE32(b, frames + 108 + 4), 0x40001u) << "the length as described";
    EXPECT_EQ(Range(b, frames + 108 + 8 + 8, 8), Bytes(8, 0)) << "the terminating chunk";
}

TEST_F(Builder, TheTextFormDescribesTheSameFiles) {
    struct Case {
        const char* text;
        Bytes expected;
    };
    ScreenshotsDesc shots;
    ScreenshotsDesc::Slot shot;
    shot.slot = 12;
    shot.name = "PARK SPOT";
    shot.thumbnail.assign(3456, 7);
    shot.picture.assign(38400, 7);
    shots.slots.push_back(shot);
    shots.header.version = 51;
    ProfilesDesc profiles;
    ProfilesDesc::Slot profile;
    profile.slot = 2;
    profile.name = "EVE";
    profile.unlockCount = 1001;
    profile.movableCounts = std::array<int32_t, 21>{};
    (*profile.movableCounts)[7] = 33;
    profiles.slots.push_back(profile);
    profiles.resign = false;
    ReplayDesc replay;
    ReplayDesc::Slot run;
    run.slot = 1;
    run.name = "RUN";
    run.level = 3;
    run.startMarkerFrame = 10;
    run.endMarkerFrame = 900;
    ReplayDesc::Chunk chunk;
    chunk.data.assign(64, 1);
    chunk.length = 0x40001;
    run.chunks = {chunk};
    replay.slots.push_back(run);
    replay.length = 100000;
    const Case cases[] = {
        {"screenshots\nversion 51  # an older file\nslot 12 name \"PARK SPOT\" fill 7\n", BuildScreenshots(shots)},
        {"profiles\nunsigned\nslot 2 name EVE unlocks 1001 movables 7 33\n", BuildProfiles(profiles)},
        {"replay0\nlength 100000\nslot 1 name RUN level 3 frames 10 900 chunk 64 length 0x40001\n", BuildReplay(replay)},
        {"banner.bin\n", BuildBanner({})},
    };
    for (const Case& c : cases) {
        Bytes built;
        std::string error;
        ASSERT_TRUE(BuildFromText(c.text, built, error)) << c.text << error;
        EXPECT_TRUE(built == c.expected) << c.text;
    }
    Bytes built;
    std::string error;
    EXPECT_FALSE(BuildFromText("screenshots\nslot 3 colour 5\n", built, error));
    EXPECT_EQ(error, "line 2: a slot word it does not know");
    EXPECT_FALSE(BuildFromText("replay1\n", built, error));
}

// The `unlock` words give a profile's unlocked items, read back by the unlockables' own loader:
// each name's hash in its category, case aside, the count theirs; `unlocks` still overrides the
// count, and a category past the table's is refused.
TEST(SaveBuilder, UnlockWordsWriteTheItemsTheProfileLoadsAsUnlocked) {
    const struct {
        const char* text;
        int32_t count;
    } cases[] = {{"profiles\nslot 3 name ANA unlock 5 CAS_CHALK unlock 0 Top_Aspen_Green_M2\n", 2},
                 {"profiles\nslot 3 name ANA unlock 5 CAS_CHALK unlock 0 Top_Aspen_Green_M2 unlocks 1\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes built;
        std::string error;
        ASSERT_TRUE(BuildFromText(c.text, built, error)) << error;
        const size_t at = FileProfiles::BlockOffset(3) + FileProfiles::kUnlockablesOffset;
        ASSERT_LE(at + BE::UnlockablesBackEndCore::kSaveBlockSize, built.size());
        BE::UnlockablesBackEndCore unlocks;
        ByteStream stream;
        stream.Attach(static_cast<const void*>(built.data() + at), BE::UnlockablesBackEndCore::kSaveBlockSize);
        ASSERT_TRUE(unlocks.LoadData(stream));
        EXPECT_TRUE(unlocks.IsUnlocked(BE::eUNLOCK_SPONSORSHIP, BE::UnlockablesBackEndCore::GetStringHash("CAS_CHALK")));
        EXPECT_EQ(unlocks.IsUnlocked(BE::eUNLOCK_CLOTHING, BE::UnlockablesBackEndCore::GetStringHash("top_aspen_green_m2")), c.count == 2);
        EXPECT_FALSE(unlocks.IsUnlocked(BE::eUNLOCK_CLOTHING, BE::UnlockablesBackEndCore::GetStringHash("CAS_CHALK")))
            << "an item counts in its own category only";
    }
    Bytes built;
    std::string error;
    EXPECT_FALSE(BuildFromText("profiles\nslot 3 unlock 14 CAS_CHALK\n", built, error));
}

}  // namespace
