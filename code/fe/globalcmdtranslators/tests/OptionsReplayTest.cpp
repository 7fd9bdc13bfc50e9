// "Options", "Profiles", "Replay", "Playlist" and "FEAudio" on a started UI runtime with the back
// end's modules: percentages both ways, the profile table's refusals and the completeness text,
// the replay editor's bracket over a recording of the test's own, the song list and the sounds.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "TestPack.h"
#include "TranslatorRuntime.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/Music/Tracks/MusicTracks.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/AudioCmdTranslator.h"
#include "code/fe/globalcmdtranslators/OptionsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PlaylistCmdTranslator.h"
#include "code/fe/globalcmdtranslators/ProfilesCmdTranslator.h"
#include "code/fe/globalcmdtranslators/ReplayEditorCmdTranslator.h"
#include "code/pres/Presentation.h"
#include "code/pres/timecontrollers/ReplayEditorTimeController.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "dataman/DataMan.h"
#include "dataman/tests/DataManTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoGC.h"
#include "scaffold/PauseMan.h"
#include "tools/lang/LangTool.h"

namespace {

using namespace translatortest;
using Vyk::BE::ProfileBackEnd;

class Translators : public FrontEndSuite {
protected:
    void SetUp() override {
        FrontEndSuite::SetUp();
        if (HasFatalFailure()) return;
        profile = Vyk::BE::BackEndManager::Get<ProfileBackEnd>();
        ASSERT_NE(profile, nullptr);
        profile->ResetProfile();
        profile->mSettingsData.mProfileNumber = 0;
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        LoadTestPack("CMN_PERCENTAGE {0:d} percent\n", pack);
    }
    static int32_t I(OvoValue* v) {
        const std::string t = Text(v);
        return !t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9')) ? std::stoi(t) : -999;
    }
    static int32_t M(OvoValue* v, const char* name) { return I(Member(v, name)); }
    static bool B(OvoValue* v) { return Text(v) == "true"; }
    static bool IsBool(OvoValue* v) { return Text(v) == "true" || Text(v) == "false"; }
    static bool None(OvoValue* v) { return v && v == OvoValueFactory::CreateUndefined(); }

    ProfileBackEnd* profile = nullptr;
    corvalo::tools::lang::Pack pack;
};

TEST_F(Translators, TheFiveGlobalsHaveTheirMethodsInOrder) {
    using namespace Vyk::FE;
    const MethodTable cases[] = {
        {"Options", OptionsCmdTranslator::kMethodNames, 25, "GetMusicVolume", "PopupResponseCB"},
        {"Profiles", ProfilesCmdTranslator::kMethodNames, 15, "GetProfileName", "IsProUnlocked"},
        {"Replay", ReplayEditorCmdTranslator::kMethodNames, 11, "EnterReplayEditor", "SaveScreenshot"},
        {"Playlist", PlaylistCmdTranslator::kMethodNames, 3, "GetPlaylist", "ExitJukaraMenu"},
        {"FEAudio", AudioCmdTranslator::kMethodNames, 19, "PlaySong", "IsYolnSpeaking"},
    };
    for (const MethodTable& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectMethods(c));
}

TEST_F(Translators, PercentagesAreTruncatedOnTheWayOutAndClampedOnTheWayIn) {
    struct Case {
        int32_t written;
        int32_t read;
    };
    // 0.53 and 0.59 in single precision times 100 fall just below the integer.
    const Case cases[] = {{55, 55}, {53, 52}, {59, 58}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}, {1, 1}};
    struct Setting {
        const char* setter;
        const char* getter;
        const char* member;  // null: a bare integer
        int32_t physics;     // -1: none
    };
    const Setting settings[] = {
        {"SetMusicVolume", "GetMusicVolume", "musicvolume", -1},
        {"SetSfxVolume", "GetSfxVolume", "sfxvolume", -1},
        {"SetDialogueVolume", "GetDialogueVolume", "dialoguevolume", -1},
        {"SetBrightness", "GetBrightness", "brightness", -1},
        {"SetTruckTightness", "GetTruckTightness", nullptr, 0},
        {"SetWheelStiffness", "GetWheelStiffness", nullptr, 1},
        {"SetBalanceBoardSensivity", "GetBalanceBoardSensivity", nullptr, 2},
    };
    Vyk::BE::PlayersBackEnd* players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
    ASSERT_NE(players, nullptr);
    for (const Setting& s : settings)
        for (const Case& c : cases) {
            EXPECT_TRUE(None(Call("Options", s.setter, {Int(c.written)})));
            OvoValue* got = Call("Options", s.getter);
            EXPECT_EQ(s.member ? M(got, s.member) : I(got), c.read) << s.getter << " after " << c.written;
            const int32_t held = c.written < 0 ? 0 : c.written > 100 ? 100 : c.written;
            if (s.physics >= 0) {
                EXPECT_EQ(players->GetPhysicsSetting(0, s.physics), float(held) / 100.0f) << s.setter << " reaches player 0";
            }
        }
    Call("Options", "SetMusicVolume", {Int(53)});
    EXPECT_EQ(float(profile->mSettingsData.mMusicVolume), 0.53f) << "stored as percent / 100";
}

