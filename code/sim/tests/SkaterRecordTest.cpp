// The skater's frame record (provider 3): its layout, and what the simulation step records of a
// spawned skater, over the animation hierarchies and level lighting our writers put on a test disc.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "RawDiscretize/RawDiscretize.h"
#include "Zadivo/BlendPoseBuffer.h"
#include "code/sim/tests/RecordReader.h"
#include "code/sim/tests/SimServices.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/sim/Simulation.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/PauseMan.h"
#include "tests/support/TestPlatform.h"
#include "tools/abin/AbinWriter.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using Vyk::SkaterProvideable;
using Affine = SkaterProvideable::Affine;
using Name = Util::FastString<36>;
namespace abin = corvalo::tools::abin;

constexpr float kStep = 1.0f / 60.0f;

// Level lighting: the default collection's sun overhead, two levels' suns of their own; level 13
// has none in this vault.
const char* const kLighting =
    "collection rendering_lighting 0xd7edbd362d7d2152\n  SunVector = floats 0 10000 0 0\nend\n"
    "collection rendering_lighting 0xf946232439fcdeba\n  SunVector = floats 0 0 10000 0\nend\n"
    "collection rendering_lighting 0xda87a965b57486f4\n  SunVector = floats 10000 0 0 0\nend\n";

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
float Float(const std::vector<uint8_t>& b, size_t at) { return std::bit_cast<float>(Word(b, at)); }
int16_t Half(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b.at(at) << 8 | b.at(at + 1))); }

// The three bit-field words, decoded.
struct Flags {
    explicit Flags(const std::vector<uint8_t>& b)
        : left(Word(b, 320) >> 16), right(Word(b, 320) & 0xFFFF), pose(Word(b, 324) >> 16),
          player(Word(b, 324) >> 12 & 0xF), local(Word(b, 324) >> 11 & 1), collideable(Word(b, 324) >> 10 & 1),
          mainCameraOnly(Word(b, 324) >> 9 & 1), teleported(Word(b, 324) >> 8 & 1), opacity(Word(b, 324) & 0xFF),
          wipingOut(Word(b, 328) >> 18), shadow(Word(b, 328) >> 17 & 1), unused(Word(b, 328) & 0x1FFFF) {}
    uint32_t left, right, pose, player, local, collideable, mainCameraOnly, teleported, opacity, wipingOut, shadow,
        unused;
};

using simtest::RecordReader;

// ---- the layout alone ----

