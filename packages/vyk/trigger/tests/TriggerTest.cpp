#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "tools/worlddata/LevelArena.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeManager.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Trigger = LevelArenaDesc::Trigger;
using Vector3 = zt::collision::Vector3;
using Matrix = zt::collision::Matrix44Affine;
using didarez::tTriggerInstance;
namespace Utils = Vyk::TriggerVolumeUtils;

class ScriptedTester : public Vyk::cTriggerTester {
public:
    bool IsValid() const override { return valid; }
    int GetID() const override { return id; }
    Vector3 GetBasePosition() const override { return at; }
    Vector3 GetTopPosition() const override { return at + Vector3(0, 1.8f, 0); }
    Vector3 GetCentreOfMass() const override { return at + Vector3(0, 1, 0); }
    bool valid = true;
    int id = 0;
    Vector3 at{0, 0, 0};
};

class ScriptedTesters : public Vyk::cTriggerTesterManager {
public:
    explicit ScriptedTesters(uint32_t n) : testers(n) {
        for (uint32_t i = 0; i < n; ++i) testers[i].id = int(i), testers[i].at = Vector3(-50, 0, -50);
    }
    uint32_t GetTesterCount() const override { return uint32_t(testers.size()); }
    const Vyk::cTriggerTester* GetTester(uint32_t i) const override { return i < testers.size() ? &testers[i] : nullptr; }
    std::vector<ScriptedTester> testers;
};

Trigger Make(const char* name, uint32_t type, std::array<float, 3> min, std::array<float, 3> max) {
    Trigger t(name);
    t.type = type;
    t.min = min;
    t.max = max;
    return t;
}

struct Sent {
    bool enter;
    uint64_t id;
    int player;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Sent& s) {
    return o << (s.enter ? "enter " : "exit ") << std::hex << s.id << std::dec << " p" << s.player;
}

class TriggerTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        enterHandle.Set(broadcaster.AddHandler<cMsgTriggerEnterCollision, TriggerTest, TriggerTest>(this, &TriggerTest::OnEnter, 0));
        exitHandle.Set(broadcaster.AddHandler<cMsgTriggerExitCollision, TriggerTest, TriggerTest>(this, &TriggerTest::OnExit, 0));
    }
    void TearDown() override {
        triggers.DeInit(allocator);
        enterHandle.Release();
        exitHandle.Release();
        GameAssetTest::TearDown();
    }
    void OnEnter(const cMsgTriggerEnterCollision& m) { sent.push_back({true, m.fVolumeID, m.fPlayerID}); }
    void OnExit(const cMsgTriggerExitCollision& m) { sent.push_back({false, m.fVolumeID, m.fPlayerID}); }

    // Loads the triggers of a fixture arena; instances come back in their stored order.
    std::vector<const tTriggerInstance*> Load(const std::vector<Trigger>& list, uint64_t id = 0xA100) {
        LevelArenaDesc desc;
        desc.triggers = list;
        std::vector<const tTriggerInstance*> out;
        EXPECT_NE(LoadArena(id, BuildLevelArena(uint32_t(id), desc).file), nullptr);
        cArena* arena = manager->GetRegistryObject<cArena>(id);
        EXPECT_NE(arena, nullptr);
        if (!arena) return out;
        for (auto it = arena->Begin(kAssetType_WorldTriggerFull); it.Asset(); it.Next(kAssetType_WorldTriggerFull))
            out.push_back(static_cast<const tTriggerInstance*>(it.Asset()->mAssetData));
        return out;
    }
    void Start(uint32_t testerCount, const std::vector<const tTriggerInstance*>& list,
               const Vyk::cTriggerVolumeManager::Box& world = {0, 0, 0, 0, 0, 0}) {
        testers = ScriptedTesters(testerCount);
        triggers.Init(world, allocator, &testers, manager, &broadcaster);
        for (const tTriggerInstance* t : list) triggers.AddTriggerVolume(t);
    }
    // One step: the update, then the challenge queue's flush.
    std::vector<Sent> Step() {
        sent.clear();
        triggers.Update(1.0f / 60.0f);
        broadcaster.Dispatch();
        return sent;
    }
    std::vector<Sent> Flush() {
        sent.clear();
        broadcaster.Dispatch();
        return sent;
    }
    static std::vector<Sent> Pair(bool enter, const tTriggerInstance* t, int player) {
        return {{enter, uint64_t(t->m_uiGuid), player}, {enter, uint64_t(t->m_uiGuidLocal), player}};
    }
    static std::vector<Sent> Cat(std::vector<Sent> a, const std::vector<Sent>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    zt::IResourceAllocator* allocator = zt::GetDefaultAllocator();
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    Postrel::SmartHandle enterHandle, exitHandle;
    ScriptedTesters testers{0};
    Vyk::cTriggerVolumeManager triggers;
    std::vector<Sent> sent;
};