TEST_F(Translators, FlagsUnitsCameraAndThePopupAnswer) {
    const char* const flags[][3] = {{"SetSubtitles", "GetSubtitles", "subtitles"},
                                    {"SetCompass", "GetCompass", "compass"},
                                    {"SetAutosave", "GetAutosave", "autosave"},
                                    {"SetImperialSystem", "IsImperialSystem", "imperialsystem"}};
    for (const auto& f : flags)
        for (bool on : {true, false}) {
            Call("Options", f[0], {Bool(on)});
            EXPECT_EQ(B(Member(Call("Options", f[1]), f[2])), on) << f[0];
        }
    Call("Options", "SetImperialSystem", {Bool(true)});
    EXPECT_EQ(int32_t(profile->mSettingsData.mUnits), Vyk::BE::eUnitsType_Imperial);
    profile->mSettingsData.mUnits = 2;  // neither: not imperial
    EXPECT_FALSE(B(Member(Call("Options", "IsImperialSystem"), "imperialsystem")));
    Call("Options", "SetCamera", {Int(1)});
    EXPECT_EQ(I(Call("Options", "GetCamera")), 1);
    const auto before = profile->mSettingsData;
    EXPECT_TRUE(None(Call("Options", "PopupResponseCB", {Int(7)})));
    EXPECT_EQ(std::memcmp(&before, &profile->mSettingsData, sizeof before), 0);
}

TEST_F(Translators, CompletenessIsTheCeilingOfAHundredTimesPackagesOverThirtySeven) {
    struct Case {
        int32_t packages;
        int32_t percent;
        const char* text;
    };
    const Case cases[] = {{0, 0, "0 percent"}, {1, 3, "3 percent"}, {18, 49, "49 percent"}, {36, 98, "98 percent"},
                          {37, 100, "100 percent"}};
    for (const Case& c : cases) {
        ProfileBackEnd::NumPackageUnlocked[2] = c.packages;
        OvoValue* got = Call("Profiles", "GetCareerCompleteness", {Int(2)});
        EXPECT_EQ(M(got, "completenessNumber"), c.percent) << c.packages;
        EXPECT_EQ(Text(Member(got, "completenessString")), c.text);
    }
    ProfileBackEnd::NumPackageUnlocked[2] = 0;
    EXPECT_EQ(M(Call("Profiles", "GetCareerCompleteness", {Int(6)}), "completenessNumber"), 0) << "no slot 6";
}

