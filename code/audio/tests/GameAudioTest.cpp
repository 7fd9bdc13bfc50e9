// The audio system's questions and companions that need no sound files: materials and surface
// patterns, crowds and contests, the mission speech's two ports, and the two listeners.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystemUtil.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Vyk::Audio::AudioSystemUtil;
using Vyk::Audio::MicrophoneMan;
namespace Physics = Vyk::Physics;

TEST(AudioSystemUtil, MaterialsAreTheSurfaceLessOneAndEverythingElseTheLastMaterial) {
    const struct {
        int32_t surface;
        uint32_t material;
    } cases[] = {{0, 83}, {1, 0}, {2, 1}, {69, 68}, {72, 71}, {84, 83}, {85, 83}, {200, 83}, {-1, 83}, {-100000, 83}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioSystemUtil::GetAudioMaterial(Physics::tAudioSurfaceType(c.surface)), c.material) << c.surface;
}

TEST(AudioSystemUtil, SurfacePatternsGiveTheKeyOfTheirName) {
    const struct {
        int32_t pattern;
        uint64_t key;
    } cases[] = {{0, 0},
                 {16, 0},
                 {-3, 0},
                 {1, Attrib::StringToKey("spidercrack")},
                 {5, Attrib::StringToKey("square_12_x_12")},
                 {12, Attrib::StringToKey("brick_tile_random_size")},
                 {15, Attrib::StringToKey("special_2")}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioSystemUtil::SurfacePatternToKey(Physics::tSurfacePatternType(c.pattern)), c.key) << c.pattern;
}

class AudioSystemUtilState : public ::testing::Test {
protected:
    void TearDown() override {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = savedLevel;
        Vyk::ActivityManager::sMainChallenge = nullptr;
        Vyk::ActivityManager::sMainChallengeType = 0;
    }
    int32_t savedLevel = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
};

TEST_F(AudioSystemUtilState, CrowdsAndContestsFollowTheLevelTheChallengeAndTheGameState) {
    int challenge = 0;
    const struct {
        int32_t level;
        bool mainChallenge;
        int32_t challengeType;
        Vyk::Audio::eGameState state;
        bool crowds;
        Vyk::Audio::eCrowdType crowd;
        bool inContest;
    } cases[] = {
        {Vyk::BE::eLevel_Ferro, false, 0, Vyk::Audio::eGameState_Fe, true, Vyk::Audio::eCrowdType_Film, false},
        {Vyk::BE::eLevel_Ferro, false, 0, Vyk::Audio::eGameState_InGame, true, Vyk::Audio::eCrowdType_Film, true},
        {Vyk::BE::eLevel_Tellon, true, 12, Vyk::Audio::eGameState_Fe, true, Vyk::Audio::eCrowdType_Ramp, false},
        {Vyk::BE::eLevel_Vuz, true, 11, Vyk::Audio::eGameState_InGame, true, Vyk::Audio::eCrowdType_Street, true},
        {Vyk::BE::eLevel_London, true, 12, Vyk::Audio::eGameState_InGame, false, Vyk::Audio::eCrowdType_Ramp, true},
        {Vyk::BE::eLevel_London, true, 3, Vyk::Audio::eGameState_InGame, false, Vyk::Audio::eCrowdType_None, false},
        {Vyk::BE::eLevel_London, false, 12, Vyk::Audio::eGameState_InGame, false, Vyk::Audio::eCrowdType_None, false},
    };
    AudioSystemUtil util;
    for (const auto& c : cases) {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = c.level;
        Vyk::ActivityManager::sMainChallenge = c.mainChallenge ? &challenge : nullptr;
        Vyk::ActivityManager::sMainChallengeType = c.challengeType;
        util.mGameState = c.state;
        EXPECT_EQ(AudioSystemUtil::IsLevelWithCrowds(), c.crowds) << c.level;
        EXPECT_EQ(AudioSystemUtil::GetCrowdType(), c.crowd) << c.level << " " << c.challengeType;
        EXPECT_EQ(util.IsInContest(), c.inContest) << c.level << " " << c.state;
    }
}

struct ActionDoneLog {
    void OnDone(const cMsgProgressActionDone& m) { types.push_back(m.fType); }
    std::vector<int32_t> types;
};

