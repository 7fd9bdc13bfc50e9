// The skater's sound objects against a scripted physics controller and mixer block, over a vault
// our writer builds: the board's rolling slots, skids and squeaks, the contacts' hits, ollies and
// landings, the wheels' spin-down and the grind, the seams, clothing, body slides, board flips and
// treatments. The sound interface's objects are made in console
// memory without a module bank, so their members show what would sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <cstring>
#include <string>

#include "AttribSys/runtime/Vault.h"
#include "tests/support/ConsoleHeap.h"
#include "audiocore/SoundInterfaces.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/audio/SFXObj/ClothingTricks.h"
#include "code/audio/SFXObj/Contacts.h"
#include "code/audio/SFXObj/Cracks.h"
#include "code/audio/SFXObj/Treatments.h"
#include "code/audio/AudioSystemUtil.h"
#include "code/audio/SFXObj/DozozBoard.h"
#include "code/audio/SFXObj/WheelsRail.h"
#include "code/audio/States/SoundStates.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "dulk/System.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "vykgenerated/eventsys/Messages.h"
#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Audio;

// sfx_map rows (ten words): material, rolling, ollie/land, skid, grind, foot, body, hardness, seams.
constexpr const char* kTuning = R"(collection aud_general mapping
  sfx_map = [words 0 3 0 0 4 0 0 1 1 0, words 1 4 0 1 4 0 3 1 2 1, words 2 7 0 2 14 2 0 0 0 0, words 3 9 0 0 2 0 1 2 3 2, words 4 5 1 3 3 1 0 1 0 0]
end
collection aud_general clothing
  Flap_Min_Speed = 200
  Flap_Max_Speed = 10.0
  Wind_Volume = 0.5
  Flap_Volume = 1.0
  Cloth_Flap_Volume = 0.25
  Flapping_Enabled = 1
end
collection aud_general tricks
  Trick_Volume = 30000
  Flips_Enabled = 1
  Z_Threshold = 50
  Y_Threshold = 50
  X_Threshold = 50
  Z_Max_Speed = 20.0
  Y_Max_Speed = 0.0
  X_Max_Speed = 20.0
  Z_Axis_Volume = 100
  Y_Axis_Volume = 200
  X_Axis_Volume = 300
end
collection aud_general treatments
  Pre_Land_Whoosh_Volume = 20000
  Out_Of_Bounds_Volume = 25000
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
  Play_Body_Part = 1
  Play_Cloth = 1
  Play_Break = 1
  Torso_Cooldown = 5
  Body_Cooldown = 3
  Torso_Min_Force = 0.5
  Body_Min_Force = 0.2
  Max_Body_Force = 0.8
  Slide_Duration_Step = 33
  Slide_Stop_Speed = 50
  Slide_Start_Speed = 100
  Slide_Max_Speed = 10.0
  Body_Slides_Enabled = 1
end
collection aud_cracks default
  Pattern_Override = -1
  Slat_Scale = 2.0
  Transition_Volume = 0.5
  Min_Speed = 0.5
end
collection aud_cracks square_2_x_2
  Duck_Min = 1.0
  Duck_Max = 1.0
  Min_Speed = 0.5
  Seam_Mode = 1
  Seam_Min_Ticks = 4
  Grid_Size_X = 1.0
  Grid_Size_Z = 1.0
  Pattern_Id = 2
end
collection aud_cracks square_4_x_4
  Duck_Min = 1.0
  Duck_Max = 1.0
  Min_Speed = 0.5
  Seam_Mode = 1
  Pattern_Id = 3
end
collection aud_cracks square_8_x_8
  Duck_Min = 1.0
  Duck_Max = 1.0
  Min_Speed = 0.5
  Seam_Mode = 1
  Grid_Angle = 90
  Grid_Size_X = 1.0
  Grid_Size_Z = 1.0
  Pattern_Id = 10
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
  Min_Speed = 0.5
  Seam_Mode = 2
  Slat_Spacing = 10.0
  Pattern_Id = 10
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