TEST_F(Translators, ProfileSlotsAndAvatarsOutsideTheTablesAreRefused) {
    profile->mSettingsData.mProfileNumber = 1;
    Call("Profiles", "SetProfileName", {Str("ana")});
    Call("Profiles", "SetAvatar", {Int(4)});
    EXPECT_EQ(Text(Call("Profiles", "GetProfileName", {Int(-1)})), "ANA");
    EXPECT_EQ(Text(Call("Profiles", "GetProfileName", {Int(1)})), "ANA");
    EXPECT_EQ(Text(Call("Profiles", "GetCareerNickName", {Int(-1)})), "ANA");
    EXPECT_EQ(I(Call("Profiles", "GetAvatar", {Int(1)})), 4);
    for (int32_t bad : {-2, 6, 1000}) {
        EXPECT_EQ(Text(Call("Profiles", "GetProfileName", {Int(bad)})), "") << bad;
        EXPECT_EQ(I(Call("Profiles", "GetAvatar", {Int(bad)})), 0) << bad;
        Call("Profiles", "LoadProfileNumber", {Int(bad)});
        Call("Profiles", "ResetProfileNumber", {Int(bad)});
        EXPECT_EQ(I(Call("Profiles", "GetProfileNumber")), 1) << "slot " << bad << " refused";
    }
    Call("Profiles", "SetAvatar", {Int(-3)});
    EXPECT_EQ(I(Call("Profiles", "GetAvatar", {Int(-1)})), 4) << "no avatar -3";

    Call("Profiles", "LoadProfileNumber", {Int(3)});
    EXPECT_EQ(I(Call("Profiles", "GetProfileNumber")), 3);
    Call("Profiles", "LoadCACNumber", {Int(-1)});
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.currentCACNumber, 3) << "the current profile's record";
    Call("Profiles", "LoadCACNumber", {Int(9)});
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.currentCACNumber, 3);

    profile->mProgressionData.mNewCareer = 1;
    EXPECT_TRUE(B(Call("Profiles", "IsNewCareer")));
    Call("Profiles", "SetIntroMovieHasPlayed", {Bool(true)});
    EXPECT_TRUE(B(Call("Profiles", "HasIntroMoviePlayed")));
    EXPECT_TRUE(IsBool(Call("Profiles", "IsProUnlocked", {Int(-1)})));
}

// The replay editor over a recording of 40 frames.
class ReplayEditor : public Translators {
protected:
    void SetUp() override {
        Translators::SetUp();
        DataSystem::test::UseDataManCategory();
        store = std::make_unique<DataSystem::DataMan>(DataSystem::test::GameSettings());
        store->Ready();
        provider = std::make_unique<DataSystem::test::SizedProvideable>(*store, 6, 96);
        for (int i = 0; i < 40; ++i) store->GatherAllData();
        oldest = store->GetOldestFrameNumberWritten();
        last = store->GetLastFrameNumberWritten();
        ASSERT_EQ(last - oldest, 39u);
        pres = dizov::SingletonHolder<Vyk::Presentation>::Create(dizov::kMemCategory_System);
        ASSERT_NE(pres, nullptr);
        pres->Init(store.get(), nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
        pause = dizov::SingletonHolder<Vyk::PauseMan>::Get();
        if (!pause) pause = dizov::SingletonHolder<Vyk::PauseMan>::Create(dizov::kMemCategory_System);
    }
    void TearDown() override {
        if (Vyk::FE::ReplayEditorCmdTranslator::IsInEditor()) Call("Replay", "LeaveReplayEditor");
        pres->Purge();
        dizov::SingletonHolder<Vyk::Presentation>::Destroy();
        provider.reset();
        store.reset();
        Translators::TearDown();
    }
    Vyk::ReplayEditorTimeController* Clock() { return Vyk::FE::ReplayEditorCmdTranslator::EditorClock(); }
    std::unique_ptr<DataSystem::DataMan> store;
    std::unique_ptr<DataSystem::test::SizedProvideable> provider;
    Vyk::Presentation* pres = nullptr;
    Vyk::PauseMan* pause = nullptr;
    uint32_t oldest = 0, last = 0;
};

TEST_F(ReplayEditor, FramesCountFromTheOldestInsideTheBracketAndNothingHappensOutsideIt) {
    DataSystem::ITimeController* live = pres->GetTimeController();
    ASSERT_NE(live, nullptr);
    // Outside the bracket: nothing moves and the questions read 0.
    Call("Replay", "SetReplayFrameFromStart", {Int(5)});
    Call("Replay", "SetReplaySpeed", {Int(2)});
    EXPECT_EQ(I(Call("Replay", "GetReplayMaxFrames")), 0);
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 0);
    Call("Replay", "LeaveReplayEditor");
    EXPECT_EQ(pres->GetTimeController(), live) << "leaving a bracket never opened keeps the clock";

