// The game's music: playlists, signals, the engine's call-backs, the songs' tracks and the player
// over recording engine calls; the music voices over the audio core and the demo disc's patches.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "PatchTestSupport.h"
#include "tests/support/AudioBands.h"
#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "code/audio/Music/MusicLogic.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/Music/MusicVoices.h"
#include "dizov/SingletonHolder.h"
#include "melvane/MelvaneInternal.h"
#include "melvaneztaudiocore/MelvaneZtAudioCore.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "platform/ax/AXHost.h"
#include "tests/support/TestDisc.h"
#include "tools/music/MusicWriter.h"
#include "zt/audio/core/System.h"

namespace {

using namespace Vyk::Audio;

// Remembers every engine call a track makes, as "Event 184f5c1" and the like.
struct RecordingCalls : MusicEngineCalls {
    std::vector<std::string> calls;
    void Say(const char* what, uint32_t a, int64_t b = -1) {
        char line[64];
        if (b < 0) std::snprintf(line, sizeof line, "%s %x", what, unsigned(a));
        else std::snprintf(line, sizeof line, "%s %x %lld", what, unsigned(a), static_cast<long long>(b));
        calls.emplace_back(line);
    }
    int32_t Event(uint32_t, uint32_t e) override { return Say("Event", e), 0; }
    int32_t Control(uint32_t, int32_t v) override { return Say("Control", 1, v), 0; }
    int32_t Pause(uint32_t id, int32_t on) override { return Say("Pause", id, on), 0; }
    int32_t Jump(uint32_t, int32_t node) override { return Say("Jump", 1, node), 0; }
    int32_t Status(uint32_t, Melvane::MELVANESTATUS* s) override { return s->currentnode = 7, 0; }
    int32_t Destroy(uint32_t id) override { return Say("Destroy", id), 0; }
    int32_t AddMap(const void*, uint32_t) override { return 0; }
    int32_t CreateStream(uint32_t, const char*, int32_t, float) override { return 0; }
    bool Lock(const char*) override { return true; }
    void Unlock() override {}
    std::string Take() {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : ", ") + c;
        calls.clear();
        return s;
    }
};

class MusicTracksTest : public ::testing::Test {
protected:
    void SetUp() override { SetEngineCalls(&calls); }
    void TearDown() override { SetEngineCalls(nullptr); }
    RecordingCalls calls;
};

TEST(RandomListTest, EveryEntryOncePerCycleInRandomOrder) {
    RandomList list(1234);
    for (int32_t song : {3, 5, 9}) list.Add(song);
    list.Randomize();
    std::map<int32_t, int> seen;
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::map<int32_t, int> inCycle;
        for (int i = 0; i < 3; ++i) ++inCycle[list.Fetch()];
        EXPECT_EQ(inCycle.size(), 3u) << "a cycle is a permutation";
        for (auto [song, n] : inCycle) seen[song] += n;
    }
    EXPECT_EQ(seen, (std::map<int32_t, int>{{3, 2}, {5, 2}, {9, 2}}));
    RandomList empty(1);
    empty.Randomize();
    EXPECT_EQ(empty.Fetch(), 0);
}

TEST(MusicSystemTest, SignalsAreReadOnceAndCallBacksOfOtherTracksAreIgnored) {
    MusicSystem music;
    EXPECT_FALSE(music.HasEnteredTitleScreen());
    music.OnEnterTitleScreen();
    EXPECT_TRUE(music.HasEnteredTitleScreen());
    EXPECT_FALSE(music.HasEnteredTitleScreen()) << "read once";
    music.OnNISIntroExists(false);
    EXPECT_FALSE(music.DoesNISIntroExist());
    EXPECT_TRUE(music.DoesNISIntroNotExist());
    EXPECT_EQ(music.GetIntroExists(), 0);
    // The second track's call-back changes nothing; the main track's "about to end" raises its
    // signal at the next update, on the updating thread.
    MusicSystem::MelvaneCallback(0x11000002, 4, 1);
    music.Update();
    EXPECT_FALSE(music.IsLicenseSongAboutToEnd());
    MusicSystem::MelvaneCallback(kMainTrack, 4, 1);
    EXPECT_FALSE(music.IsLicenseSongAboutToEnd()) << "not before the update";
    music.Update();
    EXPECT_TRUE(music.IsLicenseSongAboutToEnd());
}

