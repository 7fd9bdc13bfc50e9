// The music's view of the running challenge, over the real simulation's challenge system: which
// challenge types count as regular or pro for the music controller, and the pro challenge's own
// song taken out of the licensed shuffle when its cutscene ends.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/Music/MusicSystem.h"
#include "code/audio/SFXCTL/SFXCTL_DynMusic.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"

namespace {

using Vyk::Audio::MusicSystem;
using Vyk::Audio::SFXCTL_DynMusic;

struct TypeCase {
    int32_t type;
    bool regular, pro;
};

// Both ends of the regular range, the two races, the pro type, and the neighbours that are none.
const TypeCase kTypes[] = {{0, false, false},  {1, false, false},  {2, true, false},   {5, true, false},
                           {9, true, false},   {10, false, true},  {11, false, false}, {12, false, false},
                           {13, true, false},  {14, true, false},  {15, false, false}, {47, false, false}};

std::string Name(int32_t type) { return "music_type_" + std::to_string(type); }

std::string Challenge(const std::string& name, int32_t type, const std::string& extra = "") {
    return "collection challenge_global_data " + name + "\n  ChallengeType = " + std::to_string(type) +
           "\nend\ncollection challenges " + name + "\n  ChallengeName = \"" + name + "\"\n" + extra +
           "  GlobalData = ref challenge_global_data " + name + "\nend\n";
}

uint64_t Key(const std::string& name) { return uint64_t(Attrib::StringToKey(name.c_str())); }

class ChallengeMusic : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        std::string sources;
        for (const TypeCase& c : kTypes) sources += Challenge(Name(c.type), c.type);
        sources += Challenge("music_pro_song", 10, "  ProSong = 7\n");
        sources += Challenge("music_pro_bad_song", 10, "  ProSong = 4000\n");
        return sources;
    }
    Vyk::Challenge::cActivityManager& Activities() { return *Challenges().ActivityManager; }
    void Run(const std::string& name) {
        ASSERT_TRUE(Activities().CanStartMainChallenge());
        ASSERT_TRUE(Activities().StartMainChallenge(Key(name))) << name;
    }
    void End() { Activities().CompleteChallenge(Activities().GetMainChallenge()); }
};

TEST_F(ChallengeMusic, TheMainChallengesTypeSetsTheRegularOrProFlag) {
    SFXCTL_DynMusic control;
    control.mbIsInRegularChallenge = control.mbIsInProChallenge = 1;
    control.UpdateChallengeStates();
    EXPECT_EQ(control.mbIsInRegularChallenge, 0) << "no challenge runs";
    EXPECT_EQ(control.mbIsInProChallenge, 0);
    for (const TypeCase& c : kTypes) {
        Run(Name(c.type));
        if (HasFatalFailure()) return;
        control.UpdateChallengeStates();
        EXPECT_EQ(control.mbIsInRegularChallenge, c.regular) << "type " << c.type;
        EXPECT_EQ(control.mbIsInProChallenge, c.pro) << "type " << c.type;
        End();
        control.UpdateChallengeStates();
        EXPECT_EQ(control.mbIsInRegularChallenge + control.mbIsInProChallenge, 0) << "after type " << c.type;
    }
}

// The songs left in the playlist's current shuffle.
std::set<int32_t> Order(const Vyk::Audio::RandomList& list) { return {list.GetOrder().begin(), list.GetOrder().end()}; }

TEST_F(ChallengeMusic, TheProSongLeavesTheLicensedShuffleAndABadOneChangesNothing) {
    MusicSystem music;
    Vyk::Audio::RandomList& licensed = music.GetLicensePlaylist();
    for (int32_t song : {3, 7, 9}) licensed.Add(song);
    licensed.Randomize();

    music.PlayProNISSong();
    EXPECT_EQ(Order(licensed), (std::set<int32_t>{3, 7, 9})) << "no challenge: nothing taken";

    Run("music_pro_bad_song");
    if (HasFatalFailure()) return;
    music.PlayProNISSong();
    EXPECT_EQ(Order(licensed), (std::set<int32_t>{3, 7, 9})) << "a song outside the bank";
    End();

    Run("music_pro_song");
    if (HasFatalFailure()) return;
    music.PlayProNISSong();
    EXPECT_EQ(Order(licensed), (std::set<int32_t>{3, 9}));
    EXPECT_EQ(music.GetCurrentSongIndex(), 0) << "the pro song leaves the current index alone";
    End();
}

}  // namespace
