#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "code/fe/LanguageManager.h"
#include "code/main/VykAppMan.h"
#include "code/audio/AudioSingletons.h"
#include "dizov/MemCategoryMap.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "platform/sc/SCHost.h"
#include "scaffold/ByteStream.h"
#include "vykgenerated/eventsys/Messages.h"
#include "tests/support/TestLabels.h"

namespace {

using Vyk::BE::ProfileBackEnd;
using Bytes = std::vector<uint8_t>;

// Big-endian figures into an expected image.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void PutF(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}

template <typename T> Bytes Image(const T& record) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &record, sizeof(T));
    return b;
}

// Reports the first offsets where two images differ.
void ExpectSameImage(const Bytes& actual, const Bytes& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int reported = 0;
    for (size_t i = 0; i < actual.size() && reported < 8; ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << what << ": byte " << i << " is " << int(actual[i]) << ", expected " << int(expected[i]);
            ++reported;
        }
}

class ProfileBackEndTest : public betest::BackEndTest {
protected:
    void SetUp() override {
        mSettings = platform::sc::Current();
        BackEndTest::SetUp();
    }
    void TearDown() override {
        platform::sc::Configure(mSettings);
        Vyk::isEUBuild = false;
        corvalo::test::ClearLabels();
        BackEndTest::TearDown();
    }
    ProfileBackEnd& Profile() { return M<ProfileBackEnd>(); }
    Bytes Saved(const ProfileBackEnd& profile) {
        Bytes b(sizeof(Vyk::BE::tSettingsData) + sizeof(Vyk::BE::tProgressionData));
        Vyk::ByteStream stream;
        stream.Attach(b.data(), uint32_t(b.size()));
        EXPECT_TRUE(profile.SaveData(stream));
        EXPECT_EQ(stream.GetPos(), b.size());
        return b;
    }
    // Both records and the slot tables, as one image.
    Bytes Everything() {
        Bytes all = Saved(Profile());
        Bytes header(ProfileBackEnd::kHeaderBytes);
        Vyk::ByteStream stream;
        stream.Attach(header.data(), uint32_t(header.size()));
        EXPECT_TRUE(ProfileBackEnd::SaveHeaderData(stream));
        all.insert(all.end(), header.begin(), header.end());
        return all;
    }

    platform::sc::Settings mSettings;
};

TEST_F(ProfileBackEndTest, TheDefaultImagesFollowTheConsoleLanguageAndTheBuild) {
    corvalo::test::SetLabel("MUL_PLAYER_1", "Player 1");
    const struct {
        const char* name;
        uint8_t language;
        bool eu;
        uint8_t subtitles;
        uint32_t units;
    } cases[] = {
        {"US, English", SC_LANG_ENGLISH, false, 0, 1},
        {"US, German", SC_LANG_GERMAN, false, 0, 1},
        {"US, French", SC_LANG_FRENCH, false, 0, 1},
        {"US, Japanese", SC_LANG_JAPANESE, false, 1, 1},
        {"US, Spanish", SC_LANG_SPANISH, false, 1, 1},
        {"EU, English", SC_LANG_ENGLISH, true, 0, 0},
        {"EU, Spanish", SC_LANG_SPANISH, true, 1, 0},
    };
    for (const auto& c : cases) {
        platform::sc::Settings sc = mSettings;
        sc.language = c.language;
        platform::sc::Configure(sc);
        Vyk::isEUBuild = c.eu;
        Vyk::BE::BackEndManager::Initialize();

        Bytes settings(116, 0);
        std::memcpy(&settings[4], "Player 1", 8);
        for (size_t at : {36, 40, 44}) PutF(settings, at, 1.0f);
        PutF(settings, 48, 0.5f);
        for (size_t at = 52; at < 89; ++at) settings[at] = 1;
        settings[53] = c.subtitles;
        Put32(settings, 92, c.units);
        for (size_t at : {104, 108, 112}) PutF(settings, at, 0.5f);

        Bytes progression(2328, 0);
        Put32(progression, 0, 1);
        Put32(progression, 8, 0x19E66113u);
        for (size_t at = 12; at < 16; ++at) progression[at] = 1;
        for (size_t at = 2232; at < 2252; ++at) progression[at] = 0xFF;  // four sponsors and the cover: -1

        const Bytes saved = Saved(Profile());
        ExpectSameImage(Bytes(saved.begin(), saved.begin() + 116), settings, std::string(c.name) + " settings");
        ExpectSameImage(Bytes(saved.begin() + 116, saved.end()), progression, std::string(c.name) + " progression");
        EXPECT_EQ(Vyk::FE::LanguageManager::mUnitType, int(c.eu ? 0 : 1)) << c.name;
        EXPECT_TRUE(Profile().IsProfileEmpty(-1));
        EXPECT_EQ(Profile().GetSponsor(Vyk::BE::eSponsorType_Wheel), -1);
    }
}

