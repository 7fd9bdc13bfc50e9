#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/GlobalCollectionPairs.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/vault/VaultFile.h"
#include "code/input/GestureRecognizer.h"
#include "physout/PhysOutTuning.h"
#include "physskateboard/SpeedWobble.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "physstates/PhysicsStatesTuning.h"
#include "physsystems/HeadTracking.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physsystems/SurfacePhysics.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physutility/Predictor.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace {

namespace vault = corvalo::tools::vault;
namespace gen = Attrib::Gen;
using Attrib::StringToKey;

constexpr uint64_t kDefaultKey = 0xD7EDBD362D7D2152ull;  // "default"
static_assert(StringToKey("default") == kDefaultKey);

std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

vault::Schema TheSchema() {
    vault::Schema schema;
    std::string error;
    EXPECT_TRUE(vault::ParseSchema(ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) << error;
    return schema;
}

// One sound-map entry: 40 bytes counting up from `first`.
std::string SfxEntry(int first) {
    std::string out = "bytes";
    char hex[8];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", (first + i) & 0xFF);
        out += hex;
    }
    return out;
}

std::string FixtureSources() {
    return R"(
collection challenge_global_data race
  ActivityKind = 3
  ExclusionFlag = 1
  SpecialChallenge = 2
  ChallengeType = 4
  ExcludedFromProgression = true
end
collection challenges contest
  ChallengeName = "Contest"
  LocationRadius = 12.5
  RequiredScore = 1500
  ChallengeNameText = "Other"
  GlobalData = ref challenge_global_data race
  ObjectiveFlow = 2
  ObjectiveStatusShownOnHUD = 9
  Objectives = [ref challenge_objective first, ref challenge_objective second]
  StreamBoundaryLockVolume = [bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07, bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2a]
  Sprites = ref banners
end
collection challenges bare
end
collection challenge_objective first
end
collection presentation_sprites banners
end
collection presentation_spriteflocks gulls
  radius = 3.5
  swarm = true
end
collection presentation_splinepaths coast
  movemodel = true
  speed = 1.25
  audiofile = "wind"
  spriteflock = ref gulls
end
collection ai_characters racer
  ProfileName = "Racer"
  Race_Score_Min = 1.5
end
collection aud_crowds stadium
  Oh_Large_Sustain = -300
end
collection aud_ambiance park
  Random_Environment_Frequency = 0.75
end
collection aud_general mapping
  sfx_map = [)" + SfxEntry(1) + ", " + SfxEntry(101) + R"(]
end
collection rendering_lighting night
end
collection presentation_flocking birds
  Weight1 = 0.25
end
collection cac_position board
  Rotation = bytes 3f 80 00 00 40 00 00 00 40 40 00 00 40 80 00 00
end
collection animation landing
  preland_normal_curve = bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3f 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00
end
collection aud_speech default
  SlamHighThreshold = -8
  SlamCounterLimit = 9
end
collection input_wii_tilt wiimote
  norm_max = 0.5
  slide_start_steps = 5
end
)";
}

class GeneratedClasses : public ::testing::Test {
protected:
    void SetUp() override {
        corvalo::test::MountVaultDisc();
        mBytesBefore = Vyk::UserAttribBytesInUse();
        vault::VaultFiles files;
        std::string error;
        std::vector<vault::SourceCollection> sources;
        ASSERT_TRUE(vault::ParseSources(FixtureSources(), sources, error)) << error;
        ASSERT_TRUE(vault::WriteVault(TheSchema(), sources, {}, files, error)) << error;
        corvalo::test::PutOnVaultDisc("gen/data/db/", files);
        Vyk::AttribSys system;
        mVault = system.LoadAttributeSystemVault("gen/data\\db/skater.vlt");
        ASSERT_NE(mVault, nullptr);
    }
    void TearDown() override {
        if (mVault) {
            mVault->Deinitialize(false);
            EXPECT_TRUE(mVault->Release());
        }
        EXPECT_EQ(Attrib::AllocationAccountingBalance(), 0);
        EXPECT_EQ(Vyk::UserAttribBytesInUse(), mBytesBefore) << "Attrib memory left behind";
    }
    Attrib::Vault* mVault = nullptr;
    size_t mBytesBefore = 0;
};

