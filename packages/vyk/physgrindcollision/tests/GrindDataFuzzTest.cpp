// The seeded, in-process variant of the grind_data fuzz target: a level of rails and movable
// objects is loaded again and again, each time with counts, pointers, strides and numbers of its
// spline sets and embedded grind splines spoiled at random (fixed seed), and run through the
// adds, queries and removals. Run under `make test-asan` it shows any read outside the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "assets/AssetList.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "packages/vyk/physgrindcollision/tests/GrindDataExercise.h"
#include "physgrindcollision/GrindData.h"
#include "tools/worlddata/LevelArena.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Vyk::Physics::GrindData;

LevelArenaDesc Yard(uint64_t idBase) {
    LevelArenaDesc desc;
    desc.idBase = idBase;
    desc.rails = {{{0, 1, 0}, {4, 1, 0}}, {{0, 1, 0.05f}, {4, 1, 0.05f}}, {{0, 0.5f, 3}, {1, 0.5f, 3}, {2, 0.7f, 3.5f}}};
    LevelArenaDesc::DMO bench("bench");
    bench.at = {2, 0, 2};
    bench.rails = {{{-1, 0.45f, 0.2f}, {1, 0.45f, 0.2f}}, {{-1, 0.45f, -0.2f}, {0, 0.45f, -0.2f}, {1, 0.5f, -0.2f}}};
    desc.dmos = {bench};
    return desc;
}

class GrindDataFuzzTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
    }
    void TearDown() override {
        GrindData::ShutDown();
        GameAssetTest::TearDown();
    }
};

TEST_F(GrindDataFuzzTest, SpoiledSplineRunsNeverCrashOrLinger) {
    std::mt19937 random(0x67726e64u);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f, 0.0f, 1e-30f};
    uint32_t refusedRounds = 0;
    for (uint32_t round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const uint32_t arenaId = 0xE000 + round;
        const LevelArenaDesc desc = Yard(0x100000 + 0x1000 * uint64_t(round));
        ASSERT_NE(LoadArena(arenaId, BuildLevelArena(arenaId, desc).file), nullptr);
        cArena* arena = manager->GetRegistryObject<cArena>(arenaId);
        ASSERT_NE(arena, nullptr);
        auto* set = manager->GetRegistryObject<didarez::tSplineData>(desc.idBase + LevelArena::kSplineList);
        auto* placed = manager->GetRegistryObject<didarez::tInstance>(desc.idBase + LevelArena::kDMOInstances);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(placed, nullptr);
        didarez::tEmbeddedData* embedded = placed->m_pEmbedded.get();
        ASSERT_NE(embedded, nullptr);
        didarez::tEmbeddedDataPtr* entries = embedded->m_pGrindSplines.get();
        didarez::tSplineHeader* headers[2] = {entries[0].GrindSplinePtr(), entries[1].GrindSplinePtr()};
        didarez::tSplineSegment* segments = set->m_Segments.get();

        for (uint32_t k = 0, n = 1 + pick(3); k < n; ++k) {
            const int32_t shift = int32_t(pick(4096)) - 2048;
            switch (pick(11)) {
                case 0: set->m_uiNumSegments = pick(2) ? pick(10) : random(); break;
                case 1: set->m_uiNumSplines = pick(2) ? pick(6) : random(); break;
                case 2: set->m_Segments.setAddress(set->m_Segments.address() + shift); break;
                case 3: set->m_Splines.setAddress(set->m_Splines.address() + shift); break;
                case 4: segments[pick(4)].m_Spline.setAddress(segments[0].m_Spline.address() + shift); break;
                case 5: segments[pick(4)].m_BasisMatrix.row[pick(4)].x = odd[pick(5)]; break;
                case 6: segments[pick(4)].m_BBox.m_Max.y = odd[pick(5)]; break;
                case 7: embedded->m_iNumGrindSplines = int32_t(pick(2) ? pick(5) : random()); break;
                case 8: entries[pick(2)].m_Ptr.setAddress(entries[0].m_Ptr.address() + shift); break;
                case 9: {
                    didarez::tSplineHeader* h = headers[pick(2)];
                    auto& end = pick(2) ? h->m_Head.m_Ptr : h->m_Tail.m_Ptr;
                    end.setAddress(end.address() + (pick(2) ? 132 * (int32_t(pick(9)) - 4) : shift));
                    break;
                }
                case 10: headers[pick(2)]->m_Head.m_Ptr.setAddress(pick(2) ? 0 : 0xFFFFFFF0u); break;
            }
        }
        const uint32_t refusedBefore = GrindData::GetRefusedCount();
        const char* why = grindtest::ExerciseGrindData(*manager, *arena);
        ASSERT_EQ(why, nullptr) << why;
        refusedRounds += GrindData::GetRefusedCount() != refusedBefore;
        manager->RemAsset(arenaId);
        manager->Update();
        manager->UpdateArenaRelease();
    }
    EXPECT_GT(refusedRounds, 50u) << "the spoiling reaches the checks";
}

}  // namespace