// ---- shapes and identities ----

TEST(TriggerShapes, TesterBoxAndUprightCapsule) {
    Utils::Box box;
    Utils::GenerateTesterBBox(Vector3(10, 0, -4), box);
    EXPECT_FLOAT_EQ(box.m_min.x, 9.71f);
    EXPECT_FLOAT_EQ(box.m_min.y, 0.0f);
    EXPECT_FLOAT_EQ(box.m_min.z, -4.29f);
    EXPECT_FLOAT_EQ(box.m_max.x, 10.29f);
    EXPECT_FLOAT_EQ(box.m_max.y, 1.74f);
    EXPECT_FLOAT_EQ(box.m_max.z, -3.71f);

    alignas(16) zt::collision::Volume capsule;
    Matrix m;
    Utils::GenerateTesterVolume(Vector3(0, 0, 0), Vector3(0, 1.8f, 0), Vector3(0, 1, 0), capsule, m);
    EXPECT_EQ(capsule.Type(), zt::collision::VOLUMETYPECAPSULE);
    EXPECT_FLOAT_EQ(float(capsule.radius), 0.34f);
    EXPECT_FLOAT_EQ(float(capsule.capsuleData.hh), 0.61f);
    EXPECT_FLOAT_EQ(m.wAxis.x, 0.0f);
    EXPECT_FLOAT_EQ(m.wAxis.y, 0.93f);
    EXPECT_FLOAT_EQ(m.wAxis.z, 0.0f);
    EXPECT_EQ(m.zAxis.y, -1.0f);
    EXPECT_FLOAT_EQ(m.xAxis.x * m.zAxis.x + m.xAxis.y * m.zAxis.y + m.xAxis.z * m.zAxis.z, 0.0f);
}

TEST(TriggerShapes, DegenerateTestersStillGetAnOrthonormalFrame) {
    const struct {
        Vector3 base, com;
    } cases[] = {
        {{1, 1, 0}, {0, 1, 0}},   // body along +x: the chosen axis is parallel
        {{0, 1, 1}, {0, 1, 0}},   // body along +z
        {{3, 3, 3}, {3, 3, 3}},   // base on the centre of mass: upright
    };
    for (const auto& c : cases) {
        alignas(16) zt::collision::Volume capsule;
        Matrix m;
        Utils::GenerateTesterVolume(c.base, c.base + Vector3(0, 1.8f, 0), c.com, capsule, m);
        const Vector3 axes[3] = {m.xAxis, m.yAxis, m.zAxis};
        for (int i = 0; i < 3; ++i) {
            const Vector3& a = axes[i];
            EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-5f) << i;
            for (int j = i + 1; j < 3; ++j)
                EXPECT_NEAR(a.x * axes[j].x + a.y * axes[j].y + a.z * axes[j].z, 0.0f, 1e-5f) << i << j;
        }
        EXPECT_TRUE(std::isfinite(m.wAxis.x) && std::isfinite(m.wAxis.y) && std::isfinite(m.wAxis.z));
    }
    alignas(16) zt::collision::Volume capsule;
    Matrix m;
    Utils::GenerateTesterVolume(Vector3(3, 3, 3), Vector3(3, 3, 3), Vector3(3, 3, 3), capsule, m);
    EXPECT_EQ(m.zAxis.y, -1.0f) << "a zero-length tester stands upright";
    EXPECT_GE(float(capsule.capsuleData.hh), 0.0f);
}

TEST(TriggerShapes, VolumeIdsRoundThroughDouble) {
    const uint64_t id = (1ull << 60) + (1ull << 36) + 1;  // direct rounding would go up a float step
    EXPECT_EQ(Utils::ConvertTriggerIDtoVolumeID(id), float(1ull << 60));
    EXPECT_EQ(Utils::ConvertTriggerIDtoVolumeID(12345), 12345.0f);
    EXPECT_TRUE(Utils::IsTriggerVolume((1ull << 40) + 1, float(1ull << 40))) << "same float form";
    EXPECT_FALSE(Utils::IsTriggerVolume(7, 8.0f));
    Vyk::Challenge::tTriggerVolumeInstanceID record{};
    record.VolumeID = (1ull << 40) + 1;
    EXPECT_TRUE(Utils::IsTriggerVolume((1ull << 40) + 1, record));
    EXPECT_FALSE(Utils::IsTriggerVolume(1ull << 40, record)) << "the record compares all 64 bits";
}