// The body's impacts: each part's materials (body, cloth, bone; the feet silent), its threshold and
// level on the 0..1 force scale, its cool-down, and forces that are no number.
TEST_F(SkaterSoundsTest, BodyPartsImpactWithTheirMaterialsOncePerCooldown) {
    // Collision sound types of the body's rows: head 44, torso 45, leg 46, arm 47, skin 49, denim 50,
    // cotton 51, bone crack 52, bone snap 53.
    struct Case {
        const char* what;
        int part;
        float force;
        bool face;
        std::vector<int32_t> types;  // the Class_Collision surface types played, in order
        int32_t level;
    } cases[] = {
        {"head", 0, 0.4f, false, {44, 52}, 500},
        {"face", 0, 0.4f, true, {44}, 500},  // the face hit's row is silent
        {"torso", 1, 0.6f, false, {45, 51, 52}, 750},
        {"torso under its own threshold", 1, 0.4f, false, {}, 0},
        {"left arm", 2, 2.0f, false, {47, 49, 53}, 1000},
        {"right leg", 5, 0.3f, false, {46, 50, 53}, 375},
        {"left foot", 6, 0.9f, false, {}, 0},
        {"under the threshold", 3, 0.2f, false, {}, 0},
        {"no number", 4, std::numeric_limits<float>::quiet_NaN(), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSkaterSounds();
        physics.Reset();
        SFXObj_Contacts contacts;
        Attach(contacts);
        Level(21, 20000);
        physics.mSkeletonCollisionInfo.mContactForce[c.part] = c.force;
        physics.mSkeletonCollisionInfo.mIsFaceContact = c.face;
        Frame(contacts);
        std::vector<int32_t> types;
        int32_t bodyLevel = -1, bodyPart = -1;
        for (uint32_t i = 0; i < GetSkaterSoundCount(); ++i) {
            const SkaterSoundPlay* p = GetSkaterSound(i);
            if (std::string(p->name) == "Class_Collision") types.push_back(p->values[0]);
            if (std::string(p->name) == "body") bodyPart = p->values[0], bodyLevel = p->values[1];
        }
        EXPECT_EQ(types, c.types);
        if (c.level) {
            EXPECT_EQ(bodyPart, c.part);
            EXPECT_EQ(bodyLevel, c.level);
        } else {
            EXPECT_EQ(bodyPart, -1);
        }
    }
    // The cool-down: the torso's 5 frames, then it sounds again; a wipeout that is over plays none.
    ClearSkaterSounds();
    physics.Reset();
    SFXObj_Contacts contacts;
    Attach(contacts);
    physics.mSkeletonCollisionInfo.mContactForce[1] = 0.7f;
    std::vector<int> soundedAt;
    for (int frame = 0; frame < 12; ++frame) {
        const uint32_t before = Played("body");
        Frame(contacts);
        if (Played("body") > before) soundedAt.push_back(frame);
    }
    EXPECT_EQ(soundedAt, (std::vector<int>{0, 6}));
    physics.mbIsWipingOut = physics.mbIsWipeOutOver = 1;
    for (int frame = 0; frame < 12; ++frame) Frame(contacts);
    EXPECT_EQ(Played("body"), 2u);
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

// Seams: wheels of the scripted physics at positions (metres, the grid's units), the frame's seams
// the Class_Seams made since the last count.
struct SeamWheels {
    SFXCTL_PlayerPhysics& physics;
    void At(int wheel, float x, float z) { physics.mWheelPos[wheel] = {x, 0.0f, z}; }
    void Pattern(Vyk::Physics::tSurfacePatternType p) {
        for (int32_t& w : physics.mSurfacePattern) w = p;
    }
};

std::vector<int32_t> SeamWheelsPlayed(uint32_t from) {
    std::vector<int32_t> wheels;
    for (uint32_t i = from; i < GetSkaterSoundCount(); ++i)
        if (const SkaterSoundPlay* p = GetSkaterSound(i); p && std::string(p->name) == "Class_Seams") wheels.push_back(p->values[0]);
    return wheels;
}

TEST_F(SkaterSoundsTest, AnEdgeBetweenMaterialsClicksEachWheelOnceButNotWhereALandingComesDown) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    physics.mBoardSpeed = 3.0f;
    Wheels(0);
    Frame(cracks);  // the first materials seen: nothing to compare
    EXPECT_TRUE(SeamWheelsPlayed(0).empty());
    struct Step {
        const char* what;
        int32_t materials[4];
        bool inAir;
        std::vector<int32_t> clicks;
        int32_t input0;
    } steps[] = {
        {"the front pair rolls onto material 1", {1, 1, 0, 0}, false, {0, 1}, 32767},
        {"nothing changes", {1, 1, 0, 0}, false, {}, 0},
        {"the back pair follows", {1, 1, 1, 1}, false, {2, 3}, 32767},
        {"a wheel on no material keeps its last", {83, 1, 1, 1}, false, {}, 0},
        {"and back on it is no edge", {1, 1, 1, 1}, false, {}, 0},
        {"past the materials is no material either", {200, -1, 1, 1}, false, {}, 0},
        {"in the air", {1, 1, 1, 1}, true, {}, 0},
        {"landing on material 3", {3, 3, 3, 3}, false, {}, 0},
        {"rolling on", {3, 3, 3, 3}, false, {}, 0},
        {"in the air again", {3, 3, 3, 3}, true, {}, 0},
        {"the front pair comes down on 1, the record still naming 3 for the back pair", {1, 1, 3, 3}, false, {}, 0},
        {"the back pair comes down on 1 a frame later: an edge from 3", {1, 1, 1, 1}, false, {2, 3}, 32767},
        {"rolling back onto 0", {0, 0, 1, 1}, false, {0, 1}, 32767},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int w = 0; w < 4; ++w) physics.mWheelMaterial[w] = step.materials[w];
        physics.mInAir = step.inAir ? 1 : 0;
        const uint32_t before = GetSkaterSoundCount();
        Frame(cracks);
        EXPECT_EQ(SeamWheelsPlayed(before), step.clicks);
        EXPECT_EQ(in[0], step.input0);
    }
    // An edge's seam is the material's slat seam plus 4; a pattern seam its own.
    physics.mWheelMaterial[0] = 1;
    EXPECT_EQ(cracks.GetCrackSurface(0, true), 5);
    EXPECT_EQ(cracks.GetCrackSurface(0, false), 2);
    for (int32_t unmapped : {83, 84, 500, -1}) {
        physics.mWheelMaterial[0] = unmapped;
        EXPECT_EQ(cracks.GetCrackSurface(0, true), 0) << unmapped;
    }
}

