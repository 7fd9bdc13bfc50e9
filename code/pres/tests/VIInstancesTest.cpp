// The visual indicators and the compass over the disc's own indicator models (the ribbon arena's
// description, built by the level builder): the models a ribbon's name picks, the markers' arrows
// by distance and kind, trigger boxes and their posts, what a cutscene, a replay or the editor
// leaves out, and the compass's objective, heading and fade.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code/pres/PresentationImpl.h"
#include "code/pres/timecontrollers/ReplayEditorTimeController.h"
#include "dataman/DataMan.h"
#include "dataman/tests/DataManTestSupport.h"
#include "didarez/WorldRegions.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "vykrender/RenderUtil.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using Impl = Vyk::Presentation::Implementation;
using Affine = Impl::VIAffine;
using Vec3 = Impl::VIVec3;
using Vyk::Render::Deferred::LayerMemory;
namespace Chal = Vyk::Challenge;
constexpr float kPi = 3.14159265f;

Affine At(float x, float y, float z) {
    Affine m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    m.wAxis = {x, y, z};
    return m;
}

// A camera at `eye` looking along `forward` (unit), y up.
Affine Camera(const Vec3& eye, const Vec3& forward) {
    Affine m = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    m.zAxis = forward;
    m.wAxis = eye;
    return m;
}

Chal::cLocationItem Location(Chal::eVykChallengeIndicators kind, float x, float y, float z, bool enabled = true) {
    Chal::cLocationItem item;
    item.Transform = At(x, y, z);
    item.IndicatorData = kind;
    item.Enabled = enabled;
    return item;
}

// A trigger at `at` whose collision model is one box volume of half extents `half`, placed at
// `offset` inside the trigger; in console memory, as the records the arenas hold.
struct BoxTrigger {
    struct Parts {
        Parts() : volume(zt::collision::VOLUMETYPEBOX) {}
        zt::collision::Volume volume;
        didarez::tCModelData model;
        didarez::tTriggerInstance trigger{};
    };
    BoxTrigger(const Vec3& at, const Vec3& half, const Vec3& offset)
        : parts(new (dizov::kMemCategory_System, "BoxTrigger", 0) Parts) {
        zt::collision::Volume& volume = parts->volume;
        volume.boxData.hx = half.x, volume.boxData.hy = half.y, volume.boxData.hz = half.z;
        volume.SetTransform(At(offset.x, offset.y, offset.z));
        parts->model.m_BoundingVolume.m_Ptr = static_cast<void*>(&volume);
        didarez::tAffine& m = parts->trigger.m_TransformMatrix;
        m.xAxis.x = 1.0f, m.yAxis.y = 1.0f, m.zAxis.z = 1.0f;
        m.wAxis.x = at.x, m.wAxis.y = at.y, m.wAxis.z = at.z;
        parts->trigger.m_pCModel = &parts->model;
    }
    ~BoxTrigger() { dizov::Delete(parts); }
    BoxTrigger(const BoxTrigger&) = delete;
    BoxTrigger& operator=(const BoxTrigger&) = delete;
    Chal::cTriggerItem Item(Chal::eVykChallengeIndicators kind) const {
        Chal::cTriggerItem item;
        item.TriggerData = &parts->trigger;
        item.IndicatorData = kind;
        item.Enabled = 1;
        return item;
    }
    Parts* parts;
};

