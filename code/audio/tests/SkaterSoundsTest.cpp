// The skater's sound objects against a scripted physics controller and mixer block, over a vault
// our writer builds: the board's rolling slots, skids and squeaks, the contacts' hits, ollies and
// landings, the wheels' spin-down and the grind. The sound interface's objects are made in console
// memory without a module bank, so their members show what would sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AttribSys/runtime/Vault.h"
#include "tests/support/ConsoleHeap.h"
#include "audiocore/SoundInterfaces.h"
#include "code/audio/SFXObj/Contacts.h"
#include "code/audio/SFXObj/DozozBoard.h"
#include "code/audio/SFXObj/WheelsRail.h"
#include "code/audio/States/SoundStates.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "dulk/System.h"
#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Audio;

// sfx_map rows (ten words): material, rolling, ollie/land, skid, grind, foot, body, hardness, seams.
constexpr const char* kTuning = R"(collection aud_general mapping
  sfx_map = [words 0 3 0 0 4 0 0 1 0 0, words 1 4 0 1 4 0 0 1 0 0, words 2 7 0 2 14 2 0 0 0 0, words 3 9 0 0 2 0 0 2 0 0, words 4 5 1 3 3 1 0 1 0 0]
end
collection aud_general wheels
  Wheels_Max_Speed = 30.0
  Wheels_Length_0 = 2.5
  Wheels_Length_1 = 2.0
end
collection aud_general wheelslide
  Skid_Wheel_Type = -1
  Skid_Surface_Override = -1
end
collection aud_general mivo_rolling
  Max_Rolling_Speed = [45.0, 30.0, 30.0, 45.0, 45.0]
end
collection aud_skateboard default
  Wheel_Type = -1
  Squeaks_Enabled = 1
  Squeak_Tilt_Threshold = 20
  Squeak_Max_Angular_Speed = 5.0
end
collection aud_skateboard smoothasphalt_hard
  Surface_Override = -1
  Turn_Max = 0.5
end
collection aud_skateboard none
  Surface_Override = -1
end
collection aud_contacts default
  Land_Max_Air_Time = 1.0
  Land_Impactor_Material = 69
  Land_Impactor_Volume = 1.0
  Land_Surface_Volume = 1.0
  OllieLand_Material_Override = -1
  Push_Surface_Override = -1
  Drag_Surface_Override = -1
end
collection aud_collisions default
  Play_Board = 1
end
collection aud_cracks default
  Pattern_Override = -1
end
collection aud_cracks spidercrack
  Duck_Min = 1.0
  Duck_Max = 1.0
  Duck_Min_Time = 100
  Duck_Max_Time = 100
end
collection aud_cracks slats
  Duck_Min = 0.5
  Duck_Max = 0.8
  Duck_Min_Time = 100
  Duck_Max_Time = 200
end
collection aud_rails default
  Slide_Grind_Type = -1
  Grind_Max_Speed = [30.0]
  RailVol0 = [0.25, 0.5, 0.75]
  RailVol2 = [0.1, 0.2, 0.3]
  SweetenerVol0 = [1.0, 1.0, 1.0]
  EnterVol0 = [1.0, 1.0, 1.0]
  ExitVol0 = [1.0, 1.0, 1.0]
end
)";

class SkaterSoundsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        corvalo::test::ConsoleHeap::Get();  // before the category heaps take the rest of the arenas
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, kTuning, "skatersounds/", error);
        ASSERT_NE(sVault, nullptr) << error;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
        Dulk::System::Restore();
        Dulk::System::SetAllocator(&corvalo::test::ConsoleHeap::Get());
        Dulk::System::Init();
    }
    static void TearDownTestSuite() {
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        corvalo::test::UnloadVault(sVault);
    }
    void SetUp() override {
        ClearSkaterSounds();
        physics.Reset();
        physics.objectID = 0;  // the physics controller's type number
        state.t_DeltaTime = 1.0f / 30.0f;
        io.SetDMixInputPtr(in);
        io.SetDMixOutputPtr(out);
        out[15] = 1;
        for (int slot = 0; slot < 30; ++slot) Kestrin::DMixIO::WriteSlot(out, slot, 0);
    }
    template <typename T> void Attach(T& object) {
        object.SetupSFX(&state);
        object.AttachController(&physics);
        object.SetDMixIOPtr(&io);
    }
    void Level(int slot, int value) { Kestrin::DMixIO::WriteSlot(out, slot, value); }
    template <typename T> void Frame(T& object) {
        object.UpdateParams(state.t_DeltaTime);
        object.ProcessUpdate();
    }
    void Wheels(int material) {
        for (int32_t& m : physics.mWheelMaterial) m = material;
        physics.mNumwheelsOnGround = 4;
    }
    static uint32_t Played(const char* name) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < GetSkaterSoundCount(); ++i)
            if (const SkaterSoundPlay* p = GetSkaterSound(i); p && std::string(p->name) == name) ++n;
        return n;
    }
    static inline Attrib::Vault* sVault = nullptr;
    SFXCTL_PlayerPhysics physics;
    CSTATE_Player state;
    Kestrin::DMixIO io;
    int32_t in[16] = {};
    int32_t out[16] = {};
};

TEST_F(SkaterSoundsTest, TheRollingSlotsSwapOntoANewSurfaceAndPulseInputZeroOnlyBetweenRealSurfaces) {
    SFXObj_DozozBoard board;
    Attach(board);
    board.InitSFX();
    Wheels(0);  // smooth asphalt: a grain surface (no recording loaded here, so it stays silent)
    Frame(board);
    EXPECT_EQ(board.mSurfaceType[0], eSurfaceType_SmoothAsphalt);
    EXPECT_EQ(board.mSurfaceType[1], eSurfaceType_SmoothAsphalt);
    EXPECT_EQ(board.mbIsRolling[0], 1);
    EXPECT_EQ(board.mbIsRolling[1], 0) << "the same surface twice starts no second sound";
    EXPECT_EQ(in[0], 0) << "from no surface onto one";
    physics.mWheelMaterial[0] = 3;  // metal, a Mivo surface, under the leading wheel
    Frame(board);
    EXPECT_EQ(in[0], 32767);
    EXPECT_EQ(board.mFrontLeft, 1) << "the idle slot takes the new surface and leads";
    EXPECT_EQ(board.mSurfaceType[1], eSurfaceType_Metal);
    EXPECT_EQ(board.mCurrentRollingType[1], eRollingType_Mivo);
    EXPECT_EQ(board.mMivoRollingID[1], 4);
    EXPECT_EQ(board.mbIsRolling[0], 1) << "the old sound plays on in its slot";
    ASSERT_NE(board.mpRolling[1], nullptr);
    Level(13, 20000);
    Frame(board);
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(int32_t(board.mpRolling[1]->mData.wetLevel), 20000);
    physics.mbIsRailGrind = 1;
    Frame(board);
    EXPECT_EQ(in[0], 0) << "onto no surface: no pulse";
    EXPECT_EQ(board.mbIsRolling[0] + board.mbIsRolling[1], 0) << "a grind silences the rolling";
    physics.mbIsRailGrind = 0;
    Frame(board);
    EXPECT_EQ(in[0], 0) << "back from no surface: no pulse";
    EXPECT_EQ(board.mbIsRolling[board.mFrontLeft], 1);
}

TEST_F(SkaterSoundsTest, GrassRollsWithoutReverb) {
    SFXObj_DozozBoard board;
    Attach(board);
    board.InitSFX();
    Wheels(2);
    Level(13, 20000);
    Frame(board);
    ASSERT_NE(board.mpRolling[0], nullptr);
    EXPECT_EQ(board.mMivoRollingID[0], 1);
    EXPECT_EQ(int32_t(board.mpRolling[0]->mData.wetLevel), 0);
}