TEST_F(ProfileBackEndTest, ProfileNamesAreUpperCaseAndBecomeTheCurrentCareerNickname) {
    ProfileBackEnd& p = Profile();
    M<Vyk::BE::PlayersBackEnd>().SetPlayerName(0, "Someone");
    p.SetProfileName("skater bob", -1);
    EXPECT_STREQ(p.GetProfileName(0), "SKATER BOB");
    EXPECT_STREQ(p.GetProfileName(-1), "SKATER BOB");
    EXPECT_STREQ(p.GetCareerNickName(0), "SKATER BOB");
    EXPECT_STREQ(M<Vyk::BE::PlayersBackEnd>().GetPlayerName(0), "Profile Name 0") << "player 0's name refreshed";
    p.SetProfileName("other", 3);
    EXPECT_STREQ(p.GetProfileName(3), "OTHER");
    EXPECT_STREQ(p.GetCareerNickName(0), "OTHER") << "the current profile's nickname";
    EXPECT_STREQ(p.GetCareerNickName(3), "");
    EXPECT_FALSE(p.IsProfileEmpty(3));
    EXPECT_TRUE(p.IsProfileEmpty(4));

    const std::string forty(40, 'q');
    p.SetProfileName(forty.c_str(), 5);
    EXPECT_EQ(std::string(p.GetProfileName(5)), std::string(31, 'Q'));
    p.SetCareerNickName(forty.c_str(), 5);
    EXPECT_EQ(std::string(p.GetCareerNickName(5)), std::string(31, 'q'));
    p.SetProfileNickName(forty.c_str());
    EXPECT_EQ(std::string(p.mSettingsData.mProfileNickName, 31), std::string(31, 'q'));
    EXPECT_EQ(p.mSettingsData.mProfileNickName[31], '\0') << "the nickname keeps its terminator";
}

// The sponsor picks a challenge system is told of, as (type, brand).
struct SponsorPicks {
    explicit SponsorPicks(Vyk::Challenge::VykChallengeSystem& challenges) {
        handle.Set(challenges.EventBroadcaster.AddHandler<cMsgSponsorPicked, SponsorPicks, SponsorPicks>(this, &SponsorPicks::On, 0));
    }
    void On(const cMsgSponsorPicked& m) { got.push_back({m.fSponsorType, m.fSponsorBrandID}); }
    std::vector<std::pair<int32_t, int32_t>> got;
    Postrel::SmartHandle handle;
};

TEST_F(ProfileBackEndTest, TheSponsorshipFlowLastsFromTheUnlockToTheChoice) {
    ProfileBackEnd& p = Profile();
    Vyk::BE::UnlockablesBackEnd& unlocks = M<Vyk::BE::UnlockablesBackEnd>();
    Vyk::Challenge::VykChallengeSystem challenges;
    SponsorPicks picks(challenges);

    EXPECT_FALSE(p.IsInSponsorShipFlow());
    unlocks.Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, Vyk::BE::UnlockablesBackEnd::GetStringHash("board"));
    EXPECT_TRUE(p.IsInSponsorShipFlow()) << "names match in any case";
    p.SetSponsor(Vyk::BE::eSponsorType_Board, 6, &challenges.EventBroadcaster);
    EXPECT_FALSE(p.IsInSponsorShipFlow());
    EXPECT_TRUE(p.IsSponsorPicked(Vyk::BE::eSponsorType_Board));
    challenges.EventBroadcaster.Dispatch();
    EXPECT_EQ(picks.got, (std::vector<std::pair<int32_t, int32_t>>{{0, 6}}));

    p.SetSponsor(Vyk::BE::eSponsorType_Shoe, 3, &challenges.EventBroadcaster);
    p.SetSponsor(Vyk::BE::eSponsorType_Shoe, -1, &challenges.EventBroadcaster);
    challenges.EventBroadcaster.Dispatch();
    EXPECT_EQ(p.GetSponsor(Vyk::BE::eSponsorType_Shoe), -1);
    EXPECT_EQ(picks.got.size(), 2u) << "clearing a sponsor sends nothing";
    unlocks.Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, Vyk::BE::UnlockablesBackEnd::GetStringHash("Shoe"));
    EXPECT_TRUE(p.IsInSponsorShipFlow());
    unlocks.Unlock(Vyk::BE::eUNLOCK_CLOTHING, Vyk::BE::UnlockablesBackEnd::GetStringHash("Wheel"));
    p.SetSponsor(Vyk::BE::eSponsorType_Shoe, 1);  // no simulation: stored, nothing posted
    EXPECT_FALSE(p.IsInSponsorShipFlow()) << "another category's item is no sponsorship";
}