TEST(AudioSystemUtil, MissionSpeechGoesOnTheAudioPortAndMinusTwoFirstTellsTheProgression) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    ASSERT_TRUE(started);
    Vyk::SimThreadBroadcaster* sim = dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::Create(dizov::kMemCategory_System);
    ASSERT_NE(sim, nullptr);
    ActionDoneLog log;
    {
        Postrel::SmartHandle handle;
        handle.Set(sim->AddHandler<cMsgProgressActionDone, ActionDoneLog, ActionDoneLog>(&log, &ActionDoneLog::OnDone, 0));
        AudioSystemUtil util;
        util.PlayMissionSpeech(Vyk::Audio::eVykCharacters(3), 17, -2);
        EXPECT_EQ(util.GetMissionSpeechRequests(), 0u) << "delivered only when the port is dispatched";
        EXPECT_EQ(sim->Dispatch(), 1);
        EXPECT_EQ(log.types, std::vector<int32_t>{6});
        EXPECT_EQ(util.GetBroadcaster()->Dispatch(), 1);
        EXPECT_EQ(util.GetMissionSpeechRequests(), 1u);

        util.PlayMissionSpeech(Vyk::Audio::eVykCharacters(3), 18, 0);
        EXPECT_EQ(sim->Dispatch(), 0) << "any other value: the speech message only";
        EXPECT_EQ(util.GetBroadcaster()->Dispatch(), 1);
        EXPECT_EQ(util.GetMissionSpeechRequests(), 2u);
    }
    dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::Destroy();
}

// A local skater's sound record: position, look and velocity as three big-endian floats each.
std::vector<uint8_t> SkaterRecord(const float pos[3], const float look[3], const float vel[3]) {
    std::vector<uint8_t> r(432, 0);
    const float* fields[3] = {pos, look, vel};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 3; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &fields[f][i], 4);
            for (int b = 0; b < 4; ++b) r[size_t(12 * f + 4 * i + b)] = uint8_t(bits >> (24 - 8 * b));
        }
    return r;
}

TEST(MicrophoneMan, ListenersFollowTheCameraAndTheLocalSkaterOfEachNewFrame) {
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    const float pos[3] = {1, 2, 3}, look[3] = {0, 0, 1}, vel[3] = {4, 5, 6};
    const std::vector<uint8_t> skater = SkaterRecord(pos, look, vel);
    Matrix camera = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    camera.zAxis = {0, 0, 2};
    const struct {
        const char* what;
        uint32_t frame;
        float dt;
        float cameraX;
        uint32_t count;
        float position, velocity;  // the camera microphone's x
    } steps[] = {
        {"a first frame", 5, 0.5f, 10, 1, 10, 20},
        {"the same frame again keeps the velocity", 5, 0.5f, 11, 1, 11, 20},
        {"a time step of 0 gives no velocity", 6, 0.0f, 12, 1, 12, 0},
        {"a new frame", 7, 0.25f, 13, 1, 13, 4},
        {"no local skater keeps both microphones", 8, 0.25f, 50, 0, 13, 4},
    };
    MicrophoneMan microphones;
    EXPECT_EQ(microphones.GetLastFrame(), 0x7FFFu);
    for (const auto& s : steps) {
        camera.wAxis = {s.cameraX, 0, 0};
        microphones.UpdateCameras(s.dt, s.frame, s.count, skater.data(), &camera);
        const MicrophoneMan::Microphone& cam = microphones.GetMicrophone(MicrophoneMan::kCamera);
        EXPECT_EQ(cam.v3CurPosition[0], s.position) << s.what;
        EXPECT_EQ(cam.v3Velocity[0], s.velocity) << s.what;
        EXPECT_EQ(cam.v3Direction[2], 1.0f) << s.what << ": the facing row at unit length";
        EXPECT_EQ(microphones.GetLastFrame(), s.frame) << s.what;
    }
    const MicrophoneMan::Microphone& mic = microphones.GetMicrophone(MicrophoneMan::kSkater);
    EXPECT_EQ(std::vector<float>(mic.v3CurPosition, mic.v3CurPosition + 3), std::vector<float>(pos, pos + 3));
    EXPECT_EQ(std::vector<float>(mic.v3PrevPosition, mic.v3PrevPosition + 3), std::vector<float>(pos, pos + 3));
    EXPECT_EQ(std::vector<float>(mic.v3Direction, mic.v3Direction + 3), std::vector<float>(look, look + 3));
    EXPECT_EQ(std::vector<float>(mic.v3Velocity, mic.v3Velocity + 3), std::vector<float>(vel, vel + 3));
    EXPECT_EQ(microphones.GetMicrophone(MicrophoneMan::kCamera).v3PrevPosition[0], 12.0f);
}

}  // namespace