TEST_F(SkaterSoundsTest, TheFrontPairOnOneGridJointClicksOnceAndTheSecondWheelWaitsItsTicks) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    Wheels(0);
    physics.mBoardSpeed = 3.0f;
    SeamWheels wheels{physics};
    wheels.Pattern(Vyk::Physics::eSurfacePatternType_Square2x2);  // 1 m cells, not turned, 4 ticks apart
    for (int w = 0; w < 4; ++w) wheels.At(w, 0.5f, w < 2 ? 0.5f : -0.5f);
    Frame(cracks);  // every wheel enters its first cells
    Frame(cracks);
    ASSERT_EQ(cracks.mCracksAttrib.Seam_Mode(), 1);
    EXPECT_EQ(cracks.mCurrentTick, 4) << "a tick per direction and frame";
    struct Step {
        const char* what;
        float x0, x1;
        std::vector<int32_t> clicks;
    } steps[] = {
        {"both front wheels over x = 1 in one frame", 1.1f, 1.1f, {0}},
        {"wheel 1 alone, two ticks later: held off", 1.1f, 2.1f, {}},
        {"wheel 1 again, four ticks after wheel 0: still held off", 1.1f, 3.1f, {}},
        {"wheel 1, six ticks after wheel 0", 1.1f, 4.1f, {1}},
        {"wheel 0 back over x = 1, two ticks after wheel 1: held off", 0.9f, 4.1f, {}},
        {"nothing moves", 0.9f, 4.1f, {}},
        {"rolling back over x = 0 counts the same", -0.1f, 4.1f, {0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        wheels.At(0, step.x0, 0.5f), wheels.At(1, step.x1, 0.5f);
        const uint32_t before = GetSkaterSoundCount();
        Frame(cracks);
        EXPECT_EQ(SeamWheelsPlayed(before), step.clicks);
    }
    // In a manual the back pair is not looked at.
    physics.mbIsManual = 1;
    wheels.At(2, 5.5f, -0.5f);
    uint32_t before = GetSkaterSoundCount();
    Frame(cracks);
    EXPECT_TRUE(SeamWheelsPlayed(before).empty());
    physics.mbIsManual = 0;
    before = GetSkaterSoundCount();
    Frame(cracks);
    EXPECT_EQ(SeamWheelsPlayed(before), std::vector<int32_t>{2});
    // Below the collection's minimum speed nothing is looked at.
    physics.mBoardSpeed = 0.4f;
    wheels.At(3, 9.5f, -0.5f);
    before = GetSkaterSoundCount();
    Frame(cracks);
    EXPECT_TRUE(SeamWheelsPlayed(before).empty());
}

TEST_F(SkaterSoundsTest, TheTickWrapsAt32768AndResetsEverySeamTickKeepingTheSpacing) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    Wheels(0);
    physics.mBoardSpeed = 3.0f;
    SeamWheels wheels{physics};
    wheels.Pattern(Vyk::Physics::eSurfacePatternType_Square2x2);
    for (int w = 0; w < 4; ++w) wheels.At(w, 0.5f, 0.5f);
    Frame(cracks);
    cracks.mCurrentTick = 32766;
    for (int32_t& t : cracks.mSeamTick) t = 32700;
    wheels.At(0, 1.5f, 0.5f);
    uint32_t before = GetSkaterSoundCount();
    Frame(cracks);  // ticks 32767, then 32768: wrapped to 0
    EXPECT_EQ(cracks.mCurrentTick, 0);
    for (int32_t t : cracks.mSeamTick) EXPECT_EQ(t, 0);
    EXPECT_EQ(SeamWheelsPlayed(before), std::vector<int32_t>{0}) << "played in direction 0, before the wrap";
    wheels.At(1, 1.5f, 0.5f);
    before = GetSkaterSoundCount();
    Frame(cracks);
    EXPECT_TRUE(SeamWheelsPlayed(before).empty()) << "two ticks after the wrap: the spacing holds";
    for (int i = 0; i < 2; ++i) Frame(cracks);
    wheels.At(1, 2.5f, 0.5f);
    before = GetSkaterSoundCount();
    Frame(cracks);
    EXPECT_EQ(SeamWheelsPlayed(before), std::vector<int32_t>{1});
}