TEST_F(MusicTracksTest, ALicensedSongStartsStopsAndTakesControl100AtItsFirstCanPause) {
    LicenseTrack track("data\\audio\\music\\none\\", "T", "A", nullptr, 1);
    track.Load();
    EXPECT_TRUE(track.IsLoaded());
    calls.Take();
    track.Load();
    EXPECT_EQ(calls.Take(), "") << "a second load does nothing";
    track.Play(1);
    EXPECT_EQ(calls.Take(), "Event 184f5c1");
    track.SendEvent(eTrackEvent_IntensityHigh);
    EXPECT_EQ(calls.Take(), "") << "licensed songs have no intensity";
    track.SendEvent(eTrackEvent_CanPause);
    track.SendEvent(eTrackEvent_CanPause);
    EXPECT_EQ(calls.Take(), "Control 1 100") << "once";
    track.Pause();
    EXPECT_EQ(calls.Take(), "Pause ffffffff 1");
    track.Play(1);
    EXPECT_EQ(calls.Take(), "Pause ffffffff 0") << "a paused track resumes instead of starting again";
    track.Stop();
    EXPECT_EQ(calls.Take(), "Event 146409c");
    track.Play(2);
    EXPECT_EQ(calls.Take(), "") << "licensed songs have no level-intro start";
    track.Stop();
    EXPECT_EQ(calls.Take(), "") << "so no stop either";
    EXPECT_FALSE(track.IsPlaying());
    track.Save();
    track.Purge();
    EXPECT_EQ(calls.Take(), "Destroy ffffffff");
    track.Restore();
    EXPECT_EQ(calls.Take(), "Jump 1 7, Control 1 100") << "loaded again, back at the saved node";
    EXPECT_TRUE(track.IsPlaying());
}

TEST_F(MusicTracksTest, AComposedSongsActionResumeWaitsForTheNextCanPause) {
    MusicSystem music;
    ComposedTrack track("data\\audio\\music\\none\\", "T", "A", &music, 2);
    track.Load();
    track.Play(2);
    EXPECT_EQ(calls.Take(), "Event 14a2bad");
    track.SendEvent(eTrackEvent_ActionResume);
    EXPECT_EQ(calls.Take(), "");
    track.SendEvent(eTrackEvent_CanPause);
    track.SendEvent(eTrackEvent_CanPause);
    EXPECT_EQ(calls.Take(), "Event 137f08d") << "exactly once";
    track.SendEvent(eTrackEvent_Dozoz);
    track.SendEvent(eTrackEvent_WipeoutBegin);
    track.SendEvent(eTrackEvent_IntensityMedium);
    EXPECT_EQ(calls.Take(), "Event 1e994dd, Event 14d799a, Control 1 0") << "no tuning: the medium value reads 0";
    track.SendEvent(eTrackEvent_SongEnded);
    EXPECT_FALSE(track.IsPlaying());
}

TEST_F(MusicTracksTest, ThePlayerPurgesAStoppedTrackEvenOnASmoothChange) {
    LicenseTrack a("a\\", "A", "a", nullptr, 1), b("b\\", "B", "b", nullptr, 2);
    MusicPlayer player;
    EXPECT_STREQ(player.GetTitle(), "Invalid Title");
    player.SendEvent(eTrackEvent_CanPause);
    player.Play(&a, 1, eHardTransition);
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    calls.Take();
    player.Play(&b, 1, eSmootheTransition);
    EXPECT_EQ(calls.Take(), "Destroy ffffffff, Event 184f5c1");
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_STREQ(player.GetArtist(), "b");
    // A smooth change from a playing track stops it and starts the new one at the next update.
    player.Play(&a, 0, eSmootheTransition);
    EXPECT_EQ(calls.Take(), "Event 146409c");
    player.Update();
    EXPECT_EQ(calls.Take(), "Destroy ffffffff, Event 1e994dd");
    EXPECT_EQ(player.GetCurrent(), &a);
}