// A sponsor picked in the editor from the main menu, where no game runs, reaches the next game's
// career once, with the brand the slot holds by then; one cleared again before that sends nothing.
TEST_F(ProfileBackEndTest, ASponsorPickedWithoutAGameIsPostedOnceToTheNextGame) {
    ProfileBackEnd& p = Profile();
    Vyk::Challenge::VykChallengeSystem challenges;
    SponsorPicks picks(challenges);

    p.SetSponsor(Vyk::BE::eSponsorType_Board, 2, nullptr);
    p.SetSponsor(Vyk::BE::eSponsorType_Board, 0, nullptr);
    p.SetSponsor(Vyk::BE::eSponsorType_Shoe, 3, nullptr);
    p.SetSponsor(Vyk::BE::eSponsorType_Shoe, -1, nullptr);
    EXPECT_TRUE(p.HasPendingSponsorPick(Vyk::BE::eSponsorType_Board));
    EXPECT_FALSE(p.HasPendingSponsorPick(Vyk::BE::eSponsorType_Shoe)) << "cleared again";
    p.PostPendingSponsorPicks(nullptr);
    EXPECT_TRUE(p.HasPendingSponsorPick(Vyk::BE::eSponsorType_Board)) << "no game: still waiting";
    p.PostPendingSponsorPicks(&challenges.EventBroadcaster);
    p.PostPendingSponsorPicks(&challenges.EventBroadcaster);
    challenges.EventBroadcaster.Dispatch();
    EXPECT_EQ(picks.got, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}})) << "the last brand, once";
    EXPECT_FALSE(p.HasPendingSponsorPick(Vyk::BE::eSponsorType_Board));

    p.SetSponsor(Vyk::BE::eSponsorType_Truck, 1, &challenges.EventBroadcaster);
    EXPECT_FALSE(p.HasPendingSponsorPick(Vyk::BE::eSponsorType_Truck)) << "posted at once in a game";
}

TEST_F(ProfileBackEndTest, BadIndicesChangeNothingAndReadTheResetValue) {
    ProfileBackEnd& p = Profile();
    p.SetIncomingCallStatus(94, Vyk::BE::eIncomingCallStatus_ReceivedBold);
    p.SetIncomingCallReceivedDate(94, 17, 12, 2026);
    p.MarkChallengeCompleted(179, 2);
    p.SetBestScores(0, 12.5f);
    const Bytes before = Everything();
    for (int32_t call : {95, -1, 96, INT_MAX}) {
        p.SetIncomingCallStatus(call, 1);
        p.SetIncomingCallReceivedDate(call, 1, 1, 1);
        EXPECT_EQ(p.GetIncomingCallStatus(call), 0) << call;
        int8_t day = 9, month = 9;
        int16_t year = 9;
        p.GetIncomingCallReceivedDate(call, day, month, year);
        EXPECT_EQ(day + month + year, 27) << "the outputs stay untouched";
    }
    for (int32_t record : {180, -1, INT_MIN}) {
        p.MarkChallengeCompleted(record, 4);
        p.SetBestScores(record, 1.0f);
        EXPECT_EQ(p.IsChallengeCompleted(record), 0) << record;
        EXPECT_EQ(p.GetBestScores(record), 0.0f) << record;
    }
    for (int32_t type : {4, -1, INT_MAX}) {
        p.SetSponsor(type, 2);
        EXPECT_EQ(p.GetSponsor(type), -1) << type;
    }
    for (int32_t slot : {6, -2, INT_MIN}) {
        p.SetProfileName("x", slot);
        p.SetCareerNickName("x", slot);
        p.SetAvatar(4, slot);
        p.IncNumPackageUnlocked(slot);
        EXPECT_STREQ(p.GetProfileName(slot), "") << slot;
        EXPECT_EQ(p.GetAvatar(slot), 0) << slot;
    }
    ExpectSameImage(Everything(), before, "after bad indices");
    EXPECT_EQ(p.GetIncomingCallStatus(94), 2);
    int8_t day = 0, month = 0;
    int16_t year = 0;
    p.GetIncomingCallReceivedDate(94, day, month, year);
    EXPECT_EQ(day, 17);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(p.IsChallengeCompleted(179), 2);
    EXPECT_EQ(p.GetBestScores(0), 12.5f);
}