TEST_F(SkaterSoundsTest, GridCellsTurnWithTheGridScaleOnSlatSurfacesAndNeverComeFromAZeroSize) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    Wheels(0);
    physics.mBoardSpeed = 3.0f;
    SeamWheels wheels{physics};
    struct Case {
        const char* what;
        Vyk::Physics::tSurfacePatternType pattern;
        int32_t material;
        float x, z;
        int32_t cell0, cell1;
    } cases[] = {
        {"not turned", Vyk::Physics::eSurfacePatternType_Square2x2, 0, 2.5f, -0.5f, 2, -1},
        {"turned 90 degrees: x' = -z, z' = x", Vyk::Physics::eSurfacePatternType_Square8x8, 0, 2.5f, -0.5f, 0, 2},
        {"a slat surface of the slats' pattern id: cells twice as large", Vyk::Physics::eSurfacePatternType_Square8x8, 3, 2.5f, -2.5f,
         1, 1},
        {"a cell size of 0", Vyk::Physics::eSurfacePatternType_Square4x4, 0, 2.5f, -0.5f, SFXObj_Cracks::kNoCell,
         SFXObj_Cracks::kNoCell},
        {"a position that is not a number", Vyk::Physics::eSurfacePatternType_Square2x2, 0, std::nanf(""), 1e30f,
         SFXObj_Cracks::kNoCell, SFXObj_Cracks::kNoCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wheels.Pattern(c.pattern);
        physics.mWheelMaterial[0] = c.material;
        wheels.At(0, c.x, c.z);
        Frame(cracks);  // a new material is an edge: that frame looks at no pattern
        Frame(cracks);  // points the collection at the pattern's
        EXPECT_EQ(cracks.CellOf(0, 0), c.cell0);
        EXPECT_EQ(cracks.CellOf(0, 1), c.cell1);
    }
}