TEST_F(SkaterSoundsTest, SkidsStayWithinNinetyDegreesAndTheRevertBonusWithinFortyFive) {
    SFXObj_DozozBoard board;
    Attach(board);
    board.InitSFX();
    Wheels(0);
    physics.mWheelSlide = 2.0f;
    physics.mbIsReverting = 1;
    for (int i = 0; i < 20; ++i) Frame(board);
    EXPECT_EQ(in[1], 32767);
    ASSERT_NE(board.mpWheelSkid, nullptr);
    EXPECT_EQ(board.mAddToAngle, 45);
    EXPECT_EQ(int32_t(board.mpWheelSkid->mData.slide_angle), 90);
    physics.mbIsReverting = 0;
    physics.mWheelSlide = 0.2f;  // 18 degrees, the bonus falling by 15 a frame
    Frame(board);
    EXPECT_EQ(board.mAddToAngle, 30);
    EXPECT_EQ(int32_t(board.mpWheelSkid->mData.slide_angle), 48);
    physics.mWheelSlide = 0.0f;
    for (int i = 0; i < 3; ++i) Frame(board);
    EXPECT_EQ(board.mpWheelSkid, nullptr) << "no slide and no bonus left: the skid ends";
    Wheels(4);  // wood: its skid surface 3 has no skid sound
    physics.mWheelSlide = 1.0f;
    Frame(board);
    EXPECT_EQ(board.mpWheelSkid, nullptr);
}

TEST_F(SkaterSoundsTest, ASqueakRestartsWhenTheTiltChangesSide) {
    SFXObj_DozozBoard board;
    Attach(board);
    board.InitSFX();
    Wheels(0);
    physics.mLeftFootOnDeck = physics.mRightFootOnDeck = 1;
    physics.mDeckTilt = 0.1f;  // 11 half-degrees: below the threshold
    Frame(board);
    EXPECT_EQ(board.mpSqueaks, nullptr);
    physics.mDeckTilt = 0.3f;
    Frame(board);
    Frame(board);
    ASSERT_NE(board.mpSqueaks, nullptr);
    EXPECT_EQ(Played("Class_Squeaks"), 1u);
    EXPECT_EQ(int32_t(board.mpSqueaks->mData.angle), 15);
    physics.mDeckTilt = -0.3f;
    Frame(board);
    EXPECT_EQ(Played("Class_Squeaks"), 2u);
    physics.mLeftFootOnDeck = 0;
    Frame(board);
    EXPECT_EQ(board.mpSqueaks, nullptr);
}

TEST_F(SkaterSoundsTest, APavementPatternDucksTheRollingUnlessBothLevelsAreOne) {
    SFXObj_DozozBoard board;
    Attach(board);
    board.InitSFX();
    Wheels(0);
    physics.mSurfacePattern[0] = Vyk::Physics::eSurfacePatternType_SpiderCrack;
    Frame(board);
    EXPECT_EQ(board.mbDuckingForSurfacePattern, 0) << "levels of exactly 1.0: no ducking";
    physics.mSurfacePattern[0] = Vyk::Physics::eSurfacePatternType_Slats;
    Frame(board);
    ASSERT_EQ(board.mbDuckingForSurfacePattern, 1);
    EXPECT_GE(board.mDuckingTarget, 0.5f);
    EXPECT_LE(board.mDuckingTarget, 0.8f);
    EXPECT_FLOAT_EQ(board.mPatternScale.Start[0], 1.0f);
    float lowest = 1.0f;
    for (int i = 0; i < 60; ++i) {  // stages down and back up, each 100 to 200 ms
        Frame(board);
        lowest = std::min(lowest, board.mPatternScale.CurValue);
        EXPECT_GE(board.mPatternScale.CurValue, 0.5f - 1e-5f);
        EXPECT_LE(board.mPatternScale.CurValue, 1.0f + 1e-5f);
    }
    EXPECT_LT(lowest, 0.81f);
    physics.mSurfacePattern[0] = Vyk::Physics::eSurfacePatternType_None;
    Frame(board);
    EXPECT_EQ(board.mbDuckingForSurfacePattern, 0);
}

