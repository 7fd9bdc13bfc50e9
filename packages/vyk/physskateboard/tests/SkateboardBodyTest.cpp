#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <cstring>
#include <limits>

#include "BoardTestSupport.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "scaffold/SyncLog.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Simulation.h"

namespace {

using namespace boardtest;
using zt::collision::Volume;
using BoardMath::Unit;

struct FreeCounts {
    uint32_t bodies, joints, drives;
    bool operator==(const FreeCounts&) const = default;
};
FreeCounts Free(BoardRig& rig) {
    const zt::physics::Simulation& s = *rig.world.GetJungle().GetZTSimulation();
    return {s.m_FreeRB_Count, s.m_FreeJT_Count, s.m_FreeDR_Count};
}

uint32_t Crc(const void* bytes, uint32_t count) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < count; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 16777619u;
    return h;
}

TEST(SkateboardBody, SettlesOnThePlaneWithinASecondOnFourWheels) {
    BoardRig rig;
    ASSERT_TRUE(rig.world.ok());
    rig.Steps(60);
    const SkateboardBody::CollisionInfo& c = rig.body().GetCollisionInfo();
    EXPECT_EQ(c.numWheelsInContact, 4);
    EXPECT_NEAR(c.averageGroundNormal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.averageGroundNormal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(c.averageGroundNormal.z, 0.0f, 1e-4f);
    EXPECT_LT(rig.Speed(), 0.05f);
    EXPECT_EQ(c.overallPhysicsSurfaceType, DecodeSurfaceID(level::kSkatePlaneSurface).mPhysics);
    // The line tests down from the wheel centres find the plane about a wheel radius below.
    const float r = rig.board->GetTuning().mWheels.mWheelRadius;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(c.wheelToGroundDist[k], r, 0.005f) << k;
        EXPECT_NEAR(c.lineTestNormal[k].y, 1.0f, 1e-4f) << k;
    }
    EXPECT_NEAR(c.wheelHeightToGround, r, 0.005f);
}

TEST(SkateboardBody, TheJointsAndHardDrivesAreOptional) {
    struct Case {
        bool joints, hard;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mTrucks.mUseTruckJoints = c.joints;
        t.mDeck.mHardDrives = c.hard;
        BoardRig rig(t);
        EXPECT_EQ(rig.body().mAssembly->m_numJoints, c.joints ? 6u : 0u);
        EXPECT_EQ(rig.body().GetTruckDriveDynamics(0).mLinear.mType,
                  c.hard ? zt::physics::HARD_DRIVE : zt::physics::SOFT_DRIVE);
        rig.Steps(60);
        EXPECT_EQ(rig.body().GetCollisionInfo().numWheelsInContact, 4) << c.joints << c.hard;
        EXPECT_LT(rig.Speed(), 0.1f) << c.joints << c.hard;
    }
}

TEST(SkateboardBody, OnTheKickerTheNormalIsTheRampsAndTheBoardRollsDown) {
    const Mat start = OnTheKicker(DefaultSkateboardTuning());
    BoardRig rig(DefaultSkateboardTuning(), &start);
    rig.Steps(20);
    const float a = level::kSkateKickerDegrees * BoardMath::kDegrees;
    const Vec3 ramp(0.0f, std::cos(a), -std::sin(a));
    const SkateboardBody::CollisionInfo& c = rig.body().GetCollisionInfo();
    EXPECT_EQ(c.numWheelsInContact, 4);
    EXPECT_NEAR(fpu::Dot(c.averageGroundNormal, ramp), 1.0f, 1e-3f);
    EXPECT_EQ(c.overallPhysicsSurfaceType, DecodeSurfaceID(level::kSkateKickerSurface).mPhysics);
    const float z = rig.DeckPosition().z;
    rig.Steps(20);
    EXPECT_LT(rig.DeckPosition().z, z - 0.1f);
    EXPECT_LT(rig.board->GetDeckVelocity().z, -0.5f);
}