TEST_F(GeneratedClasses, EveryAccessorFormReadsTheFixture) {
    gen::challenges contest(StringToKey("contest"), 0);
    // fixed-layout fields
    EXPECT_STREQ(contest.ChallengeName().get(), "Contest");
    EXPECT_FLOAT_EQ(float(contest.LocationRadius()), 12.5f);
    EXPECT_EQ(uint32_t(contest.RequiredScore()), 1500u);
    // a field known only by key is written and read by our name for it
    EXPECT_STREQ(contest.ChallengeNameText().get(), "Other");
    // counts
    EXPECT_EQ(contest.Num_Objectives(), 2u);
    EXPECT_EQ(contest.Num_StreamBoundaryLockVolume(), 2u);
    EXPECT_EQ(contest.Num_CheckPoints(), 0u);
    // a reference to a looked-up value
    EXPECT_EQ(contest.GlobalData().GetCollectionKey(), StringToKey("race"));
    // out parameters without and with an index
    be<int32_t> flow{-1};
    EXPECT_TRUE(contest.ObjectiveFlow(flow));
    EXPECT_EQ(int32_t(flow), 2);
    be<uint32_t> status{0};
    EXPECT_TRUE(contest.ObjectiveStatusShownOnHUD(status));
    EXPECT_EQ(uint32_t(status), 9u);
    Vyk::Challenge::tTriggerVolumeInstanceID volume{};
    EXPECT_TRUE(contest.StreamBoundaryLockVolume(volume, 1));
    EXPECT_EQ(uint64_t(volume.VolumeID), 0x2au);
    EXPECT_FALSE(contest.StreamBoundaryLockVolume(volume, 2));
    EXPECT_EQ(uint64_t(volume.VolumeID), 0x2au) << "a miss leaves the out value";
    Attrib::RefSpec objective;
    EXPECT_TRUE(contest.Objectives(objective, 1));
    EXPECT_EQ(objective.GetCollectionKey(), StringToKey("second"));
    objective.Clean();
    // a class reference resolves on demand
    gen::ClassRefSpec_presentation_sprites sprites;
    EXPECT_TRUE(contest.Sprites(sprites));
    EXPECT_EQ(sprites.GetCollection(), Attrib::FindCollection(StringToKey("presentation_sprites"),
                                                              StringToKey("banners")));
    sprites.Clean();
    // the by-reference form follows the reference
    gen::challenge_global_data global(contest.GlobalData(), 0);
    EXPECT_EQ(int32_t(global.ActivityKind()), 3);
    EXPECT_EQ(global.ExclusionFlag(), 1);
    EXPECT_EQ(global.SpecialChallenge(), 2);
    EXPECT_EQ(int32_t(global.ChallengeType()), 4);
    EXPECT_EQ(global.ExcludedFromProgression(), 1);
    // other out-of-line classes
    gen::ai_characters racer(StringToKey("racer"), 0);
    be<float> score{-1.0f};
    EXPECT_TRUE(racer.Race_Score_Min(score));
    EXPECT_FLOAT_EQ(float(score), 1.5f);
    EXPECT_FALSE(racer.Race_Score_Max(score));
    EXPECT_FLOAT_EQ(float(score), 1.5f);
    EXPECT_STREQ(racer.ProfileName().get(), "Racer");
    EXPECT_EQ(int16_t(gen::aud_crowds(StringToKey("stadium"), 0).Oh_Large_Sustain()), -300);
    EXPECT_FLOAT_EQ(float(gen::aud_ambiance(StringToKey("park"), 0).Random_Environment_Frequency()), 0.75f);
    gen::presentation_splinepaths coast(StringToKey("coast"), 0);
    uint8_t movemodel = 0;
    ptr32<const char> audio{};
    EXPECT_TRUE(coast.movemodel(movemodel));
    EXPECT_EQ(movemodel, 1);
    EXPECT_TRUE(coast.audiofile(audio));
    EXPECT_STREQ(audio.get(), "wind");
    gen::ClassRefSpec_presentation_spriteflocks flock;
    EXPECT_TRUE(coast.spriteflock(flock));
    ASSERT_NE(flock.GetCollection(), nullptr);
    gen::presentation_spriteflocks gulls(flock.GetCollectionKey(), 0);
    EXPECT_FLOAT_EQ(float(gulls.radius()), 3.5f);
    flock.Clean();
    // the listener's tilt tuning, in layout order after eight 8-point curves
    gen::input_wii_tilt tilt(StringToKey("wiimote"), 0);
    EXPECT_FLOAT_EQ(float(tilt.norm_max()), 0.5f);
    EXPECT_EQ(uint32_t(tilt.slide_start_steps()), 5u);
    EXPECT_EQ(float(tilt.slide_shape_y().mValues[7]), 0.0f);
    // three laid-out weights: only the middle one is set
    gen::presentation_flocking birds(StringToKey("birds"), 0);
    EXPECT_EQ(float(birds.Weight0()), 0.0f);
    EXPECT_FLOAT_EQ(float(birds.Weight1()), 0.25f);
    EXPECT_EQ(float(birds.Weight2()), 0.0f);
    // the preview's rotation lies between position and scale
    gen::cac_position board(StringToKey("board"), 0);
    EXPECT_EQ(float(board.Position().x), 0.0f);
    EXPECT_FLOAT_EQ(float(board.Rotation().x), 1.0f);
    EXPECT_FLOAT_EQ(float(board.Rotation().w), 4.0f);
    EXPECT_EQ(float(board.Scale().x), 0.0f);
    // an 8-point graph: the first x after the head, the last y at its end
    gen::animation landing(StringToKey("landing"), 0);
    EXPECT_FLOAT_EQ(float(landing.preland_normal_curve().mX[0]), 1.0f);
    EXPECT_FLOAT_EQ(float(landing.preland_normal_curve().mY[7]), 2.0f);
    EXPECT_EQ(float(gen::animation(StringToKey("nope"), 0).preland_normal_curve().mY[7]), 0.0f);
    // the slam speech integers, by name; one not written is absent
    gen::aud_speech speech(StringToKey("default"), 0);
    be<int32_t> slam{0};
    EXPECT_TRUE(speech.SlamHighThreshold(slam));
    EXPECT_EQ(int32_t(slam), -8);
    EXPECT_EQ(int32_t(speech.SlamCounterLimit()), 9);
    EXPECT_FALSE(speech.SlamLowChance(slam));
}