TEST_F(SkaterSoundsTest, SurfaceKeysRattleSurfacesAndTheRecordingsASurfaceFallsBackTo) {
    int32_t load = -1, noload = -1;
    EXPECT_EQ(SFXObj_DozozBoard::GetSurfaceKey(eSurfaceType_SmoothAsphalt, eWheelType_Hard, &load, &noload),
              Attrib::StringToKey("smoothasphalt_hard"));
    EXPECT_EQ(load, 6);
    EXPECT_EQ(noload, 7);
    SFXObj_DozozBoard::GetSurfaceKey(eSurfaceType_Plywood, eWheelType_Soft, &load, &noload);
    EXPECT_EQ(load, 14);
    EXPECT_EQ(noload, 15);
    load = -1;
    EXPECT_EQ(SFXObj_DozozBoard::GetSurfaceKey(eSurfaceType_Grass, eWheelType_Hard, &load, nullptr), SFXObj_DozozBoard::NoSurfaceKey());
    EXPECT_EQ(load, -1) << "no recordings for a Mivo surface";

    SFXObj_DozozBoard board;
    static const uint8_t hard[4] = {};
    board.pBoardData[6] = hard;  // smooth asphalt, hard wheels
    board.mBoardDataSize[6] = 4;
    uint32_t size = 0;
    EXPECT_EQ(board.GrainDataFor(20, &size), hard) << "soft wheels play the hard recording";
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(board.GrainDataFor(0, &size), nullptr) << "plywood has none: silence";
    EXPECT_EQ(board.GrainDataFor(14, &size), nullptr);

    board.mSurfaceKey = SFXObj_DozozBoard::GetSurfaceKey(eSurfaceType_SmoothAsphalt, eWheelType_Hard, nullptr, nullptr);
    EXPECT_EQ(board.GetRattleSurface(), 1);
    board.mSurfaceKey = SFXObj_DozozBoard::GetSurfaceKey(eSurfaceType_SmoothAsphalt, eWheelType_Soft, nullptr, nullptr);
    EXPECT_EQ(board.GetRattleSurface(), 0);
    Attrib::Gen::RawBytes<64> curve{};
    const float ys[4] = {1.0f, 0.6667f, 0.3333f, 0.0f};
    for (int row = 0; row < 4; ++row) {
        uint32_t bits;
        std::memcpy(&bits, &ys[row], 4);
        for (int b = 0; b < 4; ++b) curve.mBytes[16 * row + 4 + b] = uint8_t(bits >> (24 - 8 * b));
    }
    EXPECT_NEAR(SFXObj_DozozBoard::GetValueFromSpline(curve, 0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(SFXObj_DozozBoard::GetValueFromSpline(curve, 0.5f), 0.5f, 1e-3f);
    EXPECT_NEAR(SFXObj_DozozBoard::GetValueFromSpline(curve, 1.0f), 1.0f, 1e-5f);
}

// Contacts: four wheels that leave and land again with an impact level.
struct Landing {
    SFXCTL_PlayerPhysics& physics;
    void Lift() {
        for (uint8_t& l : physics.mLanded) l = 0;
    }
    void Down(int level) {
        for (int w = 0; w < 4; ++w) physics.mLanded[w] = 1, physics.mImpactLevel[w] = level;
    }
};

TEST_F(SkaterSoundsTest, AFourWheelLandingSetsInputThreeUpTo500AndInputFourAbove) {
    struct Case {
        int level, input3, input4;
    } cases[] = {{310, 0, 0}, {311, 32767, 0}, {500, 32767, 0}, {501, 0, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SFXObj_Contacts contacts;
        Attach(contacts);
        Wheels(0);
        Landing l{physics};
        l.Lift();
        Frame(contacts);
        l.Down(c.level);
        Frame(contacts);
        EXPECT_EQ(in[3], c.input3);
        EXPECT_EQ(in[4], c.input4);
    }
}

TEST_F(SkaterSoundsTest, TheFirstContactIsSilentAndAFifthPendingHitIsDropped) {
    SFXObj_Contacts contacts;
    Attach(contacts);
    Wheels(0);
    Frame(contacts);  // on the ground from the start
    EXPECT_EQ(Played("Class_Landing"), 0u);
    Landing l{physics};
    for (int i = 0; i < 5; ++i) {  // analysis only: the hits wait for their sound frame
        l.Lift();
        contacts.UpdateParams(state.t_DeltaTime);
        l.Down(400);
        contacts.UpdateParams(state.t_DeltaTime);
    }
    int pending = 0;
    for (const tWheelHitInfo& h : contacts.mLand) pending += h.triggerSound;
    EXPECT_EQ(pending, 4);
    contacts.ProcessUpdate();
    EXPECT_EQ(Played("Class_Landing"), 4u);
}

TEST_F(SkaterSoundsTest, AnOllieNeedsTwoFramesAfterALanding) {
    SFXObj_Contacts contacts;
    Attach(contacts);
    Wheels(0);
    physics.mbIsPerformingTrick = 1;
    physics.mTrickType = 28;
    auto air = [&](bool on) {
        physics.mInAir = on ? 1 : 0;
        Frame(contacts);
    };
    air(false), air(false), air(false);
    air(true);
    EXPECT_EQ(Played("Class_Olies"), 1u);
    air(false);  // the landing
    air(true);   // one frame later: nothing
    EXPECT_EQ(Played("Class_Olies"), 1u);
    air(false), air(false), air(false);
    air(true);
    EXPECT_EQ(Played("Class_Olies"), 2u);
    physics.mbIsPerformingTrick = 0;
    air(false), air(false), air(false);
    air(true);
    EXPECT_EQ(Played("Class_Olies"), 2u) << "leaving the ground without a trick is no ollie";
}

TEST_F(SkaterSoundsTest, DirtLandsWithACollisionAndConcreteDoesNot) {
    struct Case {
        int material;
        uint32_t collisions;
    } cases[] = {{7, 2u}, {9, 2u}, {0, 0u}, {5, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        ClearSkaterSounds();
        SFXObj_Contacts contacts;
        Attach(contacts);
        Wheels(c.material);
        physics.mInAir = 1;
        physics.mTimeInAir = 0.5f;
        Frame(contacts);
        physics.mInAir = 0;
        Frame(contacts);
        EXPECT_EQ(Played("Class_Collision"), c.collisions);  // the board and the ground
    }
}

TEST_F(SkaterSoundsTest, ARailLandingWithinHalfASecondOfTheLastPlaysNothing) {
    SFXObj_Contacts contacts;
    Attach(contacts);
    Wheels(0);
    physics.mGrindMaterial = 10;
    auto grind = [&](bool on, int frames) {
        physics.mbIsRailGrind = on ? 1 : 0;
        for (int i = 0; i < frames; ++i) Frame(contacts);
    };
    grind(true, 1);
    EXPECT_EQ(Played("Class_Collision"), 2u);
    grind(false, 3);
    grind(true, 1);  // 0.13 s later
    EXPECT_EQ(Played("Class_Collision"), 2u);
    grind(false, 15);
    grind(true, 1);
    EXPECT_EQ(Played("Class_Collision"), 4u);
}

TEST_F(SkaterSoundsTest, TheSpinDownStartsWhereTheSpeedSaysAndTheRecordingsAlternate) {
    SFXObj_Wheels wheels;
    Attach(wheels);
    wheels.InitSFX();
    EXPECT_FLOAT_EQ(wheels.mMaxSpeed, 30.0f);
    struct Case {
        float speed, start;
    } cases[] = {{0.0f, 2.5f}, {30.0f / 3.6f, 0.0f}, {100.0f, 0.0f}, {15.0f / 3.6f, 1.25f}};
    for (const Case& c : cases) {
        physics.mBoardSpeed = c.speed;
        EXPECT_NEAR(wheels.StartPosition(2.5f), c.start, 1e-5f) << c.speed;
    }
    int recordings[3];
    for (int& r : recordings) {
        physics.mInAir = 1;
        wheels.ProcessUpdate();
        r = wheels.mLastRecording[eWheelsType_InAir];
        wheels.ProcessUpdate();
        physics.mInAir = 0;
        wheels.ProcessUpdate();
    }
    EXPECT_EQ(recordings[0], 0);
    EXPECT_EQ(recordings[1], 1);
    EXPECT_EQ(recordings[2], 0);
    physics.mInAir = 1;
    physics.mbIsManual = 1;
    wheels.ProcessUpdate();
    EXPECT_EQ(wheels.mbPlayingAirWheels, 1);
    EXPECT_EQ(wheels.mbPlayingManualWheels, 1) << "air and manual sound together";
    const uint32_t starts = GetSkaterSoundCount();
    for (int i = 0; i < 10; ++i) wheels.ProcessUpdate();
    EXPECT_EQ(GetSkaterSoundCount(), starts) << "a spin-down is not restarted within one jump";
}

TEST_F(SkaterSoundsTest, AGrindOnASilentSurfaceMakesNoSoundAndItsPartsFollowTheGrindType) {
    SFXObj_Rail rail;
    Attach(rail);
    physics.mbIsRailGrind = 1;
    physics.mGrindMaterial = 2;  // grind surface 14
    Frame(rail);
    EXPECT_EQ(rail.mpRailSound, nullptr);
    EXPECT_EQ(in[0], 32767);
    physics.mbIsRailGrind = 0;
    physics.mbWasRailGrind = 1;  // as the controller keeps it
    Frame(rail);
    EXPECT_EQ(in[1], 32767) << "the frame the grind ended";
    physics.mbWasRailGrind = 0;
    physics.mbIsRailGrind = 1;
    physics.mGrindMaterial = 3;  // grind surface 2
    physics.mGrindType = Vyk::Physics::GRIND_TYPE_5050;
    Level(1, 20000);
    Frame(rail);
    ASSERT_NE(rail.mpRailSound, nullptr);
    EXPECT_EQ(int32_t(rail.mpRailSound->mData.surface), 2);
    EXPECT_EQ(int32_t(rail.mpRailSound->mData.parts), 2);
    EXPECT_EQ(int32_t(rail.mpRailSound->mData.dry), 6000) << "0.3 of the level for surface 2, parts 2";
    physics.mGrindType = Vyk::Physics::GRIND_TYPE_BOARDSLIDE;
    physics.mGrindMaterial = 0;
    Frame(rail);
    EXPECT_EQ(int32_t(rail.mpRailSound->mData.parts), 0);
    EXPECT_EQ(int32_t(rail.mpRailSound->mData.surface), 2) << "the surface stays the grind's first";
    physics.mbIsRailGrind = 0;
    Frame(rail);
    EXPECT_EQ(rail.mpRailSound, nullptr);
}

TEST_F(SkaterSoundsTest, RailTuningPastItsArraysUsesTheLastEntryAndAMissingArrayReadsZero) {
    EXPECT_FLOAT_EQ(SFXObj_Rail::GetRailVolumeMultiplier(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(SFXObj_Rail::GetRailVolumeMultiplier(9, 0), 0.75f);
    EXPECT_FLOAT_EQ(SFXObj_Rail::GetRailVolumeMultiplier(9, 2), 0.3f);
    EXPECT_FLOAT_EQ(SFXObj_Rail::GetRailVolumeMultiplier(1, 1), 0.0f) << "RailVol1 is not in the tuning";
    EXPECT_FLOAT_EQ(SFXObj_Rail::GetRailVolumeMultiplier(1, 5), 1.0f);
    EXPECT_EQ(SFXObj_Rail::GetLevel("SweetenerVol", 7, 0), 32767);
}

}  // namespace

namespace {

TEST(SkaterSoundFiles, TuningFileNamesStayInsideTheirFolders) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"smoothasphalt_hard.grn", true}, {"wheels_0.snr", true}, {"", false},
                 {"../save/profile", false}, {"..", false}, {"grains/other.grn", false}, {"a\\b.grn", false},
                 {"dvd:x.grn", false}, {"tab\there", false},
                 {"a_name_of_sixty_four_characters_is_too_long_for_a_sound_file.grn", false}};
    for (const Case& c : cases) EXPECT_EQ(IsPlainSoundFileName(c.name), c.plain) << c.name;
    EXPECT_FALSE(IsPlainSoundFileName(nullptr));
}

}  // namespace