TEST_F(ProfileBackEndTest, SettingsRoundTripIntoAnotherInstancePaddingIncluded) {
    ProfileBackEnd& a = Profile();
    a.mSettingsData.mProfileNumber = 4;
    a.SetProfileNickName("Nick");
    a.mSettingsData.mMusicVolume = 0.25f;
    a.mSettingsData.mSongEnable[29] = 0;
    std::memset(a.mSettingsData.mPad0, 0xAB, sizeof(a.mSettingsData.mPad0));
    a.mSettingsData.mCameraIndex = 3;
    Bytes buffer(116);
    Vyk::ByteStream out;
    out.Attach(buffer.data(), uint32_t(buffer.size()));
    ASSERT_TRUE(a.SaveSettingsData(out));
    EXPECT_EQ(buffer[89], 0xAB);
    EXPECT_EQ(buffer[3], 4) << "big-endian";

    ProfileBackEnd b;
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(buffer.data()), uint32_t(buffer.size()));
    ASSERT_TRUE(b.LoadSettingsData(in));
    ExpectSameImage(Image(b.mSettingsData), Image(a.mSettingsData), "loaded settings");
    EXPECT_STREQ(b.GetProfileName(-1), "") << "slot 4";
}

TEST_F(ProfileBackEndTest, ShortOrHostileSavesLoadNothingOrAreBounded) {
    ProfileBackEnd& p = Profile();
    p.SetHeroPoints(5);
    const Bytes before = Saved(p);
    // A stream one byte short of both records: nothing moves.
    Bytes other(before.size(), 0x7F);
    Vyk::ByteStream shortStream;
    shortStream.Attach(static_cast<const void*>(other.data()), uint32_t(other.size() - 1));
    EXPECT_FALSE(p.LoadData(shortStream));
    EXPECT_TRUE(shortStream.GetError());
    ExpectSameImage(Saved(p), before, "after a short load");

    // A whole but hostile image: a profile number past the slots, a nickname without terminator.
    Vyk::ByteStream full;
    full.Attach(static_cast<const void*>(other.data()), uint32_t(other.size()));
    ASSERT_TRUE(p.LoadData(full));
    EXPECT_EQ(p.mSettingsData.mProfileNickName[31], '\0');
    EXPECT_STREQ(p.GetProfileName(-1), "");
    p.SetProfileName("x", -1);
    p.IncNumPackageUnlocked(-1);
    EXPECT_EQ(p.GetNumPackageUnlocked(-1), 0);

    // The slot tables: names cut to 31 characters; the numbers big-endian.
    Bytes header(ProfileBackEnd::kHeaderBytes, 'z');
    Put32(header, 384, 7);        // slot 0's avatar
    Put32(header, 384 + 44, 2);  // slot 5's package count
    Vyk::ByteStream headerIn;
    headerIn.Attach(static_cast<const void*>(header.data()), uint32_t(header.size()));
    ASSERT_TRUE(ProfileBackEnd::LoadHeaderData(headerIn));
    EXPECT_EQ(std::string(p.GetProfileName(3)), std::string(31, 'z'));
    EXPECT_EQ(std::string(p.GetCareerNickName(5)), std::string(31, 'z'));
    EXPECT_EQ(p.GetAvatar(0), 7);
    EXPECT_EQ(p.GetNumPackageUnlocked(5), 2);
    Vyk::ByteStream headerShort;
    headerShort.Attach(static_cast<const void*>(header.data()), uint32_t(header.size() - 4));
    ProfileBackEnd::ResetHeader();
    EXPECT_FALSE(ProfileBackEnd::LoadHeaderData(headerShort));
    EXPECT_TRUE(p.IsProfileEmpty(3)) << "nothing of a short header is taken";
}