// ---- the voices over the audio core ----

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Discard(const int16_t*, uint32_t, void*) {}

class MusicVoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        platform::ax::SetOutputSink(&Discard, nullptr);
        AudioCore::SetBaseAllocator(&heap);
        AudioCore::InitializeAudioCore(GetGameSamplePlayerFactory());
        ASSERT_TRUE(AudioCore::IsOutputEnabled());
        Melvane::MelvaneToICoreAllocator::SetCoreAllocator(&heap, 0);
        std::string error;
        ASSERT_TRUE(corvalo::tools::music::BuildMusicBank("tone 440 1\n", {}, bank, error)) << error;
        header = bank.data() + 16 * ((uint32_t(bank[48]) << 24) | (uint32_t(bank[49]) << 16) | (uint32_t(bank[50]) << 8) | bank[51]);
    }
    void TearDown() override {
        AudioCore::ShutDownAudioCore();
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
        Melvane::MelvaneToICoreAllocator::SetCoreAllocator(nullptr, 0);
        EXPECT_EQ(heap.live.load(), 0);
    }
    float Param(MusicMelvaneVoice* v, zt::audio::controller::ParameterHandle VoiceBuilder::Music_Patch::* handle) {
        return v->mpPatch->getZtPatch()->GetFloat(v->mpPatch->*handle);
    }
    corvalo::test::ConsoleCountingAllocator heap;
    std::vector<uint8_t> bank;
    const uint8_t* header = nullptr;
};