// The ribbon arena's indicator models, as the disc builds them, registered with a presentation.
class Indicators : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = std::string(CORVALO_SOURCE_DIR) + "/tools/disc/level";
        std::string text, error;
        ASSERT_TRUE(corvalo::tools::ReadHostFile(folder + "/visual_treatments.xml", text));
        ASSERT_TRUE(corvalo::tools::level::BuildLevel(text, folder, files, error)) << error;
        // The console storage (and the arena registry with it) comes first, before the memory
        // categories take the rest of MEM2; the types are registered into the open registry.
        if (const char* why = arena.Place(files.models.data(), files.models.size())) FAIL() << why;
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        if (const char* why = arena.Fixup()) FAIL() << why;
        pres = std::make_unique<Impl>(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
        const auto* toc = static_cast<didarez::tTableOfContents*>(arena.arena()->IdToObject(files.modelToc));
        ASSERT_NE(toc, nullptr);
        const uint64_t key = corvalo::tools::level::LevelObjectKey(files.name, "instances", "Instances");
        for (uint32_t i = 0; i < toc->m_uiItemsCount; ++i)
            if (uint64_t(toc->m_pArray.get()[i].m_uiGuid) == key)
                list = static_cast<didarez::tInstanceData*>(toc->m_pArray.get()[i].m_pObject.get());
        ASSERT_NE(list, nullptr);
        if (!LayerMemory::GetBufferSize()) { ASSERT_TRUE(LayerMemory::InitBuffer(0x40000)); }
        LayerMemory::Reset();
        for (uint32_t i = 0; i < list->m_uiNumInstances; ++i) {
            const didarez::tInstance& instance = list->m_Instances.get()[i];
            pres->RegisterVIModel(assman::cAssetID(uint64_t(instance.m_uiGuid)), &instance);
        }
    }
    void TearDown() override {
        pres.reset();
        LayerMemory::Reset();
    }
    const didarez::tInstance* Named(const char* name) const {
        for (uint32_t i = 0; i < list->m_uiNumInstances; ++i)
            if (std::string(list->m_Instances.get()[i].m_Name.Get()) == name) return &list->m_Instances.get()[i];
        return nullptr;
    }
    // The indicator packets filed so far.
    std::vector<const Vyk::Render::Deferred::VIPacket*> Packets() const {
        const auto& layer = pres->mDeferredMan.m_VILayer;
        return {layer.m_packets, layer.m_packets + layer.GetHeldCount()};
    }
    void Purge() {
        pres->mDeferredMan.PurgePackets();
        LayerMemory::Reset();
    }

    corvalo::tools::level::LevelFiles files;
    corvalo::tools::arena::ArenaFileLoader arena;
    didarez::tInstanceData* list = nullptr;
    std::unique_ptr<Impl> pres;
};

TEST_F(Indicators, RecordsStartAsTheirDefaultsAndTheListsGrowPastTheirFixedPart) {
    const Vyk::tVIArrowInstance arrow;
    const Vyk::tVIBoxInstance box;
    EXPECT_EQ(arrow.m_Type, Vyk::kVIInstanceType_Max);
    EXPECT_EQ(arrow.m_TransformMatrix.xAxis.x, 1.0f);
    EXPECT_EQ(arrow.m_TransformMatrix.wAxis.z, 0.0f);
    EXPECT_EQ(arrow.m_Color.a, 255);
    EXPECT_EQ(box.m_Size.y, 1.0f);
    EXPECT_EQ(box.m_PostCount, 2);
    EXPECT_EQ(box.m_Color.r, 255);
    for (uint32_t i = 0; i < Impl::kVIListCapacity + 3; ++i) {
        pres->AddVIArrowInstance(Vyk::kVIInstanceType_Obstacle, At(float(i), 0, 0), {1, 2, 3, 4});
        pres->AddVIBoxInstance(Vyk::kVIInstanceType_SpotGate, At(0, float(i), 0), {1, 2, 3}, {5, 6, 7, 8}, 4);
    }
    EXPECT_EQ(pres->m_uiVIArrowInstances, Impl::kVIListCapacity + 3);
    EXPECT_EQ(pres->m_uiVIBoxInstances, Impl::kVIListCapacity + 3);
    EXPECT_EQ(pres->m_vVIArrowInstances.back().m_TransformMatrix.wAxis.x, float(Impl::kVIListCapacity + 2));
    pres->ClearVIInstances();
    EXPECT_EQ(pres->m_uiVIArrowInstances + pres->m_uiVIBoxInstances, 0u);
    EXPECT_TRUE(pres->m_vVIArrowInstances.empty() && pres->m_vVIBoxInstances.empty());
}