TEST(SkateboardBody, WheelsAreSpheresWithoutAWidthAndCapsulesWithOne) {
    struct Case {
        float width;
        zt::collision::VolumeType type;
    };
    for (const Case& c : {Case{0.0f, zt::collision::VOLUMETYPESPHERE}, Case{0.03f, zt::collision::VOLUMETYPECAPSULE}}) {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mWheels.mWheelWidth = c.width;
        BoardRig rig(t);
        const Volume& w = *rig.body().GetWheelVolume();
        EXPECT_EQ(w.Type(), c.type) << c.width;
        EXPECT_EQ(uint32_t(w.groupID), 5u);
        EXPECT_FLOAT_EQ(float(w.radius), t.mWheels.mWheelRadius);
        if (c.type == zt::collision::VOLUMETYPECAPSULE) { EXPECT_FLOAT_EQ(float(w.capsuleData.hh), c.width / 2); }
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(rig.body().mAssembly->m_partList[k].m_volume, &w);
    }
}

TEST(SkateboardBody, TheDeckIsARoundedBoxTwoEdgeCapsulesAndTwoFansOfThickTriangles) {
    struct Case {
        int asked, built;
    };
    for (const Case& c : {Case{1, 1}, Case{4, 4}, Case{8, 8}, Case{0, 1}, Case{-3, 1}, Case{9, 8}, Case{1000, 8}}) {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mDeck.mKickTriangleCount = c.asked;
        BoardRig rig(t);
        SkateboardBody& b = rig.body();
        ASSERT_EQ(b.GetNumDeckVolumes(), uint32_t(2 * c.built + 3)) << c.asked;
        const float hy = t.mDeck.mDeckThickness / 2;
        EXPECT_EQ(b.GetDeckVolume(0)->Type(), zt::collision::VOLUMETYPEBOX);
        EXPECT_FLOAT_EQ(float(b.GetDeckVolume(0)->radius), 0.9f * hy);
        for (uint32_t i : {1u, 2u}) EXPECT_EQ(b.GetDeckVolume(i)->Type(), zt::collision::VOLUMETYPECAPSULE);
        for (uint32_t i = 3; i < b.GetNumDeckVolumes(); ++i) {
            const Volume& v = *b.GetDeckVolume(i);
            ASSERT_EQ(v.Type(), zt::collision::VOLUMETYPETRIANGLE) << i;
            EXPECT_EQ(uint32_t(v.m_flags), 0x1E1u | 0x2u | 0x200u) << i;
            EXPECT_FLOAT_EQ(float(v.triangleData.edgeCos0), 1.0f);
            EXPECT_FLOAT_EQ(float(v.triangleData.edgeCos1), -1.0f);
            EXPECT_FLOAT_EQ(float(v.triangleData.edgeCos2), 1.0f);
            EXPECT_FLOAT_EQ(float(v.radius), hy);
            // Odd volumes fan from the tail's centre, even ones from the nose's; both kick upwards.
            const Vec3 centre = v.GetRow(0);
            EXPECT_FLOAT_EQ(centre.z, (i % 2 ? -1.0f : 1.0f) * t.mDeck.mDeckBoxLength / 2) << i;
            EXPECT_GE(v.GetRow(1).y, -1e-6f);
            EXPECT_GE(v.GetRow(2).y, -1e-6f);
        }
        // Every part volume is an instance of the actor pipeline: 25 at most.
        EXPECT_LE(b.GetNumDeckVolumes() + 6, 25u);
    }
}