TEST_F(MusicVoicesTest, TheVoiceGainIsTheEnginesTimesTheMusicVolumeAndNewVoicesFollowThePause) {
    VykMelvaneVoiceFactory factory;
    int32_t count = -1;
    EXPECT_EQ(factory.GetVoicesList(count), nullptr);
    EXPECT_EQ(count, 0);
    factory.SetVolume(0.5f);
    auto* voice = static_cast<MusicMelvaneVoice*>(factory.CreateVoice(header, 3));
    ASSERT_NE(voice, nullptr);
    voice->SetGain(0.8f);
    EXPECT_FLOAT_EQ(voice->GetVoiceGain(), 0.4f);
    factory.SetDryWetVolumes(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(Param(voice, &VoiceBuilder::Music_Patch::Gain_D587B623_Handle), 1.0f) << "dry";
    EXPECT_FLOAT_EQ(Param(voice, &VoiceBuilder::Music_Patch::Gain_0743C6DE_Handle), 0.25f) << "wet";
    factory.Pause();
    auto* paused = static_cast<MusicMelvaneVoice*>(factory.CreateVoice(header, 3));
    ASSERT_NE(paused, nullptr);
    EXPECT_FLOAT_EQ(Param(paused, &VoiceBuilder::Music_Patch::Pause_control_354FAC42_Handle), 1.0f);
    factory.Resume();
    EXPECT_FLOAT_EQ(Param(paused, &VoiceBuilder::Music_Patch::Pause_control_354FAC42_Handle), 0.0f);
    // A voice released while a list copy holds it lives until the copy goes.
    MusicMelvaneVoice** list = factory.GetVoicesList(count);
    ASSERT_EQ(count, 2);
    paused->Release();
    EXPECT_EQ(factory.GetVoiceCount(), 2);
    factory.ReleaseVoicesList(list, count);
    EXPECT_EQ(factory.GetVoiceCount(), 1);
    voice->Release();
    EXPECT_EQ(factory.GetVoiceCount(), 0);
}

TEST_F(MusicVoicesTest, AStreamTracksPoolIsItsBufferOfDataAtLeast6144BytesInSixteens) {
    EXPECT_EQ(Melvane::MelvaneToDERuvavEdid::PoolBytes(3.0f, 100), 300000u);
    EXPECT_EQ(Melvane::MelvaneToDERuvavEdid::PoolBytes(3.0f, 1), 6144u);
    EXPECT_EQ(Melvane::MelvaneToDERuvavEdid::PoolBytes(0.1f, 0), 6144u) << "48 bytes/ms when unknown";
    EXPECT_EQ(Melvane::MelvaneToDERuvavEdid::PoolBytes(3.5f, 65) % 16, 0u);
}

// Records the left speaker of every block played.
void CaptureLeft(const int16_t* samples, uint32_t frames, void* context) {
    auto* out = static_cast<std::vector<float>*>(context);
    for (uint32_t i = 0; i < frames; ++i) out->push_back(float(samples[2 * i]) / 32768.0f);
}

double Level(const std::vector<float>& x, size_t from, size_t n, double hz) {
    return 2.0 * std::sqrt(std::max(0.0, corvalo::test::Goertzel(x, from, n, 32000, hz))) / double(n);
}

// The bank test through the engine, its binding, the music voices and the mixer: a stream master
// (220 Hz, 4/4 at 120 BPM) and a bank track whose forced, beat-wise node (330 Hz, each beat struck
// anew) is played beat by beat from a sub-bank in memory. The test's thread runs the task passes
// between steps of the virtual clock (no service thread), the mixer the timer passes.
TEST_F(MusicVoicesTest, ABankTracksBeatsFollowItsStreamMasterInTheOutput) {
    namespace music = corvalo::tools::music;
    const std::string folder = corvalo::test::SourcePath("tools/disc/audio/music/bank_test");
    std::map<std::string, std::vector<uint8_t>> built;
    std::string error;
    for (const char* name : {"master.mus", "track0.mus", "track1.mus", "track2.mus"}) {
        ASSERT_TRUE(music::BuildMusicBank(corvalo::test::ReadSource(folder + "/" + name + ".txt"), {}, built[name], error)) << error;
        corvalo::test::WriteDiscFile(std::string("core/data/audio/music/bank_test/") + name, built[name]);
    }
    platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());  // the drive's file table takes the new files
    std::vector<uint8_t> map;
    ASSERT_TRUE(music::BuildMusicMap(corvalo::test::ReadSource(folder + "/FreDozoz.mpf.txt"), [&](const std::string& n, std::vector<uint8_t>* b) {
        return built.count(n) ? (*b = built[n], true) : false;
    }, map, error)) << error;

    Melvane::SetImplementationMakers([](Melvane::MelvaneVoiceFactory* f) -> Melvane::IMelvaneToSnd* { return new Melvane::MelvaneToDERuvavEdid(f); },
                                     [](void*) -> Melvane::IMelvaneMutex* { return new Melvane::MelvaneToQeThread(); },
                                     [](void*) -> Melvane::IMelvaneToReal* { return new Melvane::MelvaneToZTFileSystem(nullptr, false); });
    VykMelvaneVoiceFactory factory;
    factory.SetVolume(1.0f);
    // Dry, as the front end sends the music: the strikes are found by their level in the output,
    // and the reverbs' tails (both ring at the patch's own settings here) would blur them.
    factory.SetDryWetVolumes(1.0f, 0.0f);
    ASSERT_EQ(MELVANE_linktothreadsys(nullptr), 0);
    ASSERT_EQ(MELVANE_linktoaudiosys(&factory), 0);
    ASSERT_EQ(MELVANE_linktofilesys(nullptr), 0);
    ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
    ASSERT_EQ(MELVANE_addmapfile(map.data(), uint32_t(map.size())), 0);
    EXPECT_EQ(MELVANE_createstreamtrack(0x11000001, "data\\audio\\music\\bank_test\\master.mus", 500), 0);
    EXPECT_NE(MELVANE_createstreamimp(0x11000001, 3, 3.5f), nullptr);
    EXPECT_EQ(MELVANE_createbanktrack(0x11000002, "data\\audio\\music\\bank_test\\track.mus", 3), 0);
    MELVANE_unlock();

    std::vector<float> left;
    left.reserve(32000 * 8);
    platform::ax::SetOutputSink(&CaptureLeft, &left);
    const uint64_t heard = platform::ax::SamplesPlayed();
    auto step = [] {
        platform::os::AdvanceClock(50 * 60750);  // 50 ms
        MELVANEI_servicetask();
    };
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000011), 0) << "load sub-bank 0";
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000010), 0) << "start the master";
    Melvane::MELVANETRACK* bank = nullptr;
    auto ready = [&] {
        if (!MELVANE_lock("test", 0x7FFFFFFF)) return false;
        Melvane::SelectProject(0);
        bank = Melvane::Project(0)->track[1];
        const Melvane::MELVANESUBBANKSTATUS* slot = bank->trackimp->GetSubBankPtr(0);
        Melvane::MELVANESTATUS master{};
        Melvane::Project(0)->track[0]->trackimp->GetMelvaneStatus(&master);
        // The master's stream is read by the file system at the host's pace: it must be heard
        // moving (100 ms played) before the bank follows it.
        const bool ok = slot && slot->ready && master.playingnode == 1 && master.nodeduration == 2000 && master.timeleftinnode + 100 < 2000;
        MELVANE_unlock();
        return ok;
    };
    ASSERT_TRUE(corvalo::test::WaitUntil(ready, step)) << "the sub-bank is in memory and the master is heard";
    EXPECT_EQ(bank->subbankaramuse, 50u);
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000014), 0) << "start the bank track";
    // Each beat falls due five timer intervals before the master's next beat (by the master's own
    // status), and waits for it.
    int32_t due = 0;
    for (int32_t i = 0; i < 80; ++i) {
        step();
        ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
        Melvane::MELVANESTATUS master{};
        Melvane::Project(0)->track[0]->trackimp->UpdateStatus();
        Melvane::Project(0)->track[0]->trackimp->GetMelvaneStatus(&master);
        const uint32_t now = MELVANE_milliseconds();
        if (bank->nextbeattime != 0 && master.beatduration == 500) {
            const int64_t toBeat = int64_t(bank->nextbeattime) + 50 - int64_t(now) - int64_t(master.timeleftinbeat);
            // Within a timer interval and a mixer frame (the master's status moves by whole frames).
            EXPECT_LE(std::abs((toBeat % 500 + 750) % 500 - 250), 15) << "step " << i;
            ++due;
        }
        MELVANE_unlock();
    }
    EXPECT_GT(due, 40);
    platform::ax::SetOutputSink(&Discard, nullptr);
    EXPECT_EQ(MELVANE_destroy(0xFFFFFFFF), 2);
    MELVANE_unlinkfromaudiosys();
    MELVANE_unlinkfromfilesys();
    MELVANE_unlinkfromthreadsys();
    ASSERT_GT(platform::ax::SamplesPlayed(), heard);

    // The bank's strikes at 330 Hz: where its level in 20 ms windows (moved 1 ms) first passes
    // half its peak after falling below a fifth of it.
    double peak = 0.0;
    for (size_t a = 0; a + 640 < left.size(); a += 320) peak = std::max(peak, Level(left, a, 640, 330.0));
    ASSERT_GT(peak, 0.01) << "the bank track is heard";
    std::vector<size_t> strikes;
    bool low = true;
    for (size_t a = 0; a + 640 < left.size(); a += 32) {
        const double v = Level(left, a, 640, 330.0);
        if (low && v > 0.5 * peak) strikes.push_back(a), low = false;
        if (v < 0.2 * peak) low = true;
    }
    ASSERT_GE(strikes.size(), 6u) << "beats struck";
    // The branch asks for the first beat at once; the others follow the master's beats.
    for (size_t i = 2; i < strikes.size(); ++i)
        EXPECT_NEAR(double(strikes[i] - strikes[i - 1]), 16000.0, 320.0) << "beat " << i;
    // Locked to the master: each beat at the same place of the master's beat grid (its onset and
    // 500 ms beats), within a timer interval. (Where on the grid follows the two voices' start-up.)
    size_t master = 0;
    while (master + 640 < left.size() && Level(left, master, 640, 220.0) < 0.1) master += 32;
    ASSERT_LT(master + 640, left.size()) << "the master is heard";
    auto offset = [&](size_t at) { return std::fmod(double(at) - double(master) + 16000.0 * 64.0, 16000.0); };
    for (size_t i = 2; i < strikes.size(); ++i) EXPECT_NEAR(offset(strikes[i]), offset(strikes[1]), 320.0) << "beat " << i;
}