TEST_F(GeneratedClasses, MissingCollectionsReadZerosAndReportFieldsAbsent) {
    // A key the class lacks, and 0, which is no key ("default" is the default collection's key).
    for (uint64_t key : {StringToKey("nope"), uint64_t(0)}) {
        gen::challenges missing(key, 0);
        EXPECT_EQ(missing.GetCollectionPtr(), nullptr);
        EXPECT_EQ(missing.ChallengeName().get(), nullptr);
        EXPECT_EQ(float(missing.LocationRadius()), 0.0f);
        EXPECT_EQ(missing.Num_Objectives(), 0u);
        be<int32_t> flow{5};
        EXPECT_FALSE(missing.ObjectiveFlow(flow));
        EXPECT_EQ(int32_t(flow), 5);
        gen::ClassRefSpec_presentation_sprites sprites;
        EXPECT_FALSE(missing.Sprites(sprites));
        const Attrib::RefSpec& global = missing.GlobalData();
        EXPECT_EQ(std::memcmp(&global, Attrib::DefaultDataArea(24), 24), 0);
    }
    // a collection without the field gives 24 zero bytes too
    gen::challenges bare(StringToKey("bare"), 0);
    ASSERT_NE(bare.GetCollectionPtr(), nullptr);
    const Attrib::RefSpec& global = bare.GlobalData();
    static const uint8_t kZeros[24] = {};
    EXPECT_EQ(std::memcmp(&global, kZeros, sizeof kZeros), 0);
    // the default form of animation_drives binds nothing and reads zeros
    gen::animation_drives drives;
    EXPECT_EQ(drives.GetCollectionPtr(), nullptr);
    EXPECT_EQ(std::memcmp(drives.GetLayoutPointer(), kZeros, 16), 0);
}

TEST_F(GeneratedClasses, FixedLayoutArrayIndicesStopAtTheCountAndTheCapacity) {
    gen::aud_general mapping(StringToKey("mapping"), 0);
    using Entry = gen::RawBytes<40>;
    EXPECT_EQ(mapping.sfx_map(0).mBytes[0], 1);
    EXPECT_EQ(mapping.sfx_map(1).mBytes[39], 140);
    const Entry& past = mapping.sfx_map(2);  // at the count: the default element
    EXPECT_EQ(static_cast<const void*>(&past), Attrib::DefaultDataArea(40));
    // A head whose count exceeds the capacity (74) reads as full, never past the capacity.
    auto* head = const_cast<Attrib::Array*>(static_cast<const Attrib::Array*>(mapping.GetLayoutPointer()));
    be<uint16_t>* count = reinterpret_cast<be<uint16_t>*>(reinterpret_cast<uint8_t*>(head) + 2);
    const uint16_t saved = *count;
    *count = 500;
    EXPECT_GT(head->Count(), 74u);
    EXPECT_EQ(static_cast<const void*>(&mapping.sfx_map(73)),
              static_cast<const uint8_t*>(mapping.GetLayoutPointer()) + 8 + 73 * 40);
    EXPECT_EQ(static_cast<const void*>(&mapping.sfx_map(74)), Attrib::DefaultDataArea(40));
    EXPECT_EQ(static_cast<const void*>(&mapping.sfx_map(0xFFFFFFFFu)), Attrib::DefaultDataArea(40));
    *count = saved;
}

TEST_F(GeneratedClasses, AClassReferenceOutParameterReleasesItsOldCache) {
    gen::presentation_splinepaths coast(StringToKey("coast"), 0);
    Attrib::Collection* gulls = Attrib::FindCollection(StringToKey("presentation_spriteflocks"), StringToKey("gulls"));
    ASSERT_NE(gulls, nullptr);
    const uint16_t before = gulls->RefCount();
    gen::ClassRefSpec_presentation_spriteflocks flock;
    ASSERT_TRUE(coast.spriteflock(flock));
    ASSERT_EQ(flock.GetCollection(), gulls);
    EXPECT_EQ(gulls->RefCount(), before + 1);
    ASSERT_TRUE(coast.spriteflock(flock));  // the same key again
    EXPECT_EQ(flock.CachedCollection(), nullptr);
    EXPECT_EQ(gulls->RefCount(), before);
    EXPECT_EQ(flock.GetCollection(), gulls);
}

TEST_F(GeneratedClasses, ConstructorFormsBindAsTheyShould) {
    Attrib::Collection* night = Attrib::FindCollection(StringToKey("rendering_lighting"), StringToKey("night"));
    ASSERT_NE(night, nullptr);
    gen::rendering_lighting lighting(night, 7);
    EXPECT_EQ(lighting.GetCollection(), StringToKey("night"));
    gen::rendering_lighting none(nullptr, 0);
    EXPECT_EQ(none.GetCollectionPtr(), nullptr);
    gen::aud_skateboard board;
    EXPECT_EQ(board.GetCollectionPtr(), nullptr);
    EXPECT_NE(board.GetLayoutPointer(), nullptr);
}

TEST_F(GeneratedClasses, HeapAccessorsAreAccountedAndFreed) {
    const size_t bytes = Vyk::UserAttribBytesInUse();
    auto* contest = new gen::challenges(StringToKey("contest"), 0);
    ASSERT_NE(contest, nullptr);
    EXPECT_EQ(Attrib::AllocationAccountingBalance(), static_cast<long long>(sizeof(Attrib::Instance)));
    EXPECT_EQ(contest->Num_Objectives(), 2u);
    delete contest;
    EXPECT_EQ(Attrib::AllocationAccountingBalance(), 0);
    EXPECT_EQ(Vyk::UserAttribBytesInUse(), bytes);
}