TEST_F(TriggerTest, IdentitiesCentresAndModelTests) {
    Trigger modelled = Make("modelled", 0, {20, 0, 0}, {24, 2, 4});
    modelled.volume = true;
    modelled.box = {{0.5f, 1, 0.5f}, {1, 1, 1}};
    modelled.origin = {20, 0, 0};
    Trigger plain = Make("plain", 0, {0, 0, 0}, {4, 2, 6});
    plain.guid = 100;
    plain.guidLocal = 200;
    const auto t = Load({plain, modelled});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(Utils::IsTriggerVolume(*t[0], 200.0f)) << "the local id matches too";
    EXPECT_TRUE(Utils::IsTriggerVolume(*t[0], 100.0f));
    EXPECT_FALSE(Utils::IsTriggerVolume(*t[0], 300.0f));

    const Vector3 centre = Utils::ComputeTriggerVolumeCenter(*t[0]);
    EXPECT_EQ(centre.x, 2.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(centre.z, 3.0f);
    EXPECT_EQ(Utils::GetTriggerBoundingVolume(*t[0]), nullptr);
    ASSERT_NE(Utils::GetTriggerBoundingVolume(*t[1]), nullptr);
    const Vector3 modelCentre = Utils::ComputeTriggerVolumeCenter(*t[1]);
    EXPECT_EQ(modelCentre.x, 21.0f) << "the volume's place inside the trigger's transform";
    EXPECT_EQ(modelCentre.z, 1.0f);

    Utils::Box inside, besideTheVolume;
    Utils::GenerateTesterBBox(Vector3(21, 0, 1), inside);
    Utils::GenerateTesterBBox(Vector3(23.5f, 0, 3.5f), besideTheVolume);
    for (bool without : {true, false}) {
        EXPECT_EQ(Utils::IsColldingWithTriggerVolume(inside, *t[0], without, nullptr, allocator), without);
        EXPECT_TRUE(Utils::IsColldingWithTriggerVolume(inside, *t[1], without, nullptr, allocator));
        EXPECT_FALSE(Utils::IsColldingWithTriggerVolume(besideTheVolume, *t[1], without, nullptr, allocator));
    }
}

// ---- the message group ----

TEST_F(TriggerTest, StandingInATriggerGivesOneEnterPairThenOneExitPair) {
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2})});
    Start(1, t);
    EXPECT_TRUE(Step().empty());
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    EXPECT_TRUE(Step().empty());
    testers.testers[0].at = Vector3(1.5f, 0, 1);
    EXPECT_TRUE(Step().empty()) << "still inside";
    testers.testers[0].at = Vector3(8, 0, 1);
    EXPECT_EQ(Step(), Pair(false, t[0], 0));
    EXPECT_TRUE(Step().empty());
}

TEST_F(TriggerTest, EntersComeBeforeExitsInOneStep) {
    // Challenge slots: a 0, b 1, far 2, c 3.
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2}), Make("b", 0, {10, 0, 0}, {12, 2, 2}),
                         Make("far", 0, {40, 0, 0}, {42, 2, 2}), Make("c", 0, {14, 0, 0}, {16, 2, 2})});
    Start(1, t);
    testers.testers[0].at = Vector3(11, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[1], 0));
    testers.testers[0].at = Vector3(15, 0, 1);
    EXPECT_EQ(Step(), Cat(Pair(true, t[3], 0), Pair(false, t[1], 0)));
}