TEST(SkaterRecordLayout, FieldsAndBitFieldsLieAtTheirOffsets) {
    SkaterProvideable::Record r;
    r.localHips = Affine(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    r.localSkateboard.wAxis = {-1, -2, -3};
    r.rootQuat = {0.5f, -0.5f, 0.5f, -0.5f};
    r.rootPos = {7, 8, 9};
    r.bboxMin = {-4, -5, -6};
    r.bboxMax = {4, 5, 6};
    r.boardSpeed = 3.25f;
    r.pose.mPartName[0][0] = Name("LeftHand");
    r.pose.mPartName[1][2] = Name("RightHand");
    r.pose.mIndex = 1;
    r.pose.mPoolIndex = 1;
    r.pose.mNbStreams = 2;
    r.pose.mTop[0] = 9;
    r.pose.mTop[1] = -1;
    r.leftHandOffset = 332, r.rightHandOffset = 372, r.poseOffset = 400;
    r.playerIndex = 3, r.local = true, r.collideable = false, r.opacityMainCameraOnly = true;
    r.wasTeleported = true, r.opacity = 127, r.wipingOut = 0x3FFF, r.hipsInShadow = true;
    uint8_t raw[SkaterProvideable::kSkaterDataSize];
    SkaterProvideable::WriteSkaterData(r, raw);
    const std::vector<uint8_t> b(raw, raw + sizeof raw);

    for (int i = 0; i < 12; ++i) EXPECT_EQ(Float(b, 4 * i), float(i + 1)) << "localHipsT row-major, translation last";
    EXPECT_EQ(Float(b, 48 + 36), -1.0f);
    EXPECT_EQ(Float(b, 48 + 44), -3.0f);
    EXPECT_EQ(Float(b, 48), 1.0f) << "an identity rotation stays";
    const struct {
        size_t at;
        float value;
    } floats[] = {{96, 0.5f}, {100, -0.5f}, {104, 0.5f}, {108, -0.5f}, {112, 7}, {116, 8}, {120, 9},
                  {124, -4}, {128, -5}, {132, -6}, {136, 4}, {140, 5}, {144, 6}, {148, 3.25f}};
    for (const auto& f : floats) EXPECT_EQ(Float(b, f.at), f.value) << f.at;

    // The blend-pose part: six packed names of 24 bytes, then index, pool, count, three tops.
    EXPECT_EQ(Word(b, 152), Name("LeftHand").Word(0));
    EXPECT_EQ(Word(b, 152 + 24 * 5), Name("RightHand").Word(0));
    EXPECT_EQ(Word(b, 152 + 24), 0u) << "an empty name";
    const uint32_t words[] = {1, 1, 2, 9, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(b, 296 + 4 * i), words[i]) << i;

    const Flags f(b);
    EXPECT_EQ(f.left, 332u);
    EXPECT_EQ(f.right, 372u);
    EXPECT_EQ(f.pose, 400u);
    EXPECT_EQ(f.player, 3u);
    EXPECT_EQ(f.local, 1u);
    EXPECT_EQ(f.collideable, 0u);
    EXPECT_EQ(f.mainCameraOnly, 1u);
    EXPECT_EQ(f.teleported, 1u);
    EXPECT_EQ(f.opacity, 127u);
    EXPECT_EQ(f.wipingOut, 0x3FFFu);
    EXPECT_EQ(f.shadow, 1u);
    EXPECT_EQ(f.unused, 0u);
}

TEST(SkaterRecordLayout, PoseBonesQuantiseAndAbsentBonesAreTheIdentity) {
    // Bone 1 turned a quarter about y and moved; bone 2 moved only.
    std::vector<Affine> pose(3, zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
    pose[1] = Affine(0, 0, -1, 0, 1, 0, 1, 0, 0, 0.25f, -0.125f, 0.5f);
    pose[2].wAxis = {0.1f, 0.2f, -0.3f};
    const uint8_t rotated[] = {1, 0, 7};  // 7 lies past the pose
    const uint8_t translated[] = {1, 2, 9};
    struct Case {
        const char* name;
        const Affine* pose;
        uint32_t bones;
    };
    for (const Case& c : {Case{"a pose", pose.data(), 3}, Case{"no pose", nullptr, 3}}) {
        SCOPED_TRACE(c.name);
        uint8_t raw[6 * 8];
        const uint32_t n = SkaterProvideable::WritePose(c.pose, c.bones, rotated, translated, raw);
        ASSERT_EQ(n, 3u * 8 + 3u * 6);
        const std::vector<uint8_t> b(raw, raw + n);
        ANIM_CODEC::tQuatQuantize4 q[3];
        for (int i = 0; i < 3; ++i) q[i] = {Half(b, 8 * i), Half(b, 8 * i + 2), Half(b, 8 * i + 4), Half(b, 8 * i + 6)};
        SkaterProvideable::Quat back[3];
        ANIM_CODEC::RawDiscretize::QuatDecompressQuantize4(3, q, back);
        const bool posed = c.pose != nullptr;
        const float s = std::sqrt(0.5f);
        EXPECT_NEAR(std::fabs(back[0].y), posed ? s : 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(back[0].w), posed ? s : 1.0f, 1e-4f);
        EXPECT_EQ(q[1].w, 32767) << "the identity";
        EXPECT_EQ(q[2].w, 32767) << "a bone past the pose is the identity";
        EXPECT_EQ(q[2].x, 0);
        // Translations: 32767 per half unit, saturated.
        EXPECT_EQ(Half(b, 24), posed ? 16383 : 0);
        EXPECT_EQ(Half(b, 26), posed ? -8191 : 0);
        EXPECT_EQ(Half(b, 28), posed ? 32767 : 0);
        EXPECT_EQ(Half(b, 30), posed ? int16_t(0.1f * 32767 / 0.5f) : 0);
        EXPECT_EQ(Half(b, 34), posed ? int16_t(-0.3f * 32767 / 0.5f) : 0);
        EXPECT_EQ(Half(b, 36), 0) << "a bone past the pose sits at the origin";
    }
}

TEST(SkaterRecordLayout, EachLevelOfItsOwnHasALightingCollection) {
    const struct {
        int32_t level;
        uint64_t key;
    } cases[] = {{0, 0xd7edbd362d7d2152}, {5, 0xd7edbd362d7d2152}, {6, 0xf946232439fcdeba},
                 {13, 0x61b96bb0f048c8cc}, {20, 0xda87a965b57486f4}, {21, 0xd7edbd362d7d2152},
                 {-1, 0xd7edbd362d7d2152}};
    for (const auto& c : cases) EXPECT_EQ(SkaterProvideable::LightingCollectionKey(c.level), c.key) << c.level;
}

// ---- through the simulation step ----

// The presentation hierarchy: hips and board root among other bones.
std::vector<uint8_t> PresentationDB(bool withHips) {
    abin::AbinWriter w;
    w.SetName("SkaterPresentation");
    abin::Hierarchy h;
    h.parents = {-1, 0, 1, 0};
    h.parts = {{"Body", 4, 0, true}};
    h.boneNames = {"root", withHips ? "hips" : "pelvis", "spine", "skateboard_root"};
    w.Add(h);
    return w.Build();
}

// The body hierarchy: the parts out of record order, so the lists show the order they are taken in.
std::vector<uint8_t> BodyDB(uint32_t legBones) {
    abin::AbinWriter w;
    w.SetName("SkaterBody");
    abin::Hierarchy h;
    const uint32_t n = 8 + legBones;
    for (uint32_t b = 0; b < n; ++b) h.parents.push_back(int32_t(b) - 1);
    h.parts = {{"Skateboard_Trucks", 2, 0, true}, {"Torso", 2, 2, true}, {"Head", 1, 4, true},
               {"Arms", 1, 5, true},              {"Skateboard", 2, 6, true}, {"Legs", legBones, 8, true}};
    w.Add(h);
    return w.Build();
}

void PutAnimation(const std::vector<uint8_t>& presentation, const std::vector<uint8_t>& body) {
    corvalo::test::WriteDiscFile("vaultdisc/data/anim/SkaterPresentationDB.abin", presentation);
    corvalo::test::WriteDiscFile("vaultdisc/data/anim/SkaterBodyPres.abin", body);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
}

// Tokens for both hands: `n` poses in each stream.
struct Hands {
    int32_t left = 0, right = 0;
    static void Write(Zadivo::BlendPoseBuffer& buffer, void* context) {
        const Hands& h = *static_cast<const Hands*>(context);
        if (h.left) {
            const int32_t s = buffer.CreateStream(Name("LeftHand"), Name("RightHand"));
            for (int32_t i = 0; i < h.left; ++i) buffer.PushPose(s, i % 128);
        }
        if (h.right) {
            const int32_t s = buffer.CreateStream(Name("RightHand"), Name("LeftHand"));
            for (int32_t i = 0; i < h.right; ++i) buffer.PushPose(s, (i + 5) % 128);
        }
    }
};

class SkaterRecordTest : public assets::test::GameAssetTest {
protected:
    static void SetUpTestSuite() {
        assets::test::StartOnce();
        std::string error;
        sVault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, kLighting, "skaterrec/data/db/", error);
        ASSERT_NE(sVault, nullptr) << error;
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
    }
    static void TearDownTestSuite() { corvalo::test::UnloadVault(sVault); }
    void SetUp() override {
        GameAssetTest::SetUp();
        ASSERT_NE(sVault, nullptr);
        PutAnimation(PresentationDB(true), BodyDB(2));
        dataMan = simtest::BringUpSimulationServices();
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Invalid;
        simulation.Init(dataMan, nullptr, kStep, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        dataMan->RegisterIRestoreable(SkaterProvideable::kProviderID, &reader);
    }
    void TearDown() override {
        dataMan->DeregisterIRestoreable(SkaterProvideable::kProviderID);
        simulation.Purge();
        delete dataMan;
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Invalid;
        GameAssetTest::TearDown();
    }

    Vyk::Actor& Spawn(int32_t index) {
        Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
        EXPECT_TRUE(skaters.SpawnPlayer(index, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
        return *skaters.FindByIndex(index);
    }
    static Vyk::Physics::PhysOut& Out(Vyk::Actor& actor) {
        return *const_cast<Vyk::Physics::PhysOut*>(actor.GetPhysOut());
    }
    // Steps once and returns the frame number that step wrote.
    uint32_t Step() {
        simulation.Simulate(kStep);
        return dataMan->GetLastFrameNumberWritten();
    }
    // The record of a frame older than the newest.
    const std::vector<uint8_t>& Restore(uint32_t frame) {
        reader.bytes.clear();
        dataMan->RestoreData(frame, 1.0f, 1.0f, false);
        return reader.bytes;
    }
    // The record of the step just run (one more step is run so it is not the newest).
    const std::vector<uint8_t>& StepAndRead() {
        const uint32_t frame = Step();
        Step();
        return Restore(frame);
    }

    static inline Attrib::Vault* sVault = nullptr;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
    RecordReader reader;
};

TEST_F(SkaterRecordTest, TheBoneListsFollowThePartOrderAndTheTrucksAreAlsoTranslated) {
    SkaterProvideable own(nullptr, nullptr);
    const std::vector<uint8_t> q(own.GetRotatedBones().begin(), own.GetRotatedBones().end());
    const std::vector<uint8_t> t(own.GetTranslatedBones().begin(), own.GetTranslatedBones().end());
    EXPECT_EQ(q, (std::vector<uint8_t>{2, 3, 4, 5, 8, 9, 6, 7, 0, 1})) << "torso, head, arms, legs, board, trucks";
    EXPECT_EQ(t, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(own.GetHipsBone(), 1);
    EXPECT_EQ(own.GetSkateboardBone(), 3);
}

TEST_F(SkaterRecordTest, OversizedOrMissingHierarchiesAreBounded) {
    struct Case {
        const char* name;
        bool hips;
        uint32_t legs;
        bool files;
        size_t rotated, translated;
        int32_t hipsBone;
    };
    const Case cases[] = {
        {"more part bones than the lists hold", true, 120, true, SkaterProvideable::kMaxBones, 2, 1},
        {"no hips bone", false, 2, true, 10, 2, -1},
        {"no databases", true, 2, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.files) {
            PutAnimation(PresentationDB(c.hips), BodyDB(c.legs));
        } else {
            PutAnimation({}, {});  // empty files do not index
        }
        SkaterProvideable own(nullptr, nullptr);
        EXPECT_EQ(own.GetRotatedBones().size(), c.rotated);
        EXPECT_EQ(own.GetTranslatedBones().size(), c.translated);
        EXPECT_EQ(own.GetHipsBone(), c.hipsBone);
    }
}

TEST_F(SkaterRecordTest, EachLevelReadsItsLightingAndAMissingOneReadsZero) {
    const struct {
        int32_t level;
        float x, y, z;
    } cases[] = {{0, 0, 10000, 0}, {5, 0, 10000, 0}, {6, 0, 0, 10000}, {13, 0, 0, 0}, {20, 10000, 0, 0}, {21, 0, 10000, 0}};
    for (const auto& c : cases) {
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = c.level;
        SkaterProvideable own(nullptr, nullptr);
        const Attrib::Gen::Vector4Value& sun = own.GetLighting().SunVector();
        EXPECT_EQ(float(sun.x), c.x) << c.level;
        EXPECT_EQ(float(sun.y), c.y) << c.level;
        EXPECT_EQ(float(sun.z), c.z) << c.level;
    }
}

TEST_F(SkaterRecordTest, WithoutHandStreamsTheOffsetsAreAll332AndThePoseFollows) {
    Vyk::Actor& actor = Spawn(2);
    Vyk::Physics::PhysOut& out = Out(actor);
    out.mSkeleton->mSkeletonRootMatrix = Affine(0, 0, -1, 0, 1, 0, 1, 0, 0, 3, 4, 5);
    out.mSkateboardMotion->mSkateboardSurfaceSpeed = 6.5f;
    out.mState->mHasJustTeleported = true;
    const std::vector<uint8_t>& b = StepAndRead();
    ASSERT_EQ(b.size(), 332u + 10 * 8 + 2 * 6);
    const Flags f(b);
    EXPECT_EQ(f.left, 332u);
    EXPECT_EQ(f.right, 332u);
    EXPECT_EQ(f.pose, 332u);
    EXPECT_EQ(f.player, 2u);
    EXPECT_EQ(f.local, 1u);
    EXPECT_EQ(f.collideable, 1u);
    EXPECT_EQ(f.teleported, 1u);
    EXPECT_EQ(Float(b, 148), 6.5f);
    EXPECT_NEAR(std::fabs(Float(b, 100)), std::sqrt(0.5f), 1e-5f) << "the root's quarter turn about y";
    EXPECT_EQ(Float(b, 112), 3.0f);
    EXPECT_EQ(Float(b, 120), 5.0f);
    EXPECT_EQ(Float(b, 0), 1.0f) << "the physics keeps no local pose: identity";
    EXPECT_EQ(Half(b, 332 + 6), 32767) << "the first rotated bone's w";
}

TEST_F(SkaterRecordTest, HandStreamsLieBetweenTheDataAndThePose) {
    Vyk::Actor& actor = Spawn(0);
    Hands hands;
    actor.GetSkaterAnim()->SetBlendPoseWriter(&Hands::Write, &hands);
    const struct {
        const char* name;
        int32_t left, right;
        uint32_t leftBytes, rightBytes;
    } cases[] = {
        {"left only", 3, 0, 12, 0},
        {"right only", 0, 5, 0, 20},
        {"both", 2, 4, 8, 16},
        {"both full: the right would pass the capacity and is left out", 1024, 1024, 4096, 0},
        // Dropped tokens may have cut a program short: no hands that step, reported once.
        {"the left stream passes 1024 tokens", 1030, 2, 0, 0},
        {"fitting again", 3, 2, 12, 8},
    };
    const SkaterProvideable& provider = *simulation.GetSkaterProvideable();
    bool overflowed = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hands.left = c.left, hands.right = c.right;
        overflowed = overflowed || c.left > 1024;
        const std::vector<uint8_t>& b = StepAndRead();
        const Flags f(b);
        EXPECT_EQ(f.left, 332u);
        EXPECT_EQ(f.right, 332u + c.leftBytes);
        EXPECT_EQ(f.pose, 332u + c.leftBytes + c.rightBytes);
        ASSERT_EQ(b.size(), f.pose + 10 * 8 + 2 * 6);
        ASSERT_LE(b.size(), SkaterProvideable::kCapacity);
        EXPECT_EQ(provider.GetFaultsReported(), overflowed ? uint32_t(SkaterProvideable::kHandsOverflowed) : 0u);
        if (c.leftBytes) {
            EXPECT_EQ(Word(b, 332), Zadivo::BlendPoseBuffer::PoseToken(0));
            EXPECT_EQ(Word(b, 332 + c.leftBytes - 4), Zadivo::BlendPoseBuffer::PoseToken((c.left - 1) % 128));
        }
        if (c.rightBytes) {
            EXPECT_EQ(Word(b, f.right), Zadivo::BlendPoseBuffer::PoseToken(5));
        }
        EXPECT_EQ(Word(b, 152), c.left || c.right ? Name(c.left ? "LeftHand" : "RightHand").Word(0) : 0u)
            << "the serialisable part names the first stream";
    }
}

TEST(SkaterRecordLayout, OpacityStoresTruncatedToEightBits) {
    const struct {
        float opacity;
        uint32_t stored;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}, {1.5f, 255}, {-0.5f, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(SkaterProvideable::OpacityByte(c.opacity), c.stored) << c.opacity;
}

TEST_F(SkaterRecordTest, TheRecordFollowsTheSkatersFadeIn) {
    Vyk::Actor& actor = Spawn(0);
    std::vector<std::pair<uint32_t, float>> steps;  // frame, the opacity the step gave the animation
    for (int i = 0; i < 64; ++i) {
        const uint32_t frame = Step();
        steps.push_back({frame, actor.GetSkaterAnim()->GetOpacity()});
    }
    steps.pop_back();  // the newest restores as the one before it
    uint32_t previous = 0;
    for (const auto& [frame, opacity] : steps) {
        const uint32_t stored = Flags(Restore(frame)).opacity;
        EXPECT_EQ(stored, SkaterProvideable::OpacityByte(opacity)) << frame;
        EXPECT_GE(stored, previous) << frame;
        previous = stored;
    }
    EXPECT_EQ(Flags(Restore(steps.front().first)).opacity, 0u) << "the fade starts transparent";
    EXPECT_EQ(previous, 255u) << "and ends opaque";
}

TEST_F(SkaterRecordTest, TheWipeoutCountKeepsFourteenBitsAndEndsAtZero) {
    Vyk::Actor& actor = Spawn(0);
    Out(actor).mState->mIsWipingOut = true;
    // A store of its own for this provider alone, so the long count runs without whole steps.
    DataSystem::DataMan store{DataSystem::DataManInitialization()};
    store.Ready();
    SkaterProvideable own(simulation.GetSkaterManager(), &store, simulation.GetSimWorld());
    RecordReader mine;
    store.RegisterIRestoreable(SkaterProvideable::kProviderID, &mine);
    const auto gather = [&] {
        store.AllowSubmissions();
        store.GatherAllData();
        return store.GetLastFrameNumberWritten();
    };
    uint32_t frame = 0;
    for (int i = 0; i < 20000; ++i) frame = gather();
    Out(actor).mState->mIsWipingOut = false;
    const uint32_t after = gather();
    Out(actor).mState->mIsWipingOut = true;
    gather();
    const uint32_t again = gather();
    gather();
    const struct {
        uint32_t frame;
        uint32_t count;
    } cases[] = {{frame, 20000 % 16384}, {after, 0}, {again, 2}};
    for (const auto& c : cases) {
        store.RestoreData(c.frame, 1.0f, 1.0f, false);
        ASSERT_FALSE(mine.bytes.empty());
        EXPECT_EQ(Flags(mine.bytes).wipingOut, c.count) << c.frame;
    }
    store.DeregisterIRestoreable(SkaterProvideable::kProviderID);
}

TEST_F(SkaterRecordTest, TheShadowRayRunsOnSteps1And8And15AndTheResultIsKeptBetween) {
    // A roof 10 units above the origin, under the default sun (straight up).
    corvalo::tools::worlddata::LevelArenaDesc desc;
    desc.boxes = {{{5, 0.5f, 5}, {0, 10, 0}}};
    desc.instances = {{"roof", {0}}};
    ASSERT_NE(LoadArena(0x9301, corvalo::tools::worlddata::BuildLevelArena(0x9301, desc).file), nullptr);
    cMsgAssetSimRegArena reg(0x9301);
    sim.Post(reg);
    Step();
    Vyk::Actor& actor = Spawn(0);
    Affine& root = Out(actor).mSkeleton->mSkeletonRootMatrix;
    std::vector<uint32_t> frames;
    for (int step = 1; step <= 16; ++step) {
        // Under the roof for the first step, in the open from step 2, under it again from step 9.
        root.wAxis = step == 1 || step >= 9 ? SkaterProvideable::Vec3(0, 0, 0) : SkaterProvideable::Vec3(50, 0, 0);
        frames.push_back(Step());
    }
    std::string got;
    for (size_t i = 0; i + 1 < frames.size(); ++i) got += Flags(Restore(frames[i])).shadow ? 'S' : '.';
    EXPECT_EQ(got, "SSSSSSS.......S") << "tested on steps 1, 8 and 15";
}

}  // namespace

// Databases larger than the rig the physics took its pose for: the record reads the pose only as
// far as the pose goes, records the identity beyond it, and says so once.
TEST_F(SkaterRecordTest, BonesPastThePhysicsPoseRecordTheIdentityReportedOnce) {
    // A 40-bone body list over a 24-bone buffer whose record says 12 bones: reading by the
    // database's count would run past the buffer.
    dataMan->DeregisterIRestoreable(SkaterProvideable::kProviderID);
    simulation.Purge();
    PutAnimation(PresentationDB(true), BodyDB(32));
    simulation.Init(dataMan, nullptr, kStep, &sim, &pres, manager);
    ASSERT_TRUE(simulation.IsInitialised());
    dataMan->RegisterIRestoreable(SkaterProvideable::kProviderID, &reader);
    const SkaterProvideable& provider = *simulation.GetSkaterProvideable();
    ASSERT_EQ(provider.GetRotatedBones().size(), 40u);
    Vyk::Actor& actor = Spawn(0);
    Vyk::Physics::AnimOutPhysIn& record = *actor.GetAnimOutPhysIn();
    ASSERT_LT(record.mSize, 40);
    ASSERT_GE(record.mSize, 12);
    // Every bone of the buffer a half turn about x, so a bone read past the pose would show it.
    for (int32_t b = 0; b < record.mSize; ++b) record.localPoseBuffer[b] = Affine(1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    record.mSize = 12;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::vector<uint8_t>& b = StepAndRead();
        const Flags f(b);
        ASSERT_EQ(b.size(), f.pose + 40u * 8 + 2 * 6) << "every listed bone recorded";
        const std::span<const uint8_t> q = provider.GetRotatedBones();
        for (size_t i = 0; i < q.size(); ++i) {
            const int16_t x = Half(b, f.pose + 8 * i), w = Half(b, f.pose + 8 * i + 6);
            if (q[i] < 12) EXPECT_EQ(std::abs(x), 32767) << "bone " << int(q[i]) << " as posed";
            else EXPECT_EQ(w, 32767) << "bone " << int(q[i]) << " past the pose: the identity";
        }
        EXPECT_EQ(Float(b, 16), -1.0f) << "the hips (bone 1) as posed";
        EXPECT_EQ(provider.GetFaultsReported(), uint32_t(SkaterProvideable::kBonePastPose));
    }
}