// The created skater's block: its fixed layout, the fresh record's round trip, the clothes
// change noticed once, the owned-part bound and the refusal of damaged values.
TEST_F(ProfileBackEndTest, TheCustomSkaterBlockIsTenThousandBytesInItsFixedLayout) {
    using namespace Vyk::CAC;
    Vyk::BE::CACBackEnd& cac = M<Vyk::BE::CACBackEnd>();
    auto save = [&](Bytes& block, uint32_t at = 0) {
        Vyk::ByteStream out;
        out.Attach(block.data(), uint32_t(block.size()));
        out.SetPos(at);
        EXPECT_TRUE(cac.SaveData(out));
        EXPECT_EQ(out.GetPos(), at + Vyk::BE::CACBackEnd::kSaveBlockSize);
    };
    auto load = [&](const Bytes& block) {
        Vyk::ByteStream in;
        in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
        const bool ok = cac.LoadData(in);
        EXPECT_EQ(in.GetPos(), ok ? Vyk::BE::CACBackEnd::kSaveBlockSize : in.GetPos());
        return ok;
    };
    auto be32 = [](const Bytes& b, size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };

    cac.DefaultData();
    Bytes block(12 + Vyk::BE::CACBackEnd::kSaveBlockSize, 0xEE);
    save(block, 12);
    Bytes fresh(block.begin() + 12, block.end());
    EXPECT_EQ(block[11], 0xEE) << "nothing before the position is touched";
    EXPECT_EQ(be32(fresh, 8192), 0u);
    EXPECT_EQ(be32(fresh, 8196), 0x3E99999Au) << "truck tightness 0.3";
    EXPECT_EQ(be32(fresh, 8200), 0x3F333333u) << "wheel stiffness 0.7";
    EXPECT_EQ(be32(fresh, 8212), 0u) << "goofy";
    EXPECT_EQ(be32(fresh, 8216), 0u) << "normal";
    EXPECT_EQ(be32(fresh, 8220), 2u) << "cool";
    EXPECT_EQ(be32(fresh, 8236), 0u) << "male";
    EXPECT_EQ(be32(fresh, 8240), 1u) << "shape 1";
    const uint64_t null = uint64_t(assman::kNullAssetID);
    for (int s = 0; s < MAX_PARTSLOT; ++s) {
        EXPECT_EQ(be32(fresh, 8244 + 16 * s), uint32_t(null >> 32)) << s;
        EXPECT_EQ(be32(fresh, 8256 + 16 * s), uint32_t(null)) << s;
    }
    EXPECT_EQ(be32(fresh, 8468), 0u);
    EXPECT_EQ(fresh[9999], 0) << "the unused bytes are zero";
    ASSERT_TRUE(load(fresh));
    EXPECT_FALSE(Vyk::BE::CACBackEnd::IsCharacterValid(PLAYER_1));
    EXPECT_FLOAT_EQ(Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->mRecordData.tuningValues[1], 0.7f);

    // Parts, an owned list past the block's room, then the round trip.
    CACRecord& record = *Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1);
    record.SetInstalledPartID(ROSTRAL, {0x10, 0x20});
    for (uint64_t i = 0; i < 77; ++i) record.SetOwnedPartID(PARTSLOT(i % MAX_PARTSLOT), {0x100 + i, 0x200 + i});
    record.mRecordData.recipeDatasize = 3;
    std::memcpy(record.mRecordData.recipeData, "abc", 3);
    record.mRecordData.stance = eCACCharacterStance_Regular;
    Bytes full(Vyk::BE::CACBackEnd::kSaveBlockSize, 0xEE);
    save(full);
    EXPECT_EQ(be32(full, 8468), 76u) << "77 owned parts: the first 76 are kept";
    EXPECT_EQ(full[9992], 0) << "after the owned parts: zeros";
    ASSERT_TRUE(load(full));
    const CACRecord& back = *Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1);
    EXPECT_TRUE(Vyk::BE::CACBackEnd::IsCharacterValid(PLAYER_1));
    EXPECT_EQ(back.GetInstalledPartID(ROSTRAL), (_CACPartID{0x10, 0x20}));
    EXPECT_EQ(back.mRecordData.stance, eCACCharacterStance_Regular);
    std::vector<_CACPartID> owned;
    back.GetOwnedPartIDs(owned, false);
    EXPECT_EQ(owned.size(), 76u);

    // Damaged values: refused, the defaults in their place.
    const struct {
        size_t at;
        uint32_t value;
        const char* what;
    } bad[] = {{8192, 8193, "recipe size"}, {8196, 0x7FC00000u, "NaN tuning"}, {8204, 0x7F800000u, "infinite tuning"},
               {8208, 6, "hat type"},       {8212, 2, "stance"},                {8216, 3, "style"},
               {8220, 0xFFFFFFFFu, "gestures"}, {8236, 2, "gender"},            {8240, 0, "shape"},
               {8468, 77, "owned count"},   {8472 + 16, 14, "owned slot"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        Bytes damaged = full;
        Put32(damaged, c.at, c.value);
        EXPECT_FALSE(load(damaged));
        EXPECT_NE(Vyk::BE::CACBackEnd::BlockContentIsValid(damaged.data()), nullptr);
        EXPECT_FALSE(Vyk::BE::CACBackEnd::IsCharacterValid(PLAYER_1)) << "the defaults stand";
    }
    Bytes cut(full.begin(), full.end() - 1);
    EXPECT_FALSE(load(cut));
    cac.DefaultData();
}