TEST_F(Indicators, RibbonNamesPickEachTypesModelAndPost) {
    const struct {
        Vyk::eVIInstanceType type;
        const char* model;
        const char* post;
    } rows[] = {{Vyk::kVIInstanceType_SignUp, "poi00", "poi00"},
                {Vyk::kVIInstanceType_Obstacle, "oi000", "oi000"},
                {Vyk::kVIInstanceType_RaceGate, "rg000", "post2"},
                {Vyk::kVIInstanceType_SpotGate, "sg000", "post3"},
                {Vyk::kVIInstanceType_ChallengeBoundary, nullptr, nullptr},
                {Vyk::kVIInstanceType_FollowTheLeader, nullptr, nullptr}};
    for (const auto& r : rows) {
        EXPECT_EQ(pres->mVIModel[r.type], r.model ? Named(r.model) : nullptr) << r.type;
        EXPECT_EQ(pres->mVIPostModel[r.type], r.post ? Named(r.post) : nullptr) << r.type;
        const bool valid = uint64_t(pres->mVIAssetID[r.type]) != uint64_t(assman::kInvalidAssetID);
        EXPECT_EQ(valid, r.model != nullptr) << r.type;
    }
    // A post registered before its gate stays the gate's post.
    Impl other(nullptr, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    other.RegisterVIModel(assman::cAssetID(uint64_t(7)), Named("post2"));
    other.RegisterVIModel(assman::cAssetID(uint64_t(8)), Named("rg000"));
    EXPECT_EQ(other.mVIPostModel[Vyk::kVIInstanceType_RaceGate], Named("post2"));
    EXPECT_EQ(other.mVIModel[Vyk::kVIInstanceType_RaceGate], Named("rg000"));
    // The arena going takes its models with it; the ids stay.
    other.ForgetVIModel(Named("post2"));
    EXPECT_EQ(other.mVIPostModel[Vyk::kVIInstanceType_RaceGate], nullptr);
    EXPECT_EQ(uint64_t(other.mVIPostAssetID[Vyk::kVIInstanceType_RaceGate]), 7u);
}

TEST_F(Indicators, SignUpArrowsFaceTheCameraFadeWithDistanceAndGrowPast40Units) {
    const Affine camera = Camera({0, 0, 0}, {0, 0, 1});
    const Affine facing = pres->VIFacing(camera.zAxis);
    const struct {
        Chal::eVykChallengeIndicators kind;
        float distance;
        uint8_t alpha;
        float scale;
        Vyk::eVIInstanceType type;
    } rows[] = {
        {Chal::eVykChallengeIndicators_Signup_QRT, 20.0f, 199, 1.0f, Vyk::kVIInstanceType_SignUp},   // full at 20
        {Chal::eVykChallengeIndicators_Signup_QRT, 40.0f, 109, 1.0f, Vyk::kVIInstanceType_SignUp},   // 1 - 0.45
        {Chal::eVykChallengeIndicators_Signup_QRT, 61.0f, 19, 61.0f / 40, Vyk::kVIInstanceType_SignUp},  // a tenth
        {Chal::eVykChallengeIndicators_Signup_Mazzo, 10.0f, 255, 1.0f, Vyk::kVIInstanceType_SignUp},
        {Chal::eVykChallengeIndicators_Teleporter, 80.0f, 25, 0.7f * 2.0f, Vyk::kVIInstanceType_SignUp},
        {Chal::eVykChallengeIndicators_Obstacle, 80.0f, 140, 1.0f, Vyk::kVIInstanceType_Obstacle},  // 255 x 0.55
    };
    for (const auto& r : rows) {
        pres->ClearVIInstances();
        pres->AddLocationMarker(Location(r.kind, 0, 0, r.distance), camera.wAxis, facing, 0.55f);
        ASSERT_EQ(pres->m_uiVIArrowInstances, 1u) << r.kind << " at " << r.distance;
        const Vyk::tVIArrowInstance& a = pres->m_vVIArrowInstances[0];
        EXPECT_EQ(a.m_Type, r.type);
        EXPECT_EQ(a.m_Color.a, r.alpha) << r.kind << " at " << r.distance;
        // Facing the camera: the marker's third row points back at it, up stays up.
        EXPECT_NEAR(a.m_TransformMatrix.zAxis.z, -r.scale, 1e-5f) << r.distance;
        EXPECT_NEAR(a.m_TransformMatrix.yAxis.y, r.scale, 1e-5f) << r.distance;
        EXPECT_NEAR(a.m_TransformMatrix.xAxis.x, -r.scale, 1e-5f) << r.distance;
        EXPECT_EQ(a.m_TransformMatrix.wAxis.z, r.distance);
    }
    // Disabled markers and kinds that have no arrow at a location add nothing.
    pres->ClearVIInstances();
    pres->AddLocationMarker(Location(Chal::eVykChallengeIndicators_Signup_QRT, 0, 0, 5, false), camera.wAxis, facing, 1);
    pres->AddLocationMarker(Location(Chal::eVykChallengeIndicators_ChallengeBoundary, 0, 0, 5), camera.wAxis, facing, 1);
    EXPECT_EQ(pres->m_uiVIArrowInstances, 0u);
}

TEST_F(Indicators, ACameraLookingStraightDownKeepsTheLastFacing) {
    const Affine side = pres->VIFacing({1, 0, 0});
    EXPECT_NEAR(side.zAxis.x, -1.0f, 1e-6f);
    const Affine down = pres->VIFacing({0, -1, 0});
    const Affine nan = pres->VIFacing({std::nanf(""), 0, 0});
    for (const Affine* m : {&down, &nan}) {
        EXPECT_EQ(m->zAxis.x, side.zAxis.x);
        EXPECT_EQ(m->zAxis.z, side.zAxis.z);
        EXPECT_EQ(m->xAxis.z, side.xAxis.z);
        EXPECT_FALSE(std::isnan(m->xAxis.x + m->xAxis.z + m->zAxis.x + m->zAxis.z));
    }
}

TEST_F(Indicators, GateBoxesStretchTheModelAndStandTwoOrFourPosts) {
    const BoxTrigger gate({4, 0, -10}, {1, 2, 3}, {0, 2, 0});
    const struct {
        Chal::eVykChallengeIndicators kind;
        Vyk::eVIInstanceType type;
        int posts;
        float zScale;  // the box model's third row: stretched only with four posts
    } rows[] = {{Chal::eVykChallengeIndicators_RaceNextGate, Vyk::kVIInstanceType_RaceGate, 2, 1.0f},
                {Chal::eVykChallengeIndicators_SpotGates, Vyk::kVIInstanceType_SpotGate, 4, 6.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        Purge();
        pres->ClearVIInstances();
        pres->AddTriggerMarker(gate.Item(r.kind), 0.5f, 0.25f);
        ASSERT_EQ(pres->m_uiVIBoxInstances, 1u);
        const Vyk::tVIBoxInstance& b = pres->m_vVIBoxInstances[0];
        EXPECT_EQ(b.m_Type, r.type);
        EXPECT_EQ(b.m_PostCount, r.posts);
        EXPECT_EQ(b.m_Size.z, 3.0f);
        EXPECT_EQ(b.m_TransformMatrix.wAxis.y, 2.0f) << "the volume's place inside the trigger";
        EXPECT_EQ(pres->DrawVIInstances(), uint32_t(1 + r.posts));
        const auto packets = Packets();
        ASSERT_EQ(packets.size(), size_t(1 + r.posts));
        // The box model (half 0.5 each way, standing on y 0) over the volume: x by 2, y by 4,
        // from the volume's floor.
        const auto& box = packets[0]->m_transform;
        EXPECT_FLOAT_EQ(box[0][0], 2.0f);
        EXPECT_FLOAT_EQ(box[1][1], 4.0f);
        EXPECT_FLOAT_EQ(box[2][2], r.zScale);
        EXPECT_FLOAT_EQ(box[3][1], 0.0f);
        // The posts: the volume's height, at the box's ends or corners on its floor.
        for (int i = 1; i <= r.posts; ++i) {
            const auto& post = packets[size_t(i)]->m_transform;
            EXPECT_FLOAT_EQ(post[0][0], 1.0f) << i;
            EXPECT_FLOAT_EQ(post[1][1], 4.0f) << i;
            EXPECT_FLOAT_EQ(post[3][1], 0.0f) << i;
            EXPECT_FLOAT_EQ(std::fabs(post[3][0] - 4.0f), 1.0f) << i;
            EXPECT_FLOAT_EQ(std::fabs(post[3][2] + 10.0f), r.posts == 4 ? 3.0f : 0.0f) << i;
        }
        EXPECT_EQ(packets[0]->m_Color.a, r.posts == 4 ? 63 : 127);
    }
    // A type whose post model is gone is not drawn, nor a trigger without a collision model.
    Purge();
    pres->ClearVIInstances();
    pres->AddTriggerMarker(gate.Item(Chal::eVykChallengeIndicators_RaceGates), 1, 1);
    pres->mVIPostModel[Vyk::kVIInstanceType_RaceGate] = nullptr;
    EXPECT_EQ(pres->DrawVIInstances(), 0u);
    BoxTrigger bare({0, 0, 0}, {1, 1, 1}, {0, 0, 0});
    bare.parts->trigger.m_pCModel = nullptr;
    pres->ClearVIInstances();
    pres->AddTriggerMarker(bare.Item(Chal::eVykChallengeIndicators_SpotGates), 1, 1);
    EXPECT_EQ(pres->m_uiVIBoxInstances, 0u);
}

TEST_F(Indicators, ArrowsFileOnePacketPerMeshSortedByTheirDepth) {
    pres->AddVIArrowInstance(Vyk::kVIInstanceType_SignUp, At(0, 2, 0.5f), {0, 255, 0, 200});
    pres->AddVIArrowInstance(Vyk::kVIInstanceType_ChallengeBoundary, At(0, 2, 0.25f), {0, 255, 0, 200});  // no model
    pres->AddVIArrowInstance(Vyk::kVIInstanceType_Obstacle, At(0, 2, 5.0f), {0, 255, 0, 200});  // past the depth range
    EXPECT_EQ(pres->DrawVIInstances(), 2u);
    const auto packets = Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->m_Color.g, 255);
    EXPECT_EQ(packets[0]->m_Color.a, 200);
    EXPECT_EQ(packets[0]->m_transform[3][2], 0.5f);
    EXPECT_NE(packets[0]->m_pVB, nullptr);
    EXPECT_EQ(packets[0]->m_pDiffuseTexture, Vyk::RenderUtil::s_pTexture) << "the model's material has no picture";
    // Without the game camera the depth is z itself; beyond 1 it clamps to the nearest key.
    EXPECT_EQ(packets[0]->m_key, int32_t(uint32_t(int64_t(0.5 * -2147483648.0))));
    EXPECT_EQ(packets[1]->m_key, int32_t(uint32_t(int64_t(-2147483648.0))));
}

TEST(IndicatorsShown, NothingInAReplayOnlyWhatACutsceneLetsShowNoArrowsInTheEditor) {
    const struct {
        bool replay, cutscene, signUps, triggers, editor;
        bool arrows, boxes;
    } rows[] = {
        {false, false, false, false, false, true, true},  {true, false, false, false, false, false, false},
        {true, true, true, true, false, false, false},    {false, true, false, false, false, false, false},
        {false, true, true, false, false, true, false},   {false, true, false, true, false, false, true},
        {false, false, false, false, true, false, true},  {false, true, true, false, true, false, false},
    };
    for (const auto& r : rows) {
        bool arrows = !r.arrows, boxes = !r.boxes;
        EXPECT_EQ(Impl::VIShown(r.replay, r.cutscene, r.signUps, r.triggers, r.editor, arrows, boxes), r.arrows || r.boxes);
        EXPECT_EQ(arrows, r.arrows) << r.replay << r.cutscene << r.signUps << r.triggers << r.editor;
        EXPECT_EQ(boxes, r.boxes) << r.replay << r.cutscene << r.signUps << r.triggers << r.editor;
    }
}

TEST_F(Indicators, TheCompassAimsAtTheObstaclesTheNextGateOrTheFinish) {
    const Vec3 hips{0, 1, 0};
    const BoxTrigger gate({-20, 0, 0}, {1, 1, 1}, {0, 1, 0}), finish({0, 0, -20}, {1, 1, 1}, {0, 0, 0});
    const struct {
        const char* name;
        std::vector<Chal::cLocationItem> locations;
        std::vector<Chal::cTriggerItem> triggers;
        bool shown;
        Vec3 target;
    } rows[] = {
        {"nothing", {Location(Chal::eVykChallengeIndicators_Signup_QRT, 5, 0, 5)}, {}, false, hips},
        {"obstacles", {Location(Chal::eVykChallengeIndicators_Obstacle, 10, 0, 0), Location(Chal::eVykChallengeIndicators_Obstacle, 0, 0, 10)}, {}, true, {5, 0, 5}},
        {"a disabled obstacle", {Location(Chal::eVykChallengeIndicators_Obstacle, 10, 0, 0, false)}, {}, false, hips},
        {"the next gate", {Location(Chal::eVykChallengeIndicators_Obstacle, 10, 0, 0)}, {gate.Item(Chal::eVykChallengeIndicators_RaceNextGate)}, true, {-20, 1, 0}},
        {"the finish", {}, {finish.Item(Chal::eVykChallengeIndicators_SpotFinish)}, true, {0, 0, -20}},
    };
    for (const auto& r : rows) {
        Impl::CompassPick pick{hips, hips};
        for (const auto& l : r.locations) pick.Location(l);
        for (const auto& t : r.triggers) pick.Trigger(t);
        EXPECT_EQ(pres->TurnCompass(Camera({0, 2, -5}, {0, 0, 1}), hips, pick), r.shown) << r.name;
        if (!r.shown) continue;
        EXPECT_EQ(pres->m_vCompassTarget.x, r.target.x) << r.name;
        EXPECT_EQ(pres->m_vCompassTarget.y, r.target.y) << r.name;
        EXPECT_EQ(pres->m_vCompassTarget.z, r.target.z) << r.name;
    }
}

TEST_F(Indicators, TheHeadingEasesATenthOfTheWayTheShortWayRoundAndKeepsItOverTheTarget) {
    const struct {
        Vec3 d, f;
        float angle;
    } angles[] = {{{1, 0, 0}, {1, 0, 0}, 0.0f},
                  {{1, 0, 0}, {0, 0, 1}, -kPi / 2},
                  {{0, 0, 1}, {1, 0, 0}, kPi / 2},
                  {{1, 0, 0}, {-1, 0, 0}, kPi},  // exactly opposite: +pi, whichever side
                  {{-1, 0, 0}, {1, 0, 0}, kPi}};
    for (const auto& a : angles) EXPECT_NEAR(Impl::CompassAngle(a.d, a.f), a.angle, 1e-6f);
    const Vec3 hips{0, 0, 0};
    // Target to the camera's side: the heading moves a tenth of the way each update.
    Impl::CompassPick pick{hips, hips};
    pick.Location(Location(Chal::eVykChallengeIndicators_Obstacle, 10, 0, 0));
    const Affine camera = Camera({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(pres->TurnCompass(camera, hips, pick));
    EXPECT_NEAR(pres->m_fCompassAngle, -0.1f * kPi / 2, 1e-5f) << "from the target's side to the camera's forward";
    // From just short of +pi towards just past -pi it goes the short way, and wraps.
    pres->m_fCompassAngle = 3.0f;
    Impl::CompassPick behind{hips, hips};
    behind.Location(Location(Chal::eVykChallengeIndicators_Obstacle, 0.1f, 0, -10));  // angle about -3.13
    ASSERT_TRUE(pres->TurnCompass(camera, hips, behind));
    const float expected = 0.9f * 3.0f + 0.1f * (Impl::CompassAngle({0.01f, 0, -0.99995f}, {0, 0, 1}) + 2 * kPi);
    EXPECT_NEAR(pres->m_fCompassAngle, expected, 1e-3f);
    EXPECT_GT(pres->m_fCompassAngle, 3.0f);
    // A target straight under the camera, or a camera looking straight down: the last headings.
    const Vec3 toTarget = pres->mCompassToTarget, forward = pres->mCompassForward;
    Impl::CompassPick under{hips, hips};
    under.Location(Location(Chal::eVykChallengeIndicators_Obstacle, 0, -5, 0));
    for (const Affine& c : {camera, Camera({0, 0, 0}, {0, -1, 0})}) {
        ASSERT_TRUE(pres->TurnCompass(c, hips, under));
        EXPECT_FALSE(std::isnan(pres->m_fCompassAngle));
        EXPECT_EQ(pres->mCompassToTarget.x, toTarget.x);
        EXPECT_EQ(pres->mCompassToTarget.z, toTarget.z);
        EXPECT_EQ(pres->mCompassForward.z, forward.z);
    }
}

TEST_F(Indicators, WithoutAnObjectiveTheCompassFadesOutInAThirdOfASecondAndNothingInAReplay) {
    // Stand-ins for the two textures, told apart by their addresses.
    alignas(16) static unsigned char slots[2][64];
    pres->m_pCompassTexture[0] = reinterpret_cast<renderengine::Texture*>(slots[0]);
    pres->m_pCompassTexture[1] = reinterpret_cast<renderengine::Texture*>(slots[1]);
    pres->m_fCompassAlpha = 1.0f;
    pres->m_fCompassAngle = 0.5f;
    // The skater restoreable has restored nothing: its hips are the only target, no objective.
    for (int frame = 1; frame <= 10; ++frame) {
        Purge();
        const uint32_t filed = pres->RenderHud3DInstances(1.0f / 30.0f);
        EXPECT_EQ(filed, frame < 10 ? 2u : 0u) << frame;
        if (!filed) continue;
        const auto& layer = pres->mDeferredMan.m_Hud3DLayer;
        ASSERT_EQ(layer.GetHeldCount(), 2u);
        const Vyk::Render::Deferred::Hud3DPacket* dial = layer.m_packets[0];
        const Vyk::Render::Deferred::Hud3DPacket* needle = layer.m_packets[1];
        EXPECT_EQ(dial->m_pDiffuseTexture, pres->m_pCompassTexture[1]);
        EXPECT_EQ(needle->m_pDiffuseTexture, pres->m_pCompassTexture[0]);
        EXPECT_NEAR(dial->m_Color.w, 1.0f - 0.1f * float(frame), 1e-5f);
        EXPECT_EQ(dial->m_ViewportParams[0], 468.0f) << "4:3";
        EXPECT_EQ(dial->m_ViewportParams[1], 63.5f);
        EXPECT_EQ(dial->m_ViewportParams[2], 120.0f);
        // Both tilted back by pi/3 and scaled 1.643; only the needle turned, by the heading.
        EXPECT_NEAR(dial->m_Matrix[0][0], 1.643f, 1e-5f);
        EXPECT_NEAR(dial->m_Matrix[1][1], 1.643f * 0.5f, 1e-5f);
        EXPECT_NEAR(dial->m_Matrix[1][2], 1.643f * std::sin(kPi / 3), 1e-5f);
        EXPECT_NEAR(needle->m_Matrix[0][0], 1.643f * std::cos(0.5f), 1e-5f);
        EXPECT_NEAR(needle->m_Matrix[0][1], 1.643f * std::sin(0.5f) * 0.5f, 1e-5f);
    }
    // In a replay nothing is drawn, whatever the fade.
    DataSystem::test::UseDataManCategory();
    DataSystem::DataMan store(DataSystem::test::GameSettings());
    store.Ready();
    pres->SetTimeController(new Vyk::ReplayEditorTimeController(store));
    pres->m_fCompassAlpha = 1.0f;
    Purge();
    EXPECT_EQ(pres->RenderHud3DInstances(1.0f / 30.0f), 0u);
    EXPECT_EQ(pres->RenderVIInstances(1.0f / 30.0f), 0u);
    pres->SetTimeController(nullptr);
}

}  // namespace