TEST(MusicBankTest, TheStreamRecordSearchStaysInTheCache) {
    std::vector<uint8_t> bank;
    std::string error;
    ASSERT_TRUE(corvalo::tools::music::BuildMusicBank("tone 440 0.5\ntone 660 0.5\n", {}, bank, error)) << error;
    corvalo::tools::music::BankLayout layout;
    ASSERT_TRUE(corvalo::tools::music::ReadMusicBank(bank, &layout, &error));
    ASSERT_EQ(layout.blocks.size(), 2u);
    EXPECT_EQ(layout.milliseconds[0], 500u);
    using Stream = Melvane::MelvaneTrackDERuvavEdidStream;
    EXPECT_EQ(Stream::FindStreamRecord(bank.data(), layout.cacheBytes, layout.blocks[1]), bank.data() + 40 + 28);
    EXPECT_EQ(Stream::FindStreamRecord(bank.data(), layout.cacheBytes, layout.blocks[1] + 1), nullptr) << "past the last record";
    EXPECT_EQ(Stream::FindStreamRecord(bank.data(), 40 + 27, 0), nullptr) << "a record cut by the cache's end";
}

// The contest's logic (levels with crowds) and a pro challenge's cutscene: from the wait before
// its first song, a song playing or the pause between songs, the cutscene's start sends the pro
// begin event, its end plays the pro song, which the contest then plays as its song. A cutscene
// outside a pro challenge, or a pro challenge without one, leaves the logic where it was.
TEST(ContestMusicLogicTest, AProChallengesCutsceneLeadsToItsSongFromEveryWaitingState) {
    using Logic = ContestMusicLogic;
    struct Case {
        const char* name;
        Logic::eStateIndicator from;
        bool nis, pro, entered;  // entered: the pro states are taken
    };
    const Case cases[] = {
        {"before the first song", Logic::eInit, true, true, true},
        {"a song playing", Logic::eSongIsPlaying, true, true, true},
        {"between songs", Logic::ePauseBetweenSongs, true, true, true},
        {"a regular challenge's cutscene", Logic::eInit, true, false, false},
        {"a pro challenge, no cutscene", Logic::eSongIsPlaying, false, true, false},
        {"a wipe-out's wait", Logic::eDuringWipeout, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFXCTL_DynMusic control;
        Logic logic(&control);
        logic.mCurrentState = c.from;
        logic.mPauseTick = uint32_t(OSGetTick());
        logic.mSwitchDelay = 1000;  // the pause between songs does not end under the test
        control.mbIsWipingOut = c.from == Logic::eDuringWipeout;
        const auto step = [&](bool entered, bool exited) {
            control.mbMusicIsPlaying = 1;
            control.mbIsInProChallenge = c.pro;
            control.mbHasEnteredBasicNIS = entered;
            control.mbHasExitedNIS = exited;
            logic.ProcessUpdate();
            EXPECT_EQ(control.mbHasEnteredBasicNIS + control.mbHasExitedNIS, 0) << "the signals are the frame's";
            return logic.GetState();
        };
        const int32_t first = step(c.nis, false);
        if (!c.entered) {
            EXPECT_EQ(first, c.from);
            continue;
        }
        EXPECT_EQ(first, Logic::eStartProNIS);
        EXPECT_EQ(step(false, false), Logic::eDuringProNIS);
        EXPECT_EQ(step(false, false), Logic::eDuringProNIS) << "the cutscene still runs";
        EXPECT_EQ(step(false, true), Logic::eEndProNIS);
        EXPECT_EQ(step(false, false), Logic::eSongIsPlaying);
    }
}

}  // namespace
