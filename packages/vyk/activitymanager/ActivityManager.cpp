#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"

#include <algorithm>
#include <cinttypes>

#include "AttribSys/runtime/Key.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/AttribSysUtils.h"
#include "trigger/TriggerTester.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {

// What each activity kind does, in kind order.
struct tKindRule {
    int32_t list;            // classification list, -1 for none
    bool terminatedByMain;   // running when a main challenge starts: terminated (else suspended)
    bool resetOnComplete;
};
constexpr std::array<tKindRule, cActivityManager::kNumKinds> kKindRules = {{
    {-1, false, true},
    {cActivityManager::kList_GlobalChallenges, true, false},
    {cActivityManager::kList_GlobalChallenges, false, false},
    {cActivityManager::kList_Kind3, false, true},
    {cActivityManager::kList_Kind4, false, true},
    {-1, false, false},
}};

// The list's entries; the list is left empty with its room.
cActivityManager::tActivityList TakeList(cActivityManager::tActivityList& list) {
    cActivityManager::tActivityList taken;
    taken.swap(list);
    list.reserve(cActivityManager::kListRoom);
    return taken;
}

zt::IResourceAllocator* ChallengeResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge);
}

}  // namespace

cActivityManager::cActivityManager(IActivityProgressionInterface& /*progression*/,
                                   Vyk::cMessageLuaStateManager& luaStateManager,
                                   ChallengeRuntime::IActivityStateAllocator& activityStateManager,
                                   ChallengeRuntime::cLuaPostOffice& postOffice)
    : ActivityFactory(luaStateManager, activityStateManager, postOffice) {
    PendingResetList.reserve(kListRoom);
    for (tActivityList& list : ClassifcationLists) list.reserve(kListRoom);
    SuspendedGlobalActivities.reserve(kListRoom);
    GlobalActivitiesPassedPrereq.reserve(kListRoom);
}

cActivityManager::~cActivityManager() { DeInit(); }

uint32_t cActivityManager::KindOf(const cActivity& activity) {
    const int32_t kind = activity.GetActivityKind();
    return kind >= 0 && kind < int32_t(kNumKinds) ? uint32_t(kind) : 0;
}

bool cActivityManager::RegisterSubController(IActivitySubController* subController) {
    if (!subController) return false;
    if (mNumSubControllers >= kMaxSubControllers) {
        if (!mReportedSubControllersFull)
            OSReport("cActivityManager: %u sub-controllers registered; no more are taken\n", kMaxSubControllers);
        mReportedSubControllersFull = true;
        return false;
    }
    SubControllers[mNumSubControllers++] = subController;
    return true;
}

cActivityManager::tSubControllers cActivityManager::SubControllersCopy(uint32_t& count) const {
    count = mNumSubControllers;
    return SubControllers;
}

void cActivityManager::SetWorldBBox(const Box& worldBox) {
    const auto zero = [](const zt::collision::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };
    const auto same = [](const zt::collision::Vector3& a, const zt::collision::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if ((zero(worldBox.m_min) && zero(worldBox.m_max)) || !cActivityOctTree::IsUsableBox(worldBox)) return;
    if (same(worldBox.m_min, WorldBBox.m_min) && same(worldBox.m_max, WorldBBox.m_max)) return;
    WorldBBox = worldBox;
    GlobalActivityTree.Rebound(WorldBBox, ChallengeResources(), [this](cActivity* activity) {
        Box box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        if (activity && LocationManager) ActivityUtils::GenerateLocationActivityBBox(*activity, activity->GetLocationName(), box, *LocationManager);
        return box;
    });
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->SetWorldBBox(WorldBBox);
    OSReport("cActivityManager: world box (%.1f %.1f %.1f)-(%.1f %.1f %.1f)\n", double(WorldBBox.m_min.x), double(WorldBBox.m_min.y),
             double(WorldBBox.m_min.z), double(WorldBBox.m_max.x), double(WorldBBox.m_max.y), double(WorldBBox.m_max.z));
}

void cActivityManager::Init(cLocationManager* locations, const Box& worldBox) {
    LocationManager = locations;
    Initialized = true;
    WorldBBox = worldBox;
    const bool zero = worldBox.m_min.x == 0.0f && worldBox.m_min.y == 0.0f && worldBox.m_min.z == 0.0f &&
                      worldBox.m_max.x == 0.0f && worldBox.m_max.y == 0.0f && worldBox.m_max.z == 0.0f;
    if (zero) WorldBBox = Box(-1000.0f, -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1000.0f);

    GlobalActivityTree.Init(WorldBBox, ChallengeResources());
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->Init(locations, WorldBBox);

    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::StringToKey("challenges"), keys);
    uint32_t badKinds = 0;
    uint64_t firstBadKey = 0;
    for (uint64_t key : keys) {
        if (ActivityMapping.count(key)) continue;
        cActivity* activity = ActivityFactory.CreateActivity(key);
        if (!activity) continue;
        ActivityMapping[key] = activity;
        const int32_t kind = activity->GetActivityKind();
        if (kind < 0 || kind >= int32_t(kNumKinds)) {
            if (!badKinds++) firstBadKey = key;
        }
        if (activity->IsExcluded()) continue;
        for (uint32_t i = 0; i < count; ++i) subs[i]->AddActivity(activity);
        Classify(activity);
    }
    if (badKinds)
        OSReport("cActivityManager: %u activities have a kind outside 0-5 (first %016" PRIX64 "); they count as kind 0\n",
                 badKinds, firstBadKey);
    Reset();
}