TEST(SkateboardBody, DeckGroupsSwitchOnlyTheirOwnVolumes) {
    SkateboardTuning t = DefaultSkateboardTuning();
    t.mDeck.mKickTriangleCount = 4;
    BoardRig rig(t);
    SkateboardBody& b = rig.body();
    struct Case {
        int group;
        std::vector<uint32_t> volumes;
    };
    const Case cases[] = {{1, {3, 5, 7, 9}}, {0, {4, 6, 8, 10}}, {2, {0, 1, 2}}};
    for (const Case& c : cases) {
        b.DeckCollisionSetEnabled(false, c.group);
        for (uint32_t i = 0; i < b.GetNumDeckVolumes(); ++i) {
            const bool inGroup = std::find(c.volumes.begin(), c.volumes.end(), i) != c.volumes.end();
            EXPECT_EQ(b.GetDeckVolume(i)->IsEnabled(), !inGroup) << "group " << c.group << " volume " << i;
        }
        EXPECT_FALSE(b.IsDeckGroupEnabled(c.group));
        b.DeckCollisionSetEnabled(true, c.group);
        for (uint32_t i = 0; i < b.GetNumDeckVolumes(); ++i) EXPECT_TRUE(b.GetDeckVolume(i)->IsEnabled());
    }
    b.DeckCollisionSetEnabled(false, 3);  // no such group: nothing changes
    for (uint32_t i = 0; i < b.GetNumDeckVolumes(); ++i) EXPECT_TRUE(b.GetDeckVolume(i)->IsEnabled());
}

TEST(SkateboardBody, TheWheelsVoteForTheBoardsSurface) {
    struct Case {
        std::array<int, 4> types;  // 0: that wheel is not in contact
        tPhysicsSurfaceType winner;
    };
    const Case cases[] = {
        {{3, 3, 2, 2}, ePhysicsSurfaceType_Rough},     // a tie goes to the lower number
        {{5, 0, 0, 0}, ePhysicsSurfaceType_VerySlow},
        {{0, 0, 0, 0}, ePhysicsSurfaceType_Smooth},    // no votes
        {{8, 8, 4, 1}, ePhysicsSurfaceType_Stair},
        {{9, 0, 31, 0}, ePhysicsSurfaceType_Smooth},   // types outside 1-8 do not vote
    };
    BoardRig rig;
    SkateboardBody& b = rig.body();
    for (const Case& c : cases) {
        SkateboardBody::CollisionInfo& info = b.GetCollisionInfo();
        for (int k = 0; k < 4; ++k) {
            info.inContact[k] = c.types[k] != 0;
            info.physicsSurfaceType[k] = tPhysicsSurfaceType(c.types[k]);
        }
        b.UpdatePostPhysics_ChoosePhysicsSurfaceType();
        EXPECT_EQ(info.overallPhysicsSurfaceType, c.winner) << c.types[0] << c.types[1] << c.types[2] << c.types[3];
    }
}

ContactInfo Contact(uint32_t part, const Vec3& normal, const Vec3& pos, uint32_t surface) {
    ContactInfo c;
    c.tag = part;
    c.normal = normal;
    c.pos = pos;
    c.surfaceID = surface;
    c.relativeVel = Vec3(1.0f, 0.0f, 0.0f);
    return c;
}