TEST_F(TriggerTest, OnlyTheChallengeGroupSendsAndQueryGroupsHaveNoCollidingList) {
    const auto t = Load({Make("stairs", 1, {0, 0, 0}, {2, 2, 2}), Make("camera", 2, {0, 0, 0}, {2, 2, 2}),
                         Make("zone", 7, {0, 0, 0}, {2, 2, 2})});
    Start(1, t);
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[2], 0)) << "any other type is a Challenge trigger";
    Vyk::cTriggerVolumeGroup::tTriggerList list;
    list.push_back(t[0]);
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Stairs).GetCollidingTriggers(list, 0);
    EXPECT_TRUE(list.empty());
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Camera).GetCollidingTriggers(list, 0);
    EXPECT_TRUE(list.empty());
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetCollidingTriggers(list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], t[2]);
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetCollidingTriggers(list, 5);
    EXPECT_TRUE(list.empty()) << "no tester has id 5";
    Vyk::cTriggerVolumeGroup::tCollisionInfo info;
    Utils::Box box;
    Utils::GenerateTesterBBox(Vector3(1, 0, 1), box);
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Stairs).GetCollisions(box, info);
    EXPECT_EQ(info.Data.size(), 1u) << "query groups still answer queries";
}

TEST_F(TriggerTest, AnInvalidTesterKeepsItsStateUntilItIsValidAgain) {
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2})});
    Start(1, t);
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    testers.testers[0].valid = false;
    testers.testers[0].at = Vector3(9, 0, 9);
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(Step().empty());
    testers.testers[0].valid = true;
    EXPECT_EQ(Step(), Pair(false, t[0], 0));
}

TEST_F(TriggerTest, RemovingATriggerSendsThePendingExitsAtOnce) {
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2}), Make("b", 0, {0, 0, 0}, {2, 2, 2})});
    Start(3, t);
    testers.testers[0].at = Vector3(1, 0, 1);
    testers.testers[2].at = Vector3(1.2f, 0, 1);
    EXPECT_EQ(Step().size(), 8u);
    testers.testers[2].valid = false;
    triggers.RemoveTriggerVolume(t[0]);
    EXPECT_EQ(Flush(), Pair(false, t[0], 0)) << "invalid testers are not told";
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(triggers.GetTriggerCount(), 1u);
    EXPECT_EQ(triggers.GetTriggerInstanceFromLocalAssetID(uint64_t(t[0]->m_uiGuidLocal)), nullptr);
    EXPECT_EQ(triggers.GetTriggerInstanceFromLocalAssetID(uint64_t(t[1]->m_uiGuidLocal)), t[1]);
    triggers.RemoveTriggerVolume(t[0]);
    EXPECT_TRUE(Flush().empty()) << "a second removal finds nothing";
}

TEST_F(TriggerTest, ResettingATriggerGivesANewEnterPair) {
    Trigger a = Make("a", 0, {0, 0, 0}, {2, 2, 2});
    a.guid = 5000;
    const auto t = Load({a});
    Start(1, t);
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    triggers.ResetTriggerVolumeCollisionState(5000.0f);
    EXPECT_TRUE(Flush().empty()) << "nothing is sent by the reset itself";
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    triggers.ResetTriggerVolumeCollisionState(uint64_t(5000));
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    Vyk::Challenge::tTriggerVolumeInstanceID record{};
    record.VolumeID = 5000;
    triggers.ResetTriggerVolumeCollisionState(record);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    triggers.ResetTriggerVolumeCollisionState(4242.0f);  // unknown: nothing happens
    EXPECT_TRUE(Step().empty());
}

TEST_F(TriggerTest, TheTenthTesterIsNeverTested) {
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2})});
    Start(10, t);
    for (ScriptedTester& s : testers.testers) s.at = Vector3(1, 0, 1);
    const std::vector<Sent> got = Step();
    std::vector<Sent> expected;
    for (int i = 0; i < 9; ++i) expected = Cat(expected, Pair(true, t[0], i));
    EXPECT_EQ(got, expected);
    Vyk::cTriggerVolumeGroup::tTriggerList list;
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetCollidingTriggers(list, 9);
    EXPECT_TRUE(list.empty());
}

TEST_F(TriggerTest, WithoutATesterManagerOrBroadcasterNothingIsSent) {
    const auto t = Load({Make("a", 0, {0, 0, 0}, {2, 2, 2})});
    ScriptedTesters one(1);
    one.testers[0].at = Vector3(1, 0, 1);
    triggers.Init({0, 0, 0, 0, 0, 0}, allocator, &one, manager, nullptr);
    triggers.AddTriggerVolume(t[0]);
    triggers.Update(1.0f / 60.0f);
    EXPECT_TRUE(Flush().empty());
    Vyk::cTriggerVolumeGroup::tTriggerList list;
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetCollidingTriggers(list, 0);
    EXPECT_EQ(list.size(), 1u) << "collisions are still tracked";
}