    const uint32_t depth = pause->GetStackDepth();
    Call("Replay", "EnterReplayEditor");
    EXPECT_EQ(pause->GetStackDepth(), depth + 1) << "the replay pause state";
    ASSERT_NE(Clock(), nullptr);
    EXPECT_EQ(static_cast<DataSystem::ITimeController*>(Clock()), pres->GetTimeController());
    EXPECT_EQ(I(Call("Replay", "GetReplayMaxFrames")), 40);
    Call("Replay", "SetReplayFrameFromStart", {Int(0)});
    EXPECT_EQ(Clock()->GetCurrentTime()._frame, oldest);
    Call("Replay", "SetReplayFrameFromStart", {Int(12)});
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 12);
    Call("Replay", "SetReplayFrameFromStart", {Int(500)});
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 39) << "held to the recording";
    Call("Replay", "SkipToReplayFrameFromStart", {Int(-4)});
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 0);

    Vyk::BE::ReplayBackEnd* replays = Vyk::BE::BackEndManager::Get<Vyk::BE::ReplayBackEnd>();
    ASSERT_NE(replays, nullptr);
    replays->currentReplayNumber = 2;
    replays->mReplayContextData[2].startMarkerFrame = int32_t(oldest) - 7;
    replays->mReplayContextData[2].endMarkerFrame = int32_t(last) + 100;
    EXPECT_EQ(I(Call("Replay", "GetReplayStartMarkerFrameFromStart")), 0);
    EXPECT_EQ(I(Call("Replay", "GetReplayEndMarkerFrameFromStart")), 39);
    replays->mReplayContextData[2].startMarkerFrame = int32_t(oldest) + 3;
    EXPECT_EQ(I(Call("Replay", "GetReplayStartMarkerFrameFromStart")), 3);
    replays->currentReplayNumber = 0;

    Call("Replay", "LeaveReplayEditor");
    EXPECT_EQ(pause->GetStackDepth(), depth);
    EXPECT_FALSE(Vyk::FE::ReplayEditorCmdTranslator::IsInEditor());
    EXPECT_EQ(Clock(), nullptr);
    ASSERT_NE(pres->GetTimeController(), nullptr);
    EXPECT_FALSE(pres->GetTimeController()->IsInReplay()) << "a real-time clock again";
    Call("Replay", "SetReplayFrameFromStart", {Int(3)});
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 0);
}

TEST_F(ReplayEditor, AClockPutInTheEditorsPlaceIsLeftAlone) {
    Call("Replay", "EnterReplayEditor");
    ASSERT_NE(Clock(), nullptr);
    pres->SetTimeController(pres->CreateRealTimeController());  // the editor's clock is deleted
    DataSystem::ITimeController* other = pres->GetTimeController();
    EXPECT_EQ(Clock(), nullptr);
    Call("Replay", "SetReplayFrameFromStart", {Int(5)});
    Call("Replay", "SetReplaySpeed", {Int(3)});
    EXPECT_EQ(I(Call("Replay", "GetReplayMaxFrames")), 0);
    EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")), 0);
    EXPECT_FALSE(other->IsInReplay());
    Call("Replay", "LeaveReplayEditor");
    EXPECT_FALSE(Vyk::FE::ReplayEditorCmdTranslator::IsInEditor());
    EXPECT_NE(pres->GetTimeController(), nullptr);
}

TEST_F(ReplayEditor, ASpeedIsTakenAsIntegerOrFloatAndAnythingElseIsIgnored) {
    Call("Replay", "EnterReplayEditor");
    ASSERT_NE(Clock(), nullptr);
    Call("Replay", "SetReplayFrameFromStart", {Int(0)});
    struct Case {
        OvoValue* speed;
        bool plays;
    };
    // A clock that plays forwards moves off frame 0 over a second of play; a stopped one stays.
    const Case cases[] = {{Int(1), true}, {Float(0.5f), true}, {Int(0), false}, {Str("fast"), false}, {Bool(true), false}};
    for (const Case& c : cases) {
        Call("Replay", "SetReplayFrameFromStart", {Int(0)});  // and stopped
        Call("Replay", "SetReplaySpeed", {c.speed});
        for (int i = 0; i < 60; ++i) Clock()->Update(1.0f / 60.0f);
        EXPECT_EQ(I(Call("Replay", "GetReplayFrameFromStart")) > 0, c.plays) << Text(c.speed);
    }
}