void cActivityManager::Classify(cActivity* activity) {
    const int32_t list = kKindRules[KindOf(*activity)].list;
    if (list >= 0) ClassifcationLists[list].push_back(activity);
    if (const Attrib::Gen::challenges* data = activity->GetChallengeData()) {
        if (data->Num_GlobalLivingWorldEntity() || data->Num_GlobalPathedLivingWorldEntity())
            ClassifcationLists[kList_LivingWorld].push_back(activity);
        if (data->GetParent() == Attrib::StringToKey("unlock")) ClassifcationLists[kList_Unlock].push_back(activity);
    }
    if (activity->GetChallengeType() == kChallengeType_Film) ClassifcationLists[kList_Film].push_back(activity);
}

void cActivityManager::DeInit() {
    if (!Initialized && ActivityMapping.empty()) return;
    Initialized = false;
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->DeInit();
    GlobalActivityTree.DeInit(ChallengeResources());
    for (tActivityList& list : ClassifcationLists) list.clear();
    PendingResetList.clear();
    SuspendedGlobalActivities.clear();
    GlobalActivitiesPassedPrereq.clear();
    PreviousCollisionIndicies.clear();
    SetMainActivity(nullptr);
    for (auto& [key, activity] : ActivityMapping) ActivityFactory.DestroyActivity(activity);
    ActivityMapping.clear();
    LocationManager = nullptr;
}

void cActivityManager::GameLoad(uint32_t flags, ::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster) {
    GameLoaded = true;
    GameLoadFlags = flags;
    IsQuittingToFE = false;
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->GameLoad(flags);
    if (!(flags & kLoadFlag_NoPrereqEvaluation)) ReevaluatePrereqActivities(broadcaster);
}

void cActivityManager::GameUnload() {
    GameLoaded = false;
    GameLoadFlags = 0;
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->GameUnload(MainActivity);
    SetMainActivity(nullptr);
    for (auto& [key, activity] : ActivityMapping) {
        ChallengeRuntime::cStateGraph& graph = activity->GetStateGraph();
        if (!graph.IsRunning()) continue;
        graph.TerminateMission();
        AddPendingReset(activity);
    }
    Reset();
}

void cActivityManager::Reset() {
    GameLoaded = false;
    IsQuittingToFE = false;
    GlobalActivityTree.Reset();
    PreviousCollisionIndicies.clear();
    SuspendedGlobalActivities.clear();
    GlobalActivitiesPassedPrereq.clear();
}

void cActivityManager::AddPendingReset(cActivity* activity) {
    if (!activity) return;
    if (std::find(PendingResetList.begin(), PendingResetList.end(), activity) == PendingResetList.end())
        PendingResetList.push_back(activity);
}

void cActivityManager::SetMainActivity(cActivity* activity) {
    MainActivity = activity;
    Vyk::ActivityManager::sMainChallenge = activity;
}

void cActivityManager::Update(const cTriggerTester* tester) {
    // Resets queued by the hooks below wait for the next update.
    const tActivityList pending = TakeList(PendingResetList);
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (cActivity* activity : pending) {
        for (uint32_t i = 0; i < count; ++i) subs[i]->ShutdownActivity(activity);
        activity->GetStateGraph().Reset();
    }
    if (GameLoaded && tester) BoxTests(*tester);
    for (uint32_t i = 0; i < count; ++i) subs[i]->Update(tester);
}