TEST(SkateboardBody, ContactsBecomeTheCollisionSummary) {
    BoardRig rig;
    SkateboardBody& b = rig.body();
    const float h = 1.0f / 60.0f;
    const Vec3 up(0.0f, 1.0f, 0.0f);

    // In the air: no contacts, the last valid normal stays, the time off the wheels grows.
    b.GetCollisionInfo().lastValidGroundNormal = Unit(Vec3(0.1f, 1.0f, 0.0f));
    for (int k = 0; k < 4; ++k) b.GetCollisionInfo().wheelToGroundDist[k] = 0.2f;
    ContactInfoList& list = rig.island.GetCollisions(&b);
    list.clear();
    b.UpdatePostPhysics(up, h);
    const SkateboardBody::CollisionInfo& c = b.GetCollisionInfo();
    EXPECT_EQ(c.averageGroundNormal.y, 1.0f);
    EXPECT_NEAR(c.lastValidGroundNormal.x, Unit(Vec3(0.1f, 1.0f, 0.0f)).x, 1e-6f);
    EXPECT_EQ(c.numWheelsInContact, 0);
    EXPECT_EQ(c.numPartsInContact, 0);
    EXPECT_FLOAT_EQ(b.GetTimeSinceWheelsTouching(), h);
    b.UpdatePostPhysics(up, h);
    EXPECT_FLOAT_EQ(b.GetTimeSinceWheelsTouching(), 2 * h);

    // Two contacts on wheel 0: the one whose normal has the larger y is kept, with its surface.
    list.clear();
    const Vec3 steep = Unit(Vec3(0.5f, 1.0f, 0.0f));
    const Vec3 flat(0.0f, 1.0f, 0.0f);
    list.push_back(Contact(0, steep, Vec3(1, 0, 0), 0x0081));
    list.push_back(Contact(0, flat, Vec3(2, 0, 0), 0x1385));
    list.push_back(Contact(0, steep, Vec3(3, 0, 0), 0x0102));
    b.UpdatePostPhysics(up, h);
    EXPECT_TRUE(c.inContact[0]);
    EXPECT_EQ(c.contactPos[0].x, 2.0f);
    EXPECT_EQ(c.audioSurfaceType[0], tAudioSurfaceType(5));
    EXPECT_EQ(c.physicsSurfaceType[0], tPhysicsSurfaceType(7));
    EXPECT_EQ(c.surfacePatternType[0], tSurfacePatternType(1));
    EXPECT_EQ(c.numWheelsInContact, 1);
    EXPECT_EQ(c.numPartsInContact, 1);
    EXPECT_EQ(b.GetTimeSinceWheelsTouching(), 0.0f);
    EXPECT_EQ(c.averageGroundNormal.y, 1.0f);
    EXPECT_EQ(c.lastValidGroundNormal.y, 1.0f);

    // Only the deck touches: its normal stands in, and the last valid normal is left alone.
    list.clear();
    list.push_back(Contact(kDeckPart, steep, Vec3(0, 0, 0), 0x0081));
    b.UpdatePostPhysics(up, h);
    EXPECT_NEAR(c.averageGroundNormal.x, steep.x, 1e-6f);
    EXPECT_EQ(c.lastValidGroundNormal.y, 1.0f);
    list.clear();
}

TEST(SkateboardBody, ForcedSteeringBlendsInOverAboutTenSteps) {
    BoardRig rig;
    SkateboardBody& b = rig.body();
    const float a = 0.3f;
    float last = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        b.SetForceTurnAngle(a, true, false);
        const float w = std::min(float(i) / 60.0f / 0.165f, 1.0f);
        EXPECT_NEAR(b.GetTurnAngleFront(), (1.0f - w) * last + w * a, 1e-6f) << i;
        EXPECT_GT(b.GetTurnAngleFront(), last);
        if (i < 10) { EXPECT_LT(b.GetTurnAngleFront(), a) << i; }  // the timer is still below 0.165 s
        last = b.GetTurnAngleFront();
        EXPECT_EQ(b.GetTurnAngleBack(), 0.0f);
    }
    EXPECT_FLOAT_EQ(b.GetTurnAngleFront(), a);
    b.SetForceTurnAngle(2 * a, true, false);  // past the blend time the angle is taken as it is
    EXPECT_EQ(b.GetTurnAngleFront(), 2 * a);
    b.SetForceTurnAngle(a, true, false);
    EXPECT_TRUE(b.IsForceTurn());
    b.SetForceTurnAngle(a, false, false);  // the timer is reset, the angle kept
    EXPECT_EQ(b.GetTurnAngleFront(), a);
    b.SetForceTurnAngle(a, false, false);
    EXPECT_FLOAT_EQ(b.GetTurnAngleFront(), a * 0.983f);
}

TEST(SkateboardBody, ContactForceSaturatesAtAnAccelerationOf800) {
    BoardRig rig;
    SkateboardBody& b = rig.body();
    struct Case {
        float acceleration;
        bool inContact;
        float force;
    };
    for (const Case& c : {Case{0, true, 0}, Case{400, true, 0.5f}, Case{-400, true, 0.5f}, Case{800, true, 1},
                          Case{5000, true, 1}, Case{800, false, 0}}) {
        SkateboardBody::CollisionInfo& info = b.GetCollisionInfo();
        info.inContact[kDeckPart] = c.inContact;
        info.contactNormal[kDeckPart] = Vec3(0, 1, 0);
        info.acceleration[kDeckPart] = Vec3(3, c.acceleration, 0);
        EXPECT_FLOAT_EQ(b.GetPartContactForce(kDeckPart), c.force) << c.acceleration;
    }
}