TEST_F(Translators, ThePlaylistCountsTheSongsItListsAndRefusesIdsOutsideTheBank) {
    Vyk::Audio::MusicSystem* music = dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Get();
    if (!music) music = dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Create(dizov::kMemCategory_System);
    ASSERT_NE(music, nullptr);
    // No songs in the bank: nothing is listed, and "size" says so.
    OvoValue* list = Call("Playlist", "GetPlaylist");
    EXPECT_EQ(M(list, "size"), 0);
    EXPECT_EQ(Member(list, "ID0"), nullptr);

    music->GetSongBank()->Load(music);
    int32_t licensed = 0, composed = 0;
    for (int32_t n = 1; n <= 24; ++n)
        if (const Vyk::Audio::MusicTrack* song = music->GetSongBank()->GetSong(n)) {
            licensed += song->GetSongType() == Vyk::Audio::eSongType_License;
            composed += song->GetSongType() == Vyk::Audio::eSongType_Composed;
        }
    ASSERT_GT(licensed, 0);
    ASSERT_GT(composed, 0);
    profile->mSettingsData.mSongEnable[3] = 0;
    list = Call("Playlist", "GetPlaylist");
    EXPECT_EQ(M(list, "size"), licensed + composed) << "the entries written";
    for (int32_t k = 0; k < licensed + composed; ++k) {
        const std::string n = std::to_string(k);
        const int32_t id = M(list, ("ID" + n).c_str());
        ASSERT_GE(id, 0);
        ASSERT_LT(id, 24);
        const Vyk::Audio::MusicTrack* song = music->GetSongBank()->GetSong(id + 1);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(M(list, ("type" + n).c_str()), k < licensed ? 1 : 2) << "licensed songs first";
        EXPECT_EQ(Text(Member(list, ("name" + n).c_str())), song->GetTitle());
        EXPECT_EQ(Text(Member(list, ("artist" + n).c_str())), song->GetArtist());
        EXPECT_EQ(B(Member(list, ("enabled" + n).c_str())), id + 1 != 3) << "song number " << id + 1;
    }
    EXPECT_EQ(Member(list, ("ID" + std::to_string(licensed + composed)).c_str()), nullptr);
    profile->mSettingsData.mSongEnable[1] = 1;
    Call("Playlist", "SetSongEnabled", {Int(0), Bool(false)});
    EXPECT_EQ(profile->mSettingsData.mSongEnable[1], 0) << "id 0 is song number 1";
    for (int32_t bad : {-1, 24, 29}) {
        const auto before = profile->mSettingsData;
        Call("Playlist", "SetSongEnabled", {Int(bad), Bool(false)});
        EXPECT_EQ(std::memcmp(&before, &profile->mSettingsData, sizeof before), 0) << bad;
    }
    EXPECT_TRUE(None(Call("Playlist", "ExitJukaraMenu")));
    dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Destroy();
}

// The engine answers every song call with success, so songs start without a disc.
struct QuietEngine : Vyk::Audio::MusicEngineCalls {
    int32_t Event(uint32_t, uint32_t) override { return 0; }
    int32_t Control(uint32_t, int32_t) override { return 0; }
    int32_t Pause(uint32_t, int32_t) override { return 0; }
    int32_t Jump(uint32_t, int32_t) override { return 0; }
    int32_t Status(uint32_t, Melvane::MELVANESTATUS*) override { return 0; }
    int32_t Destroy(uint32_t) override { return 0; }
    int32_t AddMap(const void*, uint32_t) override { return 0; }
    int32_t CreateStream(uint32_t, const char*, int32_t, float) override { return 0; }
    bool Lock(const char*) override { return true; }
    void Unlock() override {}
};