TEST_F(SkaterSoundsTest, OnSlatsTheBackPairClicksFiftyCentimetresAfterTheFrontAndThenAtEverySlat) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    Wheels(0);
    SeamWheels{physics}.Pattern(Vyk::Physics::eSurfacePatternType_Slats);
    physics.mBoardSpeed = 1.35f;  // 4.5 cm a frame at 1/30 s; slats 10 cm apart
    std::vector<int32_t> frontAt, backAt;
    for (int frame = 1; frame <= 40; ++frame) {
        const uint32_t before = GetSkaterSoundCount();
        Frame(cracks);
        for (int32_t w : SeamWheelsPlayed(before)) (w < 2 ? frontAt : backAt).push_back(frame);
    }
    // The front pair clicks when its distance passes 10 cm: every third frame (13.5 cm).
    ASSERT_GE(frontAt.size(), 4u);
    EXPECT_EQ(frontAt[0], 3);
    EXPECT_EQ(frontAt[1], 3) << "both front wheels";
    EXPECT_EQ(frontAt[2], 6);
    ASSERT_GE(backAt.size(), 4u);
    EXPECT_EQ(backAt[0], 15) << "the first frame 50 cm (54) after the front pair's first click";
    EXPECT_EQ(backAt[1], 15);
    EXPECT_EQ(backAt[2], 17) << "then the next slat, 10 cm on";
    EXPECT_GE(backAt.size(), frontAt.size() - 8) << "the back pair clicks at every slat too";
    physics.mInAir = 1;
    const uint32_t before = GetSkaterSoundCount();
    for (int i = 0; i < 5; ++i) Frame(cracks);
    EXPECT_TRUE(SeamWheelsPlayed(before).empty()) << "no slats in the air";
}

TEST_F(SkaterSoundsTest, ASeamCarriesTheMixersLevelsTheSpeedAndATurnThatMovesAHundredAWheel) {
    SFXObj_Cracks cracks;
    Attach(cracks);
    cracks.InitSFX();
    Wheels(0);
    Frame(cracks);
    Level(1, 20000);
    Level(6, 9000);
    physics.mBoardSpeed = 5.0f;
    physics.mTurn = -0.9f;
    physics.mWheelMaterial[0] = 1;
    cracks.UpdateParams(state.t_DeltaTime);
    ASSERT_EQ(cracks.mSeams[0].triggerSound, 1);
    cracks.ProcessUpdate();
    const SeamData& s = cracks.mSeams[0];
    EXPECT_EQ(s.triggerSound, 0) << "played";
    EXPECT_EQ(s.dry_Level, 20000);
    EXPECT_NEAR(s.speed, 3600, 1) << "3.6 × 4.5 m/s of 45 km/h";
    EXPECT_EQ(s.transitionVol, 16383);
    EXPECT_EQ(s.surface, 5);
    EXPECT_EQ(cracks.mLastTurn, -400) << "towards -900 by 100 a wheel";
    EXPECT_EQ(cracks.mSeams[3].turning, 400);
    physics.mWheelHardness = eWheelType_Soft;
    cracks.ProcessUpdate();
    EXPECT_EQ(cracks.mSeams[0].dry_Level, 9000) << "soft wheels read output 6";
    EXPECT_EQ(cracks.mLastTurn, -800);
    cracks.ProcessUpdate();
    EXPECT_EQ(cracks.mLastTurn, -900) << "and stops at the target";
}

// Clothing and body slides.
TEST_F(SkaterSoundsTest, FlappingStartsAtFlapMinSpeedAndStopsBelowIt) {
    SFXObj_Clothing clothing;
    Attach(clothing);
    clothing.InitSFX();
    Level(3, 20000);
    Level(4, 30000);
    struct Step {
        float playerSpeed;  // of Flap_Max_Speed 10 m/s, on the 0..1000 scale
        bool flapping;
    } steps[] = {{1.99f, false}, {2.0f, true}, {9.0f, true}, {50.0f, true}, {1.98f, false}, {0.0f, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.playerSpeed);
        physics.mPlayerSpeed = step.playerSpeed;
        Frame(clothing);
        ASSERT_EQ(clothing.mpFlapping != nullptr, step.flapping);
        if (!clothing.mpFlapping) continue;
        EXPECT_EQ(int32_t(clothing.mpFlapping->mData.wind_volume), 15000) << "half the mixer's wind";
        EXPECT_EQ(int32_t(clothing.mpFlapping->mData.cloth_flap_volume), 5000);
        EXPECT_EQ(int32_t(clothing.mpFlapping->mData.common_parms_Volume), 32767);
    }
    EXPECT_EQ(Played("C_cloth_flapping"), 1u) << "made once while it lasted";
}