// A wrong key reads zeros without a sound, so every generated key is checked against its name.
TEST(GeneratedKeys, EveryKeyIsTheKeyOfItsName) {
    for (const gen::GeneratedKey& k : gen::kGeneratedKeys) {
        if (k.mExplicit) continue;  // known only by key; the name is ours
        EXPECT_EQ(k.mKey, StringToKey(k.mName)) << k.mName;
    }
    EXPECT_EQ(gen::challenge_global_data::Keys::ExcludedFromProgression, 0xf9a9a1dded84a643ull);
    EXPECT_EQ(gen::aud_general::kLayoutSize, Attrib::kDefaultDataAreaSize);
}

// Mounts the demo disc and loads its attribute vault; null when it does not load.
Attrib::Vault* LoadDemoVault() {
    corvalo::test::MountVaultDisc();
    platform::dvd::SetDiscRoot(CORVALO_DEMO_DISC);
    Vyk::AttribSys system;
    return system.LoadAttributeSystemVault(Vyk::kAttribVaultPath);
}

// The demo disc's vault binds every member of the global tuning collection to real data.
TEST(DemoVault, EveryGlobalTuningPairIsFound) {
    corvalo::test::MountVaultDisc();
    const size_t bytes = Vyk::UserAttribBytesInUse();
    platform::dvd::SetDiscRoot(CORVALO_DEMO_DISC);
    Attrib::Vault* demo = nullptr;
    {
        Vyk::AttribSys system;
        demo = system.LoadAttributeSystemVault(Vyk::kAttribVaultPath);
    }
    ASSERT_NE(demo, nullptr);
    for (const corvalo::test::ClassCollectionPair& p : corvalo::test::kGlobalCollectionPairs) {
        const uint64_t collection = std::string(p.mCollection) == "default" ? kDefaultKey : StringToKey(p.mCollection);
        EXPECT_NE(Attrib::FindCollection(StringToKey(p.mClass), collection), nullptr) << p.mMember;
    }
    gen::physics_jump jump(kDefaultKey, 0);
    EXPECT_NE(jump.GetCollectionPtr(), nullptr);
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    EXPECT_EQ(Vyk::UserAttribBytesInUse(), bytes);
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

TEST(DemoVault, TheLevelIntroCarriesItsTextsUnderTheirKeys) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    static_assert(gen::challenges::Keys::IntroMovie == 0xE059A00A0EA629E6ull);
    static_assert(gen::challenges::Keys::IntroCutscene == 0x705A84927BD4123Cull);
    {
        gen::challenges intro(StringToKey("london_intro"), 0);
        ASSERT_NE(intro.GetCollectionPtr(), nullptr);
        const auto* cutscene = static_cast<const ptr32<const char>*>(intro.GetAttributePointer(0x705A84927BD4123Cull, 0));
        ASSERT_NE(cutscene, nullptr);
        EXPECT_STREQ(cutscene->get(), "london_intro_nis");
        const auto* movie = static_cast<const ptr32<const char>*>(intro.GetAttributePointer(0xE059A00A0EA629E6ull, 0));
        ASSERT_NE(movie, nullptr);
        EXPECT_STREQ(movie->get(), "Vyk_GameIntro");
        const gen::challenge_global_data global(StringToKey("london_intro"), 0);
        EXPECT_EQ(int32_t(global.ChallengeType()), 0) << "a level intro";
        EXPECT_EQ(int32_t(global.ChallengeMap()), 10) << "of the demo level";
    }
    {
        gen::challenges contest(StringToKey("demo_score_contest"), 0);
        ASSERT_NE(contest.GetCollectionPtr(), nullptr);
        EXPECT_EQ(contest.GetAttributePointer(0xE059A00A0EA629E6ull, 0), nullptr) << "no movie: the default is read";
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// The gesture recogniser finds its collection in the demo vault and reads all five values; without
// the vault every value reads zero.
TEST(DemoVault, TheGestureRecogniserReadsItsFiveValues) {
    {
        const Vyk::Input::GestureRecognizer none;
        EXPECT_EQ(none.GetTuning().mMaxGestureTime, 0.0f);
        EXPECT_EQ(none.GetTuning().mQuietSampleCount, 0u);
    }
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    {
        const Vyk::Input::GestureRecognizer recogniser;
        const Vyk::Input::GestureTuning& t = recogniser.GetTuning();
        EXPECT_FLOAT_EQ(t.mMaxGestureTime, 1.5f);
        EXPECT_FLOAT_EQ(t.mLikelihoodThreshold, 0.99f);
        EXPECT_FLOAT_EQ(t.mStartMagnitude, 0.45f);
        EXPECT_FLOAT_EQ(t.mQuietMagnitude, 0.225f);
        EXPECT_EQ(t.mQuietSampleCount, 20u);
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// The demo vault carries the output conditioners' tuning with the values docs/physics-tuning.md lists.
TEST(DemoVault, TheOutputConditionersReadTheirTuning) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    {
        using Vyk::Physics::PhysicsAnimationTuning;
        const PhysicsAnimationTuning read = Vyk::Physics::PhysicsAnimationTuningFrom(gen::physics_animation(kDefaultKey, 0));
        const PhysicsAnimationTuning& ours = Vyk::Physics::DefaultPhysicsAnimationTuning();
        static_assert(sizeof(PhysicsAnimationTuning) % sizeof(float) == 0);
        float a[sizeof(PhysicsAnimationTuning) / sizeof(float)], b[sizeof(a) / sizeof(float)];
        std::memcpy(a, &read, sizeof(a));
        std::memcpy(b, &ours, sizeof(b));
        for (size_t i = 0; i < sizeof(a) / sizeof(float); ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << "float " << i;
        EXPECT_FLOAT_EQ(read.mTurnScaleBySpeed.mY[7], 0.6f);
        EXPECT_FLOAT_EQ(read.mLeanFilterSlow.mPVal, 0.08f);

        const Vyk::Physics::AudioTuning audio = Vyk::Physics::AudioTuningFrom(
            gen::aud_general(StringToKey("wheelslide"), 0), gen::aud_contacts(kDefaultKey, 0));
        EXPECT_FLOAT_EQ(audio.mWheelSlideThreshold, Vyk::Physics::DefaultAudioTuning().mWheelSlideThreshold);
        EXPECT_FLOAT_EQ(audio.mWheelSlideRange, Vyk::Physics::DefaultAudioTuning().mWheelSlideRange);
        EXPECT_FLOAT_EQ(audio.mWheelLandingSpeedRange, Vyk::Physics::DefaultAudioTuning().mWheelLandingSpeedRange);

        using Vyk::Physics::SpeedWobbleTuning;
        const SpeedWobbleTuning wobble = Vyk::Physics::SpeedWobbleTuningFromAttributes();
        static_assert(sizeof(SpeedWobbleTuning) % sizeof(float) == 0);
        float w[sizeof(SpeedWobbleTuning) / sizeof(float)], v[sizeof(w) / sizeof(float)];
        std::memcpy(w, &wobble, sizeof(w));
        std::memcpy(v, &Vyk::Physics::DefaultSpeedWobbleTuning(), sizeof(v));
        for (size_t i = 0; i < sizeof(w) / sizeof(float); ++i) EXPECT_FLOAT_EQ(w[i], v[i]) << "wobble float " << i;
        EXPECT_FLOAT_EQ(wobble.mWobbleEffectBySpeedGraph.mY[0], 0.1f);

        // Flights are predicted under the same pull the world simulates.
        const gen::physics physics(kDefaultKey, 0);
        EXPECT_EQ(float(physics.gravity().x), 0.0f);
        EXPECT_EQ(float(physics.gravity().y), Vyk::Physics::kPredictionGravityY);
        EXPECT_EQ(float(physics.gravity().z), 0.0f);
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// Every 32-bit word of two tuning records is the same float (an integer field compares as its bits).
template <typename T> void ExpectSameWords(const T& read, const T& ours, const char* what) {
    static_assert(sizeof(T) % sizeof(float) == 0);
    float a[sizeof(T) / sizeof(float)], b[sizeof(T) / sizeof(float)];
    std::memcpy(a, &read, sizeof(a));
    std::memcpy(b, &ours, sizeof(b));
    for (size_t i = 0; i < sizeof(a) / sizeof(float); ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << what << " word " << i;
}

// The ragdoll's records (in their stored order) and values are ours, read through the vault.
TEST(DemoVault, TheRagdollReadsItsTuning) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    namespace phys = Vyk::Physics;
    using Attrib::Gen::kDefaultCollectionKey;
    EXPECT_NE(Attrib::Gen::physics_skeleton(kDefaultCollectionKey, 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::physics_skeleton_bones(kDefaultCollectionKey, 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::physics_skeleton_drives(kDefaultCollectionKey, 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::physics_skeleton_joints(kDefaultCollectionKey, 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::physics_hat(Attrib::StringToKey("frontbrimonly"), 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::animation_drives(Attrib::StringToKey("hips"), 0).GetCollectionPtr(), nullptr);
    EXPECT_NE(Attrib::Gen::physics_collision(kDefaultCollectionKey, 0).GetCollectionPtr(), nullptr);
    const phys::SkeletonTuning read = phys::SkeletonTuningFromAttributes();
    const phys::SkeletonTuning& ours = phys::DefaultSkeletonTuning();
    for (int i = 0; i < phys::kNumBoneRecords; ++i) EXPECT_EQ(read.mBones[i], ours.mBones[i]) << "bone record " << i;
    for (int i = 0; i < phys::kNumDriveRecords; ++i) EXPECT_EQ(read.mDrives[i], ours.mDrives[i]) << "drive record " << i;
    for (int i = 0; i < phys::kNumJointRecords; ++i) EXPECT_EQ(read.mJoints[i], ours.mJoints[i]) << "joint record " << i;
    EXPECT_EQ(read.mHat, ours.mHat);
    EXPECT_EQ(read.mFrontBrimHat, ours.mFrontBrimHat);
    EXPECT_EQ(read.mAnimDrives[0], ours.mAnimDrives[0]);
    EXPECT_EQ(read.mAnimDrives[1], ours.mAnimDrives[1]);
    EXPECT_EQ(read.mCollision, ours.mCollision);
    EXPECT_TRUE(read == ours) << "every value";
    EXPECT_EQ(read.mInertiaDebugMode, 0);
    EXPECT_TRUE(read.mCreateSkeletonJoints);
    const phys::SkeletonStepTuning step = phys::SkeletonStepTuningFromAttributes();
    const phys::SkeletonStepTuning& ourStep = phys::DefaultSkeletonStepTuning();
    EXPECT_EQ(step.mBoardAnimatingThreshold, ourStep.mBoardAnimatingThreshold);
    EXPECT_EQ(step.mPresentPhysicsPose, ourStep.mPresentPhysicsPose);
    EXPECT_EQ(step.mTruckTiltGain, ourStep.mTruckTiltGain);
    EXPECT_EQ(step.mTruckTiltLimit, ourStep.mTruckTiltLimit);
    EXPECT_EQ(step.mWheelCompressionLimit, ourStep.mWheelCompressionLimit);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(step.mFeetIKCompressionX[i], ourStep.mFeetIKCompressionX[i]) << "point " << i;
        EXPECT_EQ(step.mFeetIKCompressionY[i], ourStep.mFeetIKCompressionY[i]) << "point " << i;
    }
    EXPECT_EQ(step.mFeetIKCompressionThreshold, ourStep.mFeetIKCompressionThreshold);
    EXPECT_EQ(step.mNumTrajectories, ourStep.mNumTrajectories);
    EXPECT_EQ(step.mConeAngleX, ourStep.mConeAngleX);
    EXPECT_EQ(step.mConeAngleZ, ourStep.mConeAngleZ);
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// The demo vault carries the skater systems' tuning with the values docs/physics-tuning.md lists.
TEST(DemoVault, TheSkaterSystemsReadTheirTuning) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    {
        namespace phys = Vyk::Physics;
        const phys::ReckoningTuning reckoning = phys::ReckoningTuningFromAttributes();
        ExpectSameWords(reckoning, phys::DefaultReckoningTuning(), "reckoning");
        EXPECT_EQ(reckoning.mGroundBlendMinWheels, 2);
        EXPECT_FLOAT_EQ(reckoning.mDeckUpBlendGraph.mX[7], 10.0f);
        const phys::PumpingTuning pumping = phys::PumpingTuningFromAttributes();
        ExpectSameWords(pumping, phys::DefaultPumpingTuning(), "pumping");
        EXPECT_FLOAT_EQ(pumping.mPumpSpeedGraph.mX[7], 10.0f) << "the keyed graph is read by key";
        ExpectSameWords(phys::HeadTrackingTuningFromAttributes(), phys::DefaultHeadTrackingTuning(), "head tracking");

        // Each rideable surface has its own wheel friction, all with the wheels' restitution.
        phys::PhysOut out;
        phys::ProcessedPhysIn in;
        const phys::SurfacePhysics surfaces(&out, &in);
        struct Case {
            phys::tPhysicsSurfaceType type;
            float staticFriction, dynamicFriction;
        } cases[] = {
            {phys::ePhysicsSurfaceType_Smooth, 0.6f, 0.4f},   {phys::ePhysicsSurfaceType_Rough, 0.7f, 0.55f},
            {phys::ePhysicsSurfaceType_Slow, 0.8f, 0.7f},     {phys::ePhysicsSurfaceType_Slippery, 0.2f, 0.1f},
            {phys::ePhysicsSurfaceType_VerySlow, 0.9f, 0.85f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(int(c.type));
            EXPECT_NE(surfaces.GetSurface(c.type).GetCollectionPtr(), nullptr);
            EXPECT_FLOAT_EQ(surfaces.GetWheelMaterial(c.type).m_mus, c.staticFriction);
            EXPECT_FLOAT_EQ(surfaces.GetWheelMaterial(c.type).m_mud, c.dynamicFriction);
            EXPECT_FLOAT_EQ(surfaces.GetWheelMaterial(c.type).m_res, 0.2f);
        }
        EXPECT_NE(gen::physics_surfaces(phys::kSurfaceDefaultKey, 0).GetCollectionPtr(), nullptr);
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// The demo vault carries the board's tuning with our values (docs/physics-tuning.md), class by
// class, and the board's values of each rideable surface.
TEST(DemoVault, TheSkateboardReadsItsTuning) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    {
        namespace phys = Vyk::Physics;
        const phys::SkateboardTuning read = phys::SkateboardTuningFromAttributes();
        const phys::SkateboardTuning& ours = phys::DefaultSkateboardTuning();
        // Every class is in the vault, so what follows reads it rather than our fallback.
        auto present = [](const auto& accessor, const char* name) {
            EXPECT_NE(accessor.GetCollectionPtr(), nullptr) << name;
        };
        present(gen::physicsdeck(gen::kDefaultCollectionKey, 0), "physicsdeck");
        present(gen::physicswheels(gen::kDefaultCollectionKey, 0), "physicswheels");
        present(gen::physicstrucks(gen::kDefaultCollectionKey, 0), "physicstrucks");
        present(gen::physicstrucks_drives(gen::kDefaultCollectionKey, 0), "physicstrucks_drives");
        present(gen::physics_world(gen::kDefaultCollectionKey, 0), "physics_world");
        present(gen::physics_wipeout(gen::kDefaultCollectionKey, 0), "physics_wipeout");
        present(gen::physics_reckoning(gen::kDefaultCollectionKey, 0), "physics_reckoning");
        present(gen::physics_airstates(gen::kDefaultCollectionKey, 0), "physics_airstates");
        present(gen::physics_brakes(gen::kDefaultCollectionKey, 0), "physics_brakes");
        present(gen::physics_push(gen::kDefaultCollectionKey, 0), "physics_push");
        present(gen::physics_collision(gen::kDefaultCollectionKey, 0), "physics_collision");
        present(gen::physics_steering(gen::kDefaultCollectionKey, 0), "physics_steering");
        present(gen::physics_manual(gen::kDefaultCollectionKey, 0), "physics_manual");
        present(gen::physics_slide(gen::kDefaultCollectionKey, 0), "physics_slide");
        present(gen::physics_friction(gen::kDefaultCollectionKey, 0), "physics_friction");
        present(gen::physics_heading(gen::kDefaultCollectionKey, 0), "physics_heading");
        present(gen::physics_feet(gen::kDefaultCollectionKey, 0), "physics_feet");
        present(gen::physics_trajectory(gen::kDefaultCollectionKey, 0), "physics_trajectory");
        present(gen::physics_pumping(gen::kDefaultCollectionKey, 0), "physics_pumping");
        present(gen::physics_jump(gen::kDefaultCollectionKey, 0), "physics_jump");
        present(gen::physics_speed_conservation(gen::kDefaultCollectionKey, 0), "physics_speed_conservation");
        present(gen::physics_ai(gen::kDefaultCollectionKey, 0), "physics_ai");
        ExpectSameWords(read.mDeck, ours.mDeck, "physicsdeck");
        ExpectSameWords(read.mWheels, ours.mWheels, "physicswheels");
        ExpectSameWords(read.mTrucks, ours.mTrucks, "physicstrucks");
        ExpectSameWords(read.mTruckDrives, ours.mTruckDrives, "physicstrucks_drives");
        ExpectSameWords(read.mWorld, ours.mWorld, "physics_world");
        ExpectSameWords(read.mWipeout, ours.mWipeout, "physics_wipeout");
        ExpectSameWords(read.mReckoning, ours.mReckoning, "physics_reckoning");
        ExpectSameWords(read.mAirStates, ours.mAirStates, "physics_airstates");
        ExpectSameWords(read.mBrakes, ours.mBrakes, "physics_brakes");
        ExpectSameWords(read.mPush, ours.mPush, "physics_push");
        ExpectSameWords(read.mCollision, ours.mCollision, "physics_collision");
        ExpectSameWords(read.mSteering, ours.mSteering, "physics_steering");
        ExpectSameWords(read.mManual, ours.mManual, "physics_manual");
        ExpectSameWords(read.mSlide, ours.mSlide, "physics_slide");
        ExpectSameWords(read.mFriction, ours.mFriction, "physics_friction");
        ExpectSameWords(read.mHeading, ours.mHeading, "physics_heading");
        ExpectSameWords(read.mFeet, ours.mFeet, "physics_feet");
        ExpectSameWords(read.mTrajectory, ours.mTrajectory, "physics_trajectory");
        EXPECT_EQ(read.mPumping.mPumpForceEnabled, ours.mPumping.mPumpForceEnabled);
        ExpectSameWords(read.mJump, ours.mJump, "physics_jump");
        ExpectSameWords(read.mSpeedConservation, ours.mSpeedConservation, "physics_speed_conservation");
        ExpectSameWords(read.mAI, ours.mAI, "physics_ai");
        EXPECT_FLOAT_EQ(read.mGravityY, ours.mGravityY);
        EXPECT_EQ(read.mDeck.mKickTriangleCount, 4);
        EXPECT_TRUE(read.mTrucks.mUseTruckJoints);

        struct Case {
            uint64_t key;
            phys::tPhysicsSurfaceType type;
        } cases[] = {
            {phys::kSurfaceDefaultKey, phys::ePhysicsSurfaceType_Smooth},
            {phys::kSurfaceSmoothKey, phys::ePhysicsSurfaceType_Smooth},
            {phys::kSurfaceRoughKey, phys::ePhysicsSurfaceType_Rough},
            {phys::kSurfaceSlowKey, phys::ePhysicsSurfaceType_Slow},
            {phys::kSurfaceSlipperyKey, phys::ePhysicsSurfaceType_Slippery},
            {phys::kSurfaceVerySlowKey, phys::ePhysicsSurfaceType_VerySlow},
        };
        for (const Case& c : cases) {
            const gen::physics_surfaces surface(c.key, 0);
            ASSERT_NE(surface.GetCollectionPtr(), nullptr) << int(c.type);
            ExpectSameWords(phys::SurfaceBoardTuningOf(&surface), phys::DefaultSurfaceBoardTuning(c.type), "surface");
        }
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// A vault that stores a field as another type than the schema's (here integers where texts
// belong: a laid-out text, a looked-up text, a looked-up array of texts) reads the default for
// that field, never the integer as an address; the fields stored as the schema says read as ever.
TEST(MismatchedTypes, AFieldStoredAsAnotherTypeReadsTheDefault) {
    std::string schema = ReadText(CORVALO_ATTRIB_SCHEMA);
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"field TrickNameHal Qe::Reflection::Text offset 0",
                                              "field TrickNameHal Qe::Reflection::UInt32 offset 0"},
          {"  field Title Qe::Reflection::Text\n  field ChallengeNameText", "  field Title Qe::Reflection::UInt32\n  field ChallengeNameText"},
          {"field RequiredChallengeHulls Qe::Reflection::Text array 16",
           "field RequiredChallengeHulls Qe::Reflection::UInt32 array 16"}}) {
        const size_t at = schema.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        schema.replace(at, from.size(), to);
    }
    const std::string schemaPath = ::testing::TempDir() + "mismatched_types.schema";
    {
        std::ofstream out(schemaPath, std::ios::binary);
        out << schema;
    }
    const std::string sources = R"(
collection scoring_trick kickflip
  TrickNameHal = 4294967040
  TrickDescriptionHal = "Flip it"
  TrickType = 3
end
collection challenges contest
  ChallengeName = "Contest"
  Title = 4294967040
  RequiredChallengeHulls = [4294967040, 4294967041]
end
)";
    std::string error;
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(schemaPath.c_str(), sources, "mismatch/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    {
        const gen::scoring_trick trick(StringToKey("kickflip"), 0);
        ASSERT_NE(trick.GetCollectionPtr(), nullptr);
        EXPECT_EQ(trick.TrickNameHal().get(), nullptr);
        EXPECT_STREQ(trick.TrickDescriptionHal().get(), "Flip it");
        EXPECT_EQ(int32_t(trick.TrickType()), 3);

        const gen::challenges contest(StringToKey("contest"), 0);
        ASSERT_NE(contest.GetCollectionPtr(), nullptr);
        EXPECT_STREQ(contest.ChallengeName().get(), "Contest");
        EXPECT_EQ(contest.Title().get(), nullptr);
        ptr32<const char> text;
        EXPECT_FALSE(contest.Title(text));
        EXPECT_EQ(contest.Num_RequiredChallengeHulls(), 0u);
        EXPECT_FALSE(contest.RequiredChallengeHulls(text, 0));
    }
    corvalo::test::UnloadVault(vault);
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// The demo vault carries the physics states' tuning with our values (docs/physics-tuning.md):
// the ground classes, the revert, each rideable surface's slide steering and the wipeout state's.
TEST(DemoVault, ThePhysicsStatesReadTheirTuning) {
    Attrib::Vault* demo = LoadDemoVault();
    ASSERT_NE(demo, nullptr);
    {
        namespace phys = Vyk::Physics;
        ExpectSameWords(phys::GroundStateTuningFromAttributes(), phys::DefaultGroundStateTuning(), "ground");
        const gen::physics_revert revert(kDefaultKey, 0);
        ASSERT_NE(revert.GetCollectionPtr(), nullptr);
        ExpectSameWords(phys::RevertTuningFrom(revert), phys::DefaultRevertTuning(), "revert");
        for (const uint64_t key : {phys::kSurfaceDefaultKey, phys::kSurfaceSmoothKey, phys::kSurfaceRoughKey,
                                   phys::kSurfaceSlowKey, phys::kSurfaceSlipperyKey, phys::kSurfaceVerySlowKey}) {
            const gen::physics_surfaces surface(key, 0);
            ASSERT_NE(surface.GetCollectionPtr(), nullptr);
            ExpectSameWords(phys::SlideSurfaceTuningOf(&surface), phys::DefaultSlideSurfaceTuning(), "slide surface");
        }
        const gen::physics_wipeout own(kDefaultKey, 0);
        const phys::WipeoutStateTuning read = phys::WipeoutStateTuningFrom(own);
        const phys::WipeoutStateTuning& ours = phys::DefaultWipeoutStateTuning();
        const float a[] = {read.mTimeToRemoveHook, read.mTimeToRemoveDrives, read.mEndWeightVel, read.mControlledWeightVel,
                           read.mWipeoutRestingSpeed, read.mWipeoutMinTime, read.mAutoRespawnTime,
                           read.mLivingWorldImpulseScale, read.mEndLinearDrag};
        const float b[] = {ours.mTimeToRemoveHook, ours.mTimeToRemoveDrives, ours.mEndWeightVel, ours.mControlledWeightVel,
                           ours.mWipeoutRestingSpeed, ours.mWipeoutMinTime, ours.mAutoRespawnTime,
                           ours.mLivingWorldImpulseScale, ours.mEndLinearDrag};
        for (size_t i = 0; i < std::size(a); ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << "wipeout state value " << i;
        EXPECT_EQ(read.mShowWipeoutDriveWeights, ours.mShowWipeoutDriveWeights);
        EXPECT_FLOAT_EQ(read.mAutoRespawnTime, 3.0f);
    }
    demo->Deinitialize(false);
    EXPECT_TRUE(demo->Release());
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

// A pumping graph read by key whose record is shorter than a whole graph, or missing, reads the
// default data; a whole one reads x from byte 16 and y from byte 48.
TEST(PumpingGraphs, AShortOrMissingKeyedGraphReadsTheDefaultData) {
    std::string schema = ReadText(CORVALO_ATTRIB_SCHEMA);
    const std::string whole = "field PumpTimeGraph Attrib::Gen::PointGraph8";
    const size_t at = schema.find(whole);
    ASSERT_NE(at, std::string::npos);
    schema.replace(at, whole.size(), "field PumpTimeGraph Attrib::Gen::Curve8");  // 64 bytes
    const std::string schemaPath = ::testing::TempDir() + "pumping_short_graph.schema";
    {
        std::ofstream out(schemaPath, std::ios::binary);
        out << schema;
    }
    const std::string sources = R"(
collection physics_pumping default
  PumpTimeGraph = floats 0 1 2 3 4 5 6 7 1 1 1 1 1 1 1 1
  PumpSpeedGraph = floats 9 9 9 9 0 1 2 3 4 5 6 7 10 11 12 13 14 15 16 17
end
collection physics_pumping bare
end
)";
    std::string error;
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(schemaPath.c_str(), sources, "pumping/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    {
        using Keys = gen::physics_pumping::Keys;
        const gen::physics_pumping full(kDefaultKey, 0), bare(StringToKey("bare"), 0);
        ASSERT_NE(full.GetCollectionPtr(), nullptr);
        struct Case {
            const char* name;
            const gen::physics_pumping& instance;
            uint64_t key;
            float x7, y0;
        } cases[] = {
            {"whole", full, Keys::PumpSpeedGraph, 7.0f, 10.0f},
            {"64 bytes", full, Keys::PumpTimeGraph, 0.0f, 0.0f},
            {"missing", bare, Keys::PumpSpeedGraph, 0.0f, 0.0f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Vyk::Physics::TuningCurve<8> graph = Vyk::Physics::KeyedPointGraph8(c.instance, c.key);
            EXPECT_EQ(graph.mX[7], c.x7);
            EXPECT_EQ(graph.mY[0], c.y0);
        }
    }
    corvalo::test::UnloadVault(vault);
    corvalo::test::PutOnVaultDisc("", {});  // back to the test disc
}

}  // namespace