TEST_F(TriggerTest, ModelsDecideInsideTheirBoxAndUnusableBoxesNeverMatch) {
    Trigger modelled = Make("modelled", 0, {20, 0, 0}, {24, 2, 4});
    modelled.volume = true;
    modelled.box = {{0.5f, 1, 0.5f}, {1, 1, 1}};
    modelled.origin = {20, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto t = Load({modelled, Make("nan", 0, {nan, 0, 0}, {2, 2, 2}), Make("inverted", 0, {2, 0, 0}, {0, 2, 2})});
    Start(1, t);
    testers.testers[0].at = Vector3(23.5f, 0, 3.5f);
    EXPECT_TRUE(Step().empty()) << "inside the box, beside the volume";
    testers.testers[0].at = Vector3(21, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(false, t[0], 0));
    EXPECT_EQ(triggers.GetTriggerCount(), 3u) << "held, but never found by a query";
}

// ---- the manager ----

TEST_F(TriggerTest, AZeroWorldBoxGivesTheDefaultAndAGivenOneIsKept) {
    Start(0, {});
    for (uint32_t g = 0; g < 3; ++g) {
        const auto& box = triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup(g)).GetTree().GetBoundingBox();
        EXPECT_EQ(box.m_min.x, -1000.0f);
        EXPECT_EQ(box.m_max.y, 1000.0f);
    }
    triggers.DeInit(allocator);
    triggers.Init({-5, -5, -5, 5, 5, 5}, allocator, &testers, manager, &broadcaster);
    EXPECT_EQ(triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Camera).GetTree().GetBoundingBox().m_max.x, 5.0f);
}

// The world's box comes once its collision is in, after the triggers: every group takes it and
// keeps its triggers in their slots, so a tester inside stays inside (no second enter) and one
// 1500 m out is met there. The zero box, as before a world has loaded, changes nothing.
TEST_F(TriggerTest, AWorldBoxGivenLaterKeepsEveryTriggerAndWhoIsInside) {
    const auto t = Load({Make("near", 0, {0, 0, 0}, {2, 2, 2}), Make("far", 0, {1500, 0, 0}, {1502, 2, 2}),
                         Make("stairs", 1, {1500, 0, 0}, {1502, 2, 2})});
    Start(1, t);
    Vyk::cTriggerVolumeTemporaryGroup* temporary = triggers.CreateTemporaryGroup("script", allocator);
    ASSERT_NE(temporary, nullptr);
    triggers.AddTriggerVolumeToGroup(temporary, t[1]);
    testers.testers[0].at = Vector3(1, 0, 1);
    EXPECT_EQ(Step(), Pair(true, t[0], 0));
    triggers.SetWorldBBox({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(triggers.GetWorldBBox().m_max.x, 1000.0f);
    triggers.SetWorldBBox({-2000, -10, -2000, 2000, 10, 2000});
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_EQ(triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup(g)).GetTree().GetBoundingBox().m_max.x, 2000.0f) << g;
    EXPECT_EQ(temporary->GetTree().GetBoundingBox().m_min.z, -2000.0f);
    EXPECT_EQ(triggers.GetTriggerCount(), 3u);
    EXPECT_TRUE(Step().empty()) << "still inside the near one";
    testers.testers[0].at = Vector3(1501, 0, 1);
    EXPECT_EQ(Step(), Cat(Pair(true, t[1], 0), Pair(false, t[0], 0)));
    Utils::Box box;
    Utils::GenerateTesterBBox(Vector3(1501, 0, 1), box);
    for (Vyk::cTriggerVolumeGroup* group : {&triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Stairs),
                                            static_cast<Vyk::cTriggerVolumeGroup*>(temporary)}) {
        Vyk::cTriggerVolumeGroup::tCollisionInfo info;
        group->GetCollisions(box, info);
        EXPECT_EQ(info.Data.size(), 1u);
    }
    triggers.DestroyTemporaryGroup(temporary, allocator);
}

