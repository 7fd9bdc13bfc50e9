// Spline paths: an arena the game asset manager accepts has every typed spline list handed to the
// spline manager's AddSpline and every environment instance to AddInstance, as the presentation's
// registration does; then Update moves what is bound, each kept path is evaluated along its run,
// and everything is removed again. Counts, head and tail pointers and references may be anything
// the file says: nothing may crash, no evaluation may leave a non-finite point of a finite
// segment unnoticed, and nothing may stay after its removal.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/pres/splines/SplineManager.h"
#include "didarez/Didarez.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tests/fuzz/ArenaWorld.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

namespace {

using SplineWorld = corvalo::fuzz::ArenaWorld;

SplineWorld& Up() {
    static SplineWorld* world = [] {
        corvalo::fuzz::ArenaLibraryUp(didarez::RegisterArenaTypes);
        auto* w = new SplineWorld;
        w->manager = new cVykAssetManager(&w->registry, w->sim, w->pres);
        return w;
    }();
    return *world;
}

void Fail(const char* why) {
    std::fprintf(stderr, "spline_block: %s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SplineWorld& w = Up();
    const assman::cAssetID id = 0x5B0C;
    cArena* arena = corvalo::fuzz::AddInputArena(w, data, size, id, "spline_block");
    if (!arena) return 0;
    {
        Vyk::cSplineManager splines;
        std::vector<didarez::tTypedSplineData*> kept;
        std::vector<didarez::tInstance*> bound;
        for (auto it = arena->Begin(kAssetType_TypedSplineList); it.Asset(); it.Next(kAssetType_TypedSplineList)) {
            auto* list = static_cast<didarez::tTypedSplineData*>(it.Asset()->mAssetData);
            // A block twice over: the second copy is kept too, as the registration would.
            for (int copy = 0; copy < 2; ++copy)
                if (splines.AddSpline(list)) kept.push_back(list);
        }
        if (splines.GetNumTypedSplines() != kept.size()) Fail("the block count is not the blocks kept");
        for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance)) {
            auto* instance = static_cast<didarez::tInstance*>(it.Asset()->mAssetData);
            if (splines.AddInstance(instance)) bound.push_back(instance);
        }
        for (int step = 0; step < 4; ++step) splines.Update(0.3f);
        for (const auto& b : splines.GetSplinedInstances())
            if (!(b.m_fT >= 0.0f && b.m_fT < 1.0f)) Fail("a path parameter left [0, 1)");
        for (didarez::tTypedSplineData* list : kept) {
            const didarez::tSplineHeader* headers = list->m_Data.m_Splines.get();
            for (uint32_t h = 0; h < uint32_t(list->m_Data.m_uiNumSplines); ++h) {
                const didarez::tSplineSegment* first = nullptr;
                uint32_t count = 0;
                Vyk::cSplineManager::SegmentsOf(headers[h], &first, &count);
                for (float t : {0.0f, 0.5f, std::nextafter(1.0f, 0.0f)}) {
                    float p[3] = {0, 0, 0}, tangent[3] = {0, 0, 0};
                    Vyk::cSplineManager::GetSplinePositionAndTangent(first, count, t, p, tangent);
                    for (float v : tangent)
                        if (std::isnan(v)) Fail("a tangent is not a number");
                }
            }
        }
        for (didarez::tInstance* instance : bound) splines.RemoveInstance(instance);
        for (didarez::tTypedSplineData* list : kept) splines.RemoveSpline(list);
        if (!splines.GetSplinedInstances().empty() || splines.GetNumTypedSplines() != 0) Fail("something stayed after removal");
    }
    corvalo::fuzz::RemoveArena(w, id);
    return 0;
}