TEST_F(SkaterSoundsTest, ABodySlideStartsAboveItsStartSpeedAndGoesOnDownToItsStopSpeed) {
    SFXObj_Clothing clothing;
    Attach(clothing);
    clothing.InitSFX();
    physics.mSkeletonCollisionInfo.mSlideSpeed[4] = 1.0f;
    struct Step {
        float playerSpeed;  // of Slide_Max_Speed 10 m/s: 1.0 is 100
        bool sliding;
    } steps[] = {{1.0f, false}, {1.01f, true}, {0.6f, true}, {0.51f, true}, {0.5f, false}, {0.9f, false}, {1.2f, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.playerSpeed);
        physics.mPlayerSpeed = step.playerSpeed;
        Frame(clothing);
        EXPECT_EQ(clothing.mTheBodySlide.mpBodySlide != nullptr, step.sliding);
    }
    EXPECT_EQ(clothing.mTheBodySlide.duration, 33) << "one frame of the last slide";
    physics.mSkeletonCollisionInfo.mSlideSpeed[4] = 0.0f;
    Frame(clothing);
    EXPECT_EQ(clothing.mTheBodySlide.mpBodySlide, nullptr) << "the body stopped sliding";
    EXPECT_EQ(clothing.mTheBodySlide.duration, 0);
}

TEST_F(SkaterSoundsTest, TheTorsosSlideSurfaceWinsAndAnUndefinedOneSlidesOnRoughConcrete) {
    SFXObj_Clothing clothing;
    Attach(clothing);
    using namespace Vyk::Physics;
    struct Case {
        const char* what;
        tAudioSurfaceType surfaces[8];
        float slides[8];
        int32_t surface;
        bool sliding;
    } cases[] = {
        {"the torso's surface (material 3: 1) before the head's", {tAudioSurfaceType(2), tAudioSurfaceType(4)}, {1, 1}, 1, true},
        {"an undefined torso: the first defined part (material 1: 3)", {eAudioSurfaceType_Undefined, eAudioSurfaceType_Undefined,
         tAudioSurfaceType(2), tAudioSurfaceType(4)}, {0, 1, 1, 1}, 3, true},
        {"a part that does not slide does not count", {tAudioSurfaceType(2), eAudioSurfaceType_Undefined, tAudioSurfaceType(4)},
         {0, 1, 1}, 1, true},
        {"no defined surface", {}, {0, 0, 0, 1}, eFootStepSurface_RoughConcrete, true},
        {"a surface past the materials", {tAudioSurfaceType(0), tAudioSurfaceType(100)}, {1, 1}, eFootStepSurface_RoughConcrete, true},
        {"nothing slides", {tAudioSurfaceType(2)}, {}, eFootStepSurface_Dirt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 8; ++i)
            physics.mSkeletonCollisionInfo.mAudioSurfaceType[i] = c.surfaces[i], physics.mSkeletonCollisionInfo.mSlideSpeed[i] = c.slides[i];
        int32_t surface = eFootStepSurface_Dirt, speed = -1;
        bool sliding = !c.sliding;
        clothing.GetBodySlideInfo(&surface, &speed, &sliding);
        EXPECT_EQ(sliding, c.sliding);
        if (c.sliding) { EXPECT_EQ(surface, c.surface); }
    }
}