TEST_F(TriggerTest, LookupsByFloatIdAndLocalId) {
    Trigger first = Make("first", 1, {0, 0, 0}, {1, 1, 1}), second = Make("second", 0, {0, 0, 0}, {1, 1, 1});
    Trigger third = Make("third", 0, {0, 0, 0}, {1, 1, 1});
    first.guid = (1ull << 40) + 1;   // Stairs group
    second.guid = (1ull << 40) + 2;  // Challenge slot 0
    third.guid = 1ull << 40;         // Challenge slot 1
    third.guidLocal = 77;
    Trigger twin = Make("twin", 2, {0, 0, 0}, {1, 1, 1});
    twin.guidLocal = 77;
    const auto t = Load({first, second, third, twin});
    Start(0, t);
    EXPECT_EQ(triggers.GetTriggerInstance(float(1ull << 40)), t[1]) << "group 0 first, lowest slot first";
    EXPECT_EQ(triggers.GetTriggerInstance(123.0f), nullptr);
    EXPECT_EQ(triggers.GetTriggerInstanceFromLocalAssetID(77), t[3]) << "the later instance keeps the key";
    EXPECT_EQ(triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetTriggerVolumeIndex(t[2]), 1u);
    EXPECT_EQ(triggers.GetTriggerCount(), 4u);
    EXPECT_EQ(triggers.GetLocalIdCount(), 3u);
}

TEST_F(TriggerTest, FullGroupsAndAFullLocalMapRefuseTheRest) {
    std::vector<Trigger> list;
    for (int i = 0; i < 257; ++i) list.push_back(Make("t", 0, {0, 0, 0}, {1, 1, 1}));
    const auto t = Load(list);
    ASSERT_EQ(t.size(), 257u);
    Start(1, t);
    EXPECT_EQ(triggers.GetTriggerCount(), 256u);
    EXPECT_EQ(triggers.GetLocalIdCount(), 256u);
    EXPECT_EQ(triggers.GetTriggerInstanceFromLocalAssetID(uint64_t(t[256]->m_uiGuidLocal)), nullptr);
    testers.testers[0].at = Vector3(0.5f, 0, 0.5f);
    EXPECT_EQ(Step().size(), 512u);
    Vyk::cTriggerVolumeGroup::tTriggerList colliding;
    triggers.GetStandardTriggerGroup(Vyk::eTriggerVolumeStandardGroup_Challenge).GetCollidingTriggers(colliding, 0);
    EXPECT_EQ(colliding.size(), 128u) << "the list holds 128";
    EXPECT_EQ(colliding[127], t[127]);
}

TEST_F(TriggerTest, TemporaryGroups) {
    Trigger a = Make("a", 0, {0, 0, 0}, {2, 2, 2});
    a.guid = 900;
    const auto t = Load({a});
    Start(1, t);
    Vyk::cTriggerVolumeTemporaryGroup* group = triggers.CreateTemporaryGroup("mine", allocator);
    ASSERT_NE(group, nullptr);
    triggers.AddTriggerVolumeToGroup(group, 900.0f);
    triggers.AddTriggerVolumeToGroup(group, 901.0f);  // unknown
    EXPECT_EQ(group->GetTriggerVolumeFromID(900.0f), t[0]);
    EXPECT_EQ(group->GetTree().GetEntryFillIndex(), 1u);
    triggers.RemoveTriggerVolumeFromGroup(group, 900.0f);
    EXPECT_EQ(group->GetTriggerVolumeFromID(900.0f), nullptr);
    triggers.AddTriggerVolumeToGroup(group, t[0]);
    triggers.RemoveTriggerVolume(t[0]);
    EXPECT_EQ(group->GetTriggerVolumeFromID(900.0f), nullptr) << "world data leaving leaves no pointer behind";

    std::vector<Vyk::cTriggerVolumeTemporaryGroup*> more;
    for (int i = 1; i < 16; ++i) more.push_back(triggers.CreateTemporaryGroup("more", allocator));
    for (auto* g : more) EXPECT_NE(g, nullptr);
    EXPECT_EQ(triggers.CreateTemporaryGroup("seventeenth", allocator), nullptr);
    EXPECT_EQ(triggers.GetTemporaryGroupCount(), 16u);

    triggers.DestroyTemporaryGroup(group, allocator);
    EXPECT_EQ(triggers.GetTemporaryGroupCount(), 15u);
    triggers.DestroyTemporaryGroup(group, allocator);  // a script destroying it twice: nothing happens
    triggers.AddTriggerVolumeToGroup(group, t[0]);
    EXPECT_EQ(triggers.GetTemporaryGroupCount(), 15u);
    for (auto* g : more) triggers.DestroyTemporaryGroup(g, allocator);
    EXPECT_EQ(triggers.GetTemporaryGroupCount(), 0u);
}

}  // namespace