TEST_F(ProfileBackEndTest, AChangeOfClothesIsNoticedOnceInAnExistingCareer) {
    using namespace Vyk::CAC;
    Vyk::BE::CACBackEnd& cac = M<Vyk::BE::CACBackEnd>();
    const bool made = !dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Get();
    if (made) dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Create(dizov::kMemCategory_Audio);
    Vyk::Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Get();
    ASSERT_NE(speech, nullptr);
    Vyk::BE::ProfileBackEnd& profile = M<Vyk::BE::ProfileBackEnd>();
    Bytes block(Vyk::BE::CACBackEnd::kSaveBlockSize);
    auto saveFlags = [&] {
        speech->mSkaterChangedClothes = false;
        Vyk::ByteStream out;
        out.Attach(block.data(), uint32_t(block.size()));
        EXPECT_TRUE(cac.SaveData(out));
        return speech->mSkaterChangedClothes;
    };
    profile.mProgressionData.mNewCareer = 0;
    cac.DefaultData();
    Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->SetInstalledPartID(HAT, {1, 2});
    saveFlags();
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(block.data()), uint32_t(block.size()));
    ASSERT_TRUE(cac.LoadData(in));
    EXPECT_FALSE(saveFlags()) << "unchanged after the load";
    Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->SetInstalledPartID(HAT, {3, 4});
    EXPECT_TRUE(saveFlags());
    EXPECT_FALSE(saveFlags()) << "once";
    profile.mProgressionData.mNewCareer = 1;
    Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->SetInstalledPartID(HAT, {5, 6});
    EXPECT_FALSE(saveFlags()) << "a new career says nothing";
    profile.mProgressionData.mNewCareer = 0;
    cac.DefaultData();
    if (made) dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Destroy();
}

// A block loaded on the save thread waits for the main thread; a save before that writes the
// loaded skater and leaves the record the main thread reads as it was.
TEST_F(ProfileBackEndTest, ASaveBeforeTheLoadedSkaterIsTakenWritesItWithoutInstallingIt) {
    using namespace Vyk::CAC;
    Vyk::BE::CACBackEnd& cac = M<Vyk::BE::CACBackEnd>();
    auto save = [&](Bytes& block) {
        Vyk::ByteStream out;
        out.Attach(block.data(), uint32_t(block.size()));
        EXPECT_TRUE(cac.SaveData(out));
    };
    cac.DefaultData();
    Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->SetInstalledPartID(HAT, {7, 8});
    Bytes loaded(Vyk::BE::CACBackEnd::kSaveBlockSize);
    save(loaded);
    Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->SetInstalledPartID(HAT, {9, 10});
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(loaded.data()), uint32_t(loaded.size()));
    ASSERT_TRUE(cac.LoadData(in));
    Bytes again(Vyk::BE::CACBackEnd::kSaveBlockSize);
    save(again);
    EXPECT_EQ(again, loaded) << "the loaded skater is what is saved";
    EXPECT_EQ(Vyk::BE::CACBackEnd::mPlayer[PLAYER_1].GetInstalledPartID(HAT), (_CACPartID{9, 10})) << "not installed by the save";
    EXPECT_EQ(Vyk::BE::CACBackEnd::GetPlayerPartsRecord(PLAYER_1)->GetInstalledPartID(HAT), (_CACPartID{7, 8})) << "the main thread takes it";
    cac.DefaultData();
}

}  // namespace