void cActivityManager::BoxTests(const cTriggerTester& tester) {
    if (!tester.IsValid()) return;
    Box box;
    TriggerVolumeUtils::GenerateTesterBBox(tester, box);
    cActivityOctTree::tManagedOctTreeCollisionInfo inside, entered, left;
    GlobalActivityTree.GetCollisions(box, PreviousCollisionIndicies, inside, entered, left);
    for (cActivity* activity : left.Data) {
        if (!activity || !activity->GetStateGraph().IsRunning()) continue;
        activity->GetStateGraph().TerminateMission();
        AddPendingReset(activity);
    }
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (cActivity* activity : inside.Data) {
        if (!activity || activity->GetStateGraph().IsRunning() || AreGlobalChallengesSuspended()) continue;
        activity->GetStateGraph().Run();
        for (uint32_t i = 0; i < count; ++i) subs[i]->RunGlobalActivity(activity);
    }
    PreviousCollisionIndicies = inside.Indices;
}

bool cActivityManager::CanStartMainChallenge() {
    if (MainActivity) return false;
    for (uint32_t i = 0; i < mNumSubControllers; ++i)
        if (!SubControllers[i]->CanStartMainChallenge()) return false;
    return true;
}

bool cActivityManager::StartMainChallenge(uint64_t collectionKey) {
    cActivity* activity = GetChallenge(collectionKey);
    if (!activity) {
        OSReport("cActivityManager: no challenge %016" PRIX64 " to start as the main one\n", collectionKey);
        return false;
    }
    OSReport("cActivityManager: challenge %016" PRIX64 " starts as the main one\n", collectionKey);
    if (MainActivity && MainActivity != activity) AddPendingReset(MainActivity);
    SetMainActivity(activity);
    activity->GetStateGraph().Run();
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->RunMainActivity(activity);
    SuspendAllGlobalChallenges();
    return true;
}

cActivity* cActivityManager::GetChallenge(uint64_t collectionKey) {
    const auto found = ActivityMapping.find(collectionKey);
    return found == ActivityMapping.end() ? nullptr : found->second;
}

bool cActivityManager::IsChallengeRunning(uint64_t collectionKey) {
    const cActivity* activity = GetChallenge(collectionKey);
    return activity && activity->GetStateGraph().IsRunning();
}

void cActivityManager::CompleteChallenge(cActivity* activity) {
    if (!activity) return;
    if (kKindRules[KindOf(*activity)].resetOnComplete) AddPendingReset(activity);
    const bool isMain = activity == MainActivity;
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (uint32_t i = 0; i < count; ++i) subs[i]->CompleteChallenge(activity, isMain);
    if (isMain && MainActivity == activity) {
        SetMainActivity(nullptr);
        ResumeSuspendedGlobalChallenges();
    }
}

void cActivityManager::SuspendAllGlobalChallenges() {
    const tActivityList globals = ClassifcationLists[kList_GlobalChallenges];
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (cActivity* activity : globals) {
        // The main challenge itself may be a global one: it keeps running.
        if (activity == MainActivity || !activity->GetStateGraph().IsRunning()) continue;
        if (kKindRules[KindOf(*activity)].terminatedByMain) {
            activity->GetStateGraph().TerminateMission();
            AddPendingReset(activity);
            continue;
        }
        activity->GetStateGraph().Suspend();
        SuspendedGlobalActivities.push_back(activity);
        for (uint32_t i = 0; i < count; ++i) subs[i]->SuspendGlobalActivity(activity);
    }
}

void cActivityManager::ResumeSuspendedGlobalChallenges() {
    const tActivityList suspended = TakeList(SuspendedGlobalActivities);
    uint32_t count = 0;
    const tSubControllers subs = SubControllersCopy(count);
    for (cActivity* activity : suspended) {
        activity->GetStateGraph().Run();
        for (uint32_t i = 0; i < count; ++i) subs[i]->ResumeGlobalActivity(activity);
    }
}

bool cActivityManager::AreGlobalChallengesSuspended() {
    if (MainActivity) return true;
    for (uint32_t i = 0; i < mNumSubControllers; ++i)
        if (SubControllers[i]->AreGlobalActivitiesSuspended()) return true;
    return false;
}

void cActivityManager::ReevaluatePrereqActivities(::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster) {
    if (IsQuittingToFE) return;
    if (GameLoadFlags == 0) {
        uint32_t count = 0;
        const tSubControllers subs = SubControllersCopy(count);
        for (uint32_t i = 0; i < count; ++i) subs[i]->ReevaluateActivityPrereqs(GameLoadFlags);
    }
    if (broadcaster) {
        cMsgReevaluatePrereqActivities message;
        broadcaster->Post(message);  // under the broadcaster's mutex
    }
}

}  // namespace Vyk::Challenge