TEST(SkaterSoundArithmetic, PerMilleOfATuningMaximumThatReadsZeroIsZero) {
    struct Case {
        float value, max;
        int32_t perMille;
    } cases[] = {{5.0f, 10.0f, 500}, {25.0f, 10.0f, 2500}, {-3.0f, 10.0f, -300}, {5.0f, 0.0f, 0}, {std::nanf(""), 10.0f, 0},
                 {1e30f, 1e-30f, INT32_MAX}, {5.0f, std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) EXPECT_EQ(SFXObj_SkaterBase::PerMille(c.value, c.max), c.perMille) << c.value << " of " << c.max;
}

// Board flips.
TEST(BoardFlips, AnAxisBelowItsThresholdSendsZeroAndAboveItsMaximumAThousand) {
    struct Case {
        int32_t threshold;
        float value, max;
        int32_t sent;
    } cases[] = {{50, 0.9f, 20.0f, 0},   {50, 1.0f, 20.0f, 50},  {50, -10.0f, 20.0f, 500}, {50, 25.0f, 20.0f, 1000},
                 {50, 5.0f, 0.0f, 0},    {0, 5.0f, 0.0f, 0},     {50, std::nanf(""), 20.0f, 0}, {2000, 30.0f, 20.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(SFXObj_Tricks::GetAngularValue(c.threshold, c.value, c.max), c.sent) << c.value;
}

TEST_F(SkaterSoundsTest, AChainedTrickEndsTheFirstFlipInItsFrameAndStartsTheNextInTheFollowingPass) {
    SFXObj_Tricks tricks;
    Attach(tricks);
    tricks.InitSFX();
    physics.mInAir = 1;
    physics.mbIsPerformingTrick = 1;
    physics.mTrickType = -1;
    Frame(tricks);
    EXPECT_EQ(tricks.mpBoardFlip, nullptr) << "a trick of type -1 has no flip";
    physics.mTrickType = 0;
    physics.mDeckLocalXYZAngularSpeed = {10.0f, 10.0f, -30.0f};
    Level(1, 12000);
    Frame(tricks);
    ASSERT_NE(tricks.mpBoardFlip, nullptr);
    const Dulk::Class_FlipsStruct& d = tricks.mpBoardFlip->mData;
    EXPECT_EQ(int32_t(d.x_axis_speed), 500);
    EXPECT_EQ(int32_t(d.y_axis_speed), 0) << "Y_Max_Speed reads 0";
    EXPECT_EQ(int32_t(d.z_axis_speed), 1000);
    EXPECT_EQ(int32_t(d.volume), 12000);
    EXPECT_EQ(int32_t(d.pB), 1) << "no personal best without a statistics back end";
    EXPECT_EQ(int32_t(d.trick_Volume), 30000);
    EXPECT_EQ(int32_t(d.x_Axis_Volume), 300);
    physics.mTrickType = 1;  // the second trick of the jump
    tricks.UpdateParams(state.t_DeltaTime);
    EXPECT_EQ(tricks.mCurTrick, 0) << "the analysis pass keeps the running sound";
    tricks.ProcessUpdate();
    EXPECT_EQ(tricks.mpBoardFlip, nullptr) << "ended in the frame the type changed";
    tricks.UpdateParams(state.t_DeltaTime);
    ASSERT_NE(tricks.mpBoardFlip, nullptr) << "the next one in the following pass";
    EXPECT_EQ(int32_t(tricks.mpBoardFlip->mData.trick), 1);
    physics.mInAir = 0;
    Frame(tricks);
    EXPECT_EQ(tricks.mpBoardFlip, nullptr) << "deleted on landing";
    EXPECT_EQ(Played("Class_Flips"), 2u);
}

// Treatments.
TEST(SoundTreatments, ProximityGrowsAsTheCountdownRunsOutAndNeverFallsBelowZero) {
    struct Case {
        float countdown, start;
        int32_t proximity;
    } cases[] = {{10.0f, 10.0f, 0}, {5.0f, 10.0f, 5000}, {0.0f, 10.0f, 10000}, {12.0f, 10.0f, 0},
                 {0.0f, 0.0f, 0},   {3.0f, -1.0f, 0},    {std::nanf(""), 10.0f, 0}, {1.0f, std::nanf(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(SFXObj_Treatments::Proximity(c.countdown, c.start), c.proximity) << c.countdown << " of " << c.start;
}

TEST_F(SkaterSoundsTest, ThePreLandingWhooshLastsFromTheFirstPassInTheAirToTheFirstOnTheGround) {
    SFXObj_Treatments treatments;
    Attach(treatments);
    treatments.InitSFX();
    Level(2, 18000);
    Frame(treatments);
    EXPECT_EQ(treatments.mpPreLandWhoosh, nullptr);
    physics.mInAir = 1;
    physics.mTimeInAir = 0.25f;
    physics.mTimeToLand = 0.4f;
    treatments.UpdateParams(state.t_DeltaTime);
    ASSERT_NE(treatments.mpPreLandWhoosh, nullptr) << "the first analysis pass in the air";
    treatments.ProcessUpdate();
    const Dulk::Class_Pre_landingStruct& d = treatments.mpPreLandWhoosh->mData;
    EXPECT_EQ(int32_t(d.volume), 18000);
    EXPECT_EQ(int32_t(d.time_In_Air), 250);
    EXPECT_EQ(int32_t(d.time_in_Air_Remaining), 400);
    EXPECT_EQ(int32_t(d.volume_Pre_Land_Whsh), 20000);
    EXPECT_EQ(int32_t(d.replay_Forward), 1);
    physics.mInAir = 0;
    treatments.UpdateParams(state.t_DeltaTime);
    EXPECT_EQ(treatments.mpPreLandWhoosh, nullptr) << "the first analysis pass on the ground";
}

TEST_F(SkaterSoundsTest, TheChallengePortsOutOfBoundsStartsAndEndsTheWarningUntilTheSubscriptionIsReleased) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    ASSERT_TRUE(started);
    EventSys::ClearQueues(-1);
    Vyk::Challenge::cChallengeEventBroadcaster port;
    auto post = [&port](bool out) {
        cMsgOutOfBounds message(out);
        port.Post(message);
        port.Dispatch();
    };
    {
        SFXObj_Treatments treatments;
        Attach(treatments);
        treatments.InitSFX();  // no challenge system here: no subscription
        treatments.Subscribe(&port);
        post(true);
        Frame(treatments);
        ASSERT_NE(treatments.mpOutOfBounds, nullptr);
        EXPECT_EQ(int32_t(treatments.mpOutOfBounds->mData.volume), 25000);
        EXPECT_EQ(int32_t(treatments.mpOutOfBounds->mData.out_Of_Bound_Proximity), 0) << "a countdown of 0";
        post(false);
        Frame(treatments);
        EXPECT_EQ(treatments.mpOutOfBounds, nullptr);
        post(true);
        Frame(treatments);
        ASSERT_NE(treatments.mpOutOfBounds, nullptr);
        treatments.Detach();
        EXPECT_EQ(treatments.mpOutOfBounds, nullptr);
        EXPECT_EQ(treatments.mbIsOutOfBounds.load(), 0);
        post(true);  // after the release nothing reaches it
        Frame(treatments);
        EXPECT_EQ(treatments.mpOutOfBounds, nullptr);
        treatments.Subscribe(&port);
    }
    post(true);  // delivered after the object's end: the destructor released its subscription
    EventSys::ClearQueues(-1);
}

TEST_F(SkaterSoundsTest, ARestartedLongerCountdownRaisesTheStartSoTheProximityStaysAtOrAboveZero) {
    SFXObj_Treatments treatments;
    Attach(treatments);
    AudioSystemUtil util;  // where the HUD's timer leaves the countdown
    treatments.mpAudioUtil = &util;
    cMsgOutOfBounds out(true);
    treatments.OnOutOfBounds(out);
    struct Step {
        float countdown;
        int32_t proximity;
    } steps[] = {{10.0f, 0}, {7.5f, 2500}, {2.5f, 7500}, {20.0f, 0}, {10.0f, 5000}, {0.0f, 10000}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.countdown);
        util.mOobCountdownTime = step.countdown;
        Frame(treatments);
        ASSERT_NE(treatments.mpOutOfBounds, nullptr);
        EXPECT_EQ(int32_t(treatments.mpOutOfBounds->mData.out_Of_Bound_Proximity), step.proximity);
    }
    EXPECT_FLOAT_EQ(treatments.mCountDownStartTime, 20.0f);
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