TEST(SkateboardBody, MassesThatAreNotPositiveTakeTheVolumesAndGetMassNeverDividesByZero) {
    for (float m : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mDeck.mDeckMass = t.mTrucks.mTruckMass = t.mWheels.mWheelMass = m;
        BoardRig rig(t);
        const float mass = rig.body().GetMass();
        EXPECT_TRUE(std::isfinite(mass) && mass > 0.0f) << m;
    }
    BoardRig rig;
    const float expected = rig.board->GetTuning().mDeck.mDeckMass + 2 * rig.board->GetTuning().mTrucks.mTruckMass +
                           4 * rig.board->GetTuning().mWheels.mWheelMass;
    EXPECT_NEAR(rig.body().GetMass(), expected, 1e-4f);
}

TEST(SkateboardBody, ContactCommandsFromPeersAreCheckedBeforeTheyReachTheWorld) {
    Vyk::CommandManager commands;
    SkateboardBody::sCommandManager = &commands;
    BoardRig rig;
    SkateboardBody& b = rig.body();
    EXPECT_EQ(b.GetReceiverID(), uint32_t(rig.world.GetOwner().GetPlayerID()) + 50u);
    EXPECT_EQ(commands.GetReceiverCount(), 1u);

    auto half = [](float f) -> uint16_t {  // the few values the commands need, as binary16
        if (std::isnan(f)) return 0x7e00;
        if (std::isinf(f)) return 0x7c00;
        return f == 1.0f ? 0x3c00 : 0;
    };
    auto contact = [&](float x) {
        Vyk::Command c;
        c.mType = Vyk::kCommand_Contact;
        c.mReceiverID = b.GetReceiverID();
        const uint16_t words[6] = {half(x), 0, 0, 0, half(1.0f), 0};
        for (int i = 0; i < 6; ++i) c.mData[2 * i] = uint8_t(words[i] >> 8), c.mData[2 * i + 1] = uint8_t(words[i]);
        c.mDataSize = 13;
        return c;
    };
    struct Case {
        float x;
        int added;
    };
    for (const Case& c : {Case{1.0f, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                          Case{std::numeric_limits<float>::infinity(), 0}}) {
        rig.island.networkContacts = 0;
        commands.DoCommand(contact(c.x), false);
        EXPECT_EQ(rig.island.networkContacts, c.added) << c.x;
    }
    // A list longer than the payload can hold: at most 25 pairs.
    Vyk::Command list;
    list.mType = Vyk::kCommand_SkateboardContacts;
    list.mReceiverID = b.GetReceiverID();
    list.mDataSize = Vyk::Command::kMaxDataSize;
    rig.island.networkContacts = 0;
    commands.DoCommand(list, false);
    EXPECT_LE(rig.island.networkContacts, 25);
    EXPECT_GT(rig.island.networkContacts, 0);
    // Other command types are not the board's.
    Vyk::Command other = contact(1.0f);
    other.mType = Vyk::kCommand_SkeletonContacts;
    rig.island.networkContacts = 0;
    commands.DoCommand(other, false);
    EXPECT_EQ(rig.island.networkContacts, 0);

    rig.board.reset();
    EXPECT_EQ(commands.GetReceiverCount(), 0u);
    SkateboardBody::sCommandManager = nullptr;
}

TEST(SkateboardBody, ReloadsAndDestructionGiveBackEverythingTheBoardTook) {
    BoardRig rig;
    // A board with its wheel drives (the default tuning asks for none).
    const Mat at = rig.board->GetTransform();
    rig.board.reset();
    SkateboardTuning asking = DefaultSkateboardTuning();
    asking.mWheels.mUseWheelDrives = true;
    rig.board = std::make_unique<Skateboard>(nullptr, &rig.world.GetOwner(), rig.island, &rig.input, &rig.reckoning,
                                             &rig.pumping, at, asking);
    const FreeCounts before = Free(rig);
    for (int i = 0; i < 10; ++i) {
        rig.board->Reload();
        rig.Step();
        EXPECT_EQ(Free(rig), before) << i;
    }
    rig.board.reset();
    // Seven parts, the hook, six joints, two truck drives, four wheel drives and the hook drive.
    const FreeCounts after = Free(rig);
    EXPECT_EQ(after.bodies, before.bodies + 8);
    EXPECT_EQ(after.joints, before.joints + 6);
    EXPECT_EQ(after.drives, before.drives + 7);
}

// Two free-falling spheres far from the level whose drives take up the simulation's room.
struct DriveHog {
    explicit DriveHog(BoardRig& rig)
        : sim(*rig.world.GetJungle().GetZTSimulation()),
          body("hog", {jungletest::PartSpec{Sphere(), Vec3(500, 50, 500)}, jungletest::PartSpec{Sphere(), Vec3(502, 50, 500)}}) {
        rig.world.GetJungle().AddSkaterBody(&body, 0);
    }
    static Volume Sphere() {
        Volume v(zt::collision::VOLUMETYPESPHERE);
        v.radius = 0.1f;
        return v;
    }
    // Leaves exactly `leave` drives free.
    void Leave(uint32_t leave) {
        while (sim.m_FreeDR_Count > leave) {
            frames.emplace_back();
            dynamics.emplace_back();
            ASSERT_TRUE(sim.AddDrive(body.Rigid(0), body.Rigid(1), &frames.back(), &dynamics.back()));
        }
    }
    zt::physics::Simulation& sim;
    jungletest::PartsBody body;
    std::deque<zt::physics::DriveFrames> frames;
    std::deque<zt::physics::DriveDynamics> dynamics;
};

TEST(SkateboardBody, WithoutRoomForTheWheelDrivesTheBoardIsBuiltWithoutThem) {
    BoardRig rig;
    DriveHog hog(rig);
    const Mat at = rig.board->GetTransform();
    rig.board.reset();
    // Room for the two truck drives, two of the four wheel drives and the hook.
    hog.Leave(5);
    SkateboardTuning asking = DefaultSkateboardTuning();
    asking.mWheels.mUseWheelDrives = true;
    rig.board = std::make_unique<Skateboard>(nullptr, &rig.world.GetOwner(), rig.island, &rig.input, &rig.reckoning,
                                             &rig.pumping, at, asking);
    EXPECT_FALSE(rig.body().HasWheelDrives());
    EXPECT_EQ(rig.body().GetNumDrives(), 2);
    EXPECT_EQ(hog.sim.m_FreeDR_Count, 2u);
    rig.Steps(30);
    EXPECT_EQ(rig.body().GetCollisionInfo().numWheelsInContact, 4);
}

TEST(SkateboardBodyDeathTest, ABoardTheWorldRefusesIsFatalAndNamesWhatWasFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BoardRig rig;
            DriveHog hog(rig);
            rig.board.reset();
            hog.Leave(1);
            rig.board = std::make_unique<Skateboard>(nullptr, &rig.world.GetOwner(), rig.island, &rig.input,
                                                     &rig.reckoning, &rig.pumping, Identity(), DefaultSkateboardTuning());
        },
        "refused a truck drive \\(free bodies [0-9]+, joints [0-9]+, drives 0\\)");
}

TEST(SkateboardBody, TwoRunsGiveTheSameSyncLog) {
    auto run = [] {
        BoardRig rig;
        Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Crc);
        for (int s = 0; s < 90; ++s) {
            rig.input.mIsPhysicallyPushing = s < 40;
            rig.input.mAnimPushSpeed = 4.0f;
            rig.Step([](Skateboard& b) {
                b.AddSkateboardForce(kPushForce, b.Toolkit_CalcPushAcceleration());
                b.UpdateSteeringTilt(0.2f);
            });
            rig.board->GetSyncLog(log);
        }
        return log.GetCRC();
    };
    const uint32_t first = run();
    EXPECT_EQ(run(), first);
    EXPECT_NE(first, 0u);
}

}  // namespace