// The music menu's flags: composed song 15 plays; the menu turns songs on and off through
// "SetSongEnabled" by zero-based id, and only "ExitJukaraMenu" brings the change to the playlists.
// After it, the composed playlist draws only the songs left on.
TEST_F(Translators, SongFlagsReachThePlaylistsOnlyAsTheMusicMenuIsLeft) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, bool>> changes;  // song numbers, on or off
        bool checkedOff;
        std::vector<int32_t> playsAfter;  // the composed songs drawn afterwards
    };
    const Case cases[] = {
        {"the playing song turned off", {{15, false}}, true, {2, 19, 24}},
        {"another song turned off", {{19, false}}, false, {2, 15, 24}},
        {"the playing song off and on again", {{15, false}, {15, true}}, false, {2, 15, 19, 24}},
        {"cut to one song", {{2, false}, {15, false}, {19, false}}, true, {24}},
        {"every composed song off", {{2, false}, {15, false}, {19, false}, {24, false}}, true, {}},
    };
    QuietEngine engine;
    Vyk::Audio::SetEngineCalls(&engine);
    for (const Case& c : cases) {
        Vyk::Audio::MusicSystem* music = dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Create(dizov::kMemCategory_System);
        ASSERT_NE(music, nullptr);
        profile->ResetProfile();
        music->GetSongBank()->Load(music);
        music->RenewSongEnabledData();
        Vyk::Audio::RandomList& composed = music->GetComposedPlaylist();
        composed.Add(15);
        composed.Randomize();
        music->PlayNewComposedSong();
        ASSERT_EQ(music->GetCurrentSongIndex(), 15) << c.what;
        for (int32_t song : {2, 19, 24}) composed.Add(song);
        composed.Randomize();

        for (const auto& [song, on] : c.changes) Call("Playlist", "SetSongEnabled", {Int(song - 1), Bool(on)});
        std::map<int32_t, bool> last;
        for (const auto& [song, on] : c.changes) last[song] = on;
        for (const auto& [song, on] : last) EXPECT_EQ(music->GetSongEnabled(song), on) << c.what << ": the profile's flag of song " << song;
        EXPECT_FALSE(music->HasCurrentSongBeenCheckedOff()) << c.what << ": nothing before the menu is left";
        Call("Playlist", "ExitJukaraMenu");
        EXPECT_EQ(music->HasCurrentSongBeenCheckedOff(), c.checkedOff) << c.what;
        EXPECT_FALSE(music->HasCurrentSongBeenCheckedOff()) << c.what << ": read once";

        // Two cycles of the playlist: each song left on comes, no other.
        std::set<int32_t> drawn;
        for (int32_t i = 0; i < 8; ++i) {
            music->PlayNewComposedSong();
            drawn.insert(music->GetCurrentSongIndex());
        }
        if (c.playsAfter.empty()) EXPECT_EQ(music->GetCurrentSongIndex(), 15) << c.what << ": nothing new starts";
        else EXPECT_EQ(drawn, std::set<int32_t>(c.playsAfter.begin(), c.playsAfter.end())) << c.what;
        dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Destroy();
    }
    Vyk::Audio::SetEngineCalls(nullptr);
}

TEST_F(Translators, TheAudioQuestionsAnswerFalseAndUnknownSoundsPlayNothing) {
    for (const char* q : {"IsSongPlaying", "IsMusicPreviewPlaying", "IsVoiceoverPlaying", "IsYolnSpeaking"}) {
        OvoValue* got = Call("FEAudio", q);
        ASSERT_NE(got, nullptr) << q;
        EXPECT_TRUE(IsBool(got)) << q;
        EXPECT_FALSE(B(got)) << q;
    }
    EXPECT_FALSE(B(Call("FEAudio", "SongHasAlt", {Int(3)})));
    for (const char* m : {"PlaySingleSound", "StartPersistentSound", "StopPersistentSound"})
        EXPECT_TRUE(None(Call("FEAudio", m, {Str("no_such_sound")}))) << m;
    EXPECT_TRUE(None(Call("FEAudio", "PlaySong", {Int(1)})));
}

}  // namespace
