#pragma once
// The activity manager: one activity per leaf collection of "challenges", the main challenge and
// what starting one does to the global challenges, the resets of finished challenges at the next
// step, the box tests of the local skater against the activity tree, and up to 32 challenge
// sub-systems told of every such event. Below it, the static face through which the game module
// asks about the main challenge (the manager keeps it current). Simulation thread only.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "activity/Activity.h"
#include "activitymanager/ActivityController.h"
#include "activitymanager/ActivityOctTree.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk::Challenge {

class cActivityManager : public IActivityController {
public:
    using Box = zt::collision::AABBox;
    using tActivityList = std::vector<cActivity*>;

    static constexpr uint32_t kMaxSubControllers = 32;
    static constexpr uint32_t kNumKinds = 6;
    static constexpr uint32_t kListRoom = 128;      // room each list keeps before it grows
    static constexpr uint32_t kMappingRoom = 512;
    static constexpr uint32_t kLoadFlag_NoPrereqEvaluation = 1u << 1;

    enum eClassification : uint32_t {
        kList_GlobalChallenges = 0,  // kinds 1 and 2
        kList_Kind4 = 1,
        kList_Kind3 = 2,
        kList_LivingWorld = 3,       // any living-world entity entry
        kList_Film = 4,              // ChallengeType eChallengeTypes_Film
        kList_Unlock = 5,            // parent collection "unlock"
        kNumClassificationLists = 6,
    };
    static constexpr int32_t kChallengeType_Film = 21;

    cActivityManager(IActivityProgressionInterface& progression, Vyk::cMessageLuaStateManager& luaStateManager,
                     ChallengeRuntime::IActivityStateAllocator& activityStateManager,
                     ChallengeRuntime::cLuaPostOffice& postOffice);
    ~cActivityManager() override;  // DeInit
    cActivityManager(const cActivityManager&) = delete;
    cActivityManager& operator=(const cActivityManager&) = delete;

    bool RegisterSubController(IActivitySubController* subController);  // false (reported) past 32

    void Init(cLocationManager* locations, const Box& worldBox);
    // The loaded world's box, known only once its collision is in: the activity trees are filed
    // again over it and the sub-controllers told. The zero box and the box held change nothing.
    void SetWorldBBox(const Box& worldBox);
    const Box& GetWorldBBox() const { return WorldBBox; }
    void DeInit();
    void GameLoad(uint32_t flags, ::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster);
    void GameUnload();
    void Reset();
    void Update(const cTriggerTester* tester);  // once per simulation step
    void DebugDraw() {}

    bool CanStartMainChallenge() override;
    bool StartMainChallenge(uint64_t collectionKey) override;
    cActivity* GetMainChallenge() override { return MainActivity; }
    const cActivity* GetMainChallenge() const override { return MainActivity; }
    cActivity* GetChallenge(uint64_t collectionKey) override;
    bool IsChallengeRunning(uint64_t collectionKey) override;

    void CompleteChallenge(cActivity* activity);
    void SuspendAllGlobalChallenges();
    void ResumeSuspendedGlobalChallenges();
    bool AreGlobalChallengesSuspended();
    void ReevaluatePrereqActivities(::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster);
    void QuittingToFE() { IsQuittingToFE = true; }
    void ChallengeAccepted(cActivity*) {}

    // The kind that governs an activity: its global data's word 2, or 0 when that is not 0-5.
    static uint32_t KindOf(const cActivity& activity);

    // Inspection.
    bool IsInitialized() const { return Initialized; }
    bool IsGameLoaded() const { return GameLoaded; }
    bool IsQuittingToFrontEnd() const { return IsQuittingToFE; }
    uint32_t GetGameLoadFlags() const { return GameLoadFlags; }
    const Box& GetWorldBox() const { return WorldBBox; }
    const tActivityList& GetClassificationList(uint32_t list) const { return ClassifcationLists[list]; }
    const tActivityList& GetPendingResets() const { return PendingResetList; }
    const tActivityList& GetSuspendedGlobalActivities() const { return SuspendedGlobalActivities; }
    const std::map<uint64_t, cActivity*>& GetActivities() const { return ActivityMapping; }
    uint32_t GetSubControllerCount() const { return mNumSubControllers; }
    IActivitySubController* GetSubController(uint32_t i) const { return i < mNumSubControllers ? SubControllers[i] : nullptr; }
    cActivityOctTree& GetGlobalActivityTree() { return GlobalActivityTree; }
    cLocationManager* GetLocationManager() const { return LocationManager; }
    ChallengeRuntime::cActivityFactory& GetActivityFactory() { return ActivityFactory; }

private:
    using tSubControllers = std::array<IActivitySubController*, kMaxSubControllers>;

    void AddPendingReset(cActivity* activity);  // once
    void Classify(cActivity* activity);
    void BoxTests(const cTriggerTester& tester);
    void SetMainActivity(cActivity* activity);
    // Hooks may register nothing but may call back into the manager: loops run over this copy.
    tSubControllers SubControllersCopy(uint32_t& count) const;

    bool IsQuittingToFE = false;
    cActivity* MainActivity = nullptr;
    tActivityList PendingResetList;
    std::map<uint64_t, cActivity*> ActivityMapping;
    std::array<tActivityList, kNumClassificationLists> ClassifcationLists;
    Box WorldBBox;
    cActivityOctTree GlobalActivityTree;
    cActivityOctTree::tSlotList PreviousCollisionIndicies;
    tActivityList SuspendedGlobalActivities;
    tActivityList GlobalActivitiesPassedPrereq;
    tSubControllers SubControllers{};
    uint32_t mNumSubControllers = 0;
    bool mReportedSubControllersFull = false;
    cLocationManager* LocationManager = nullptr;
    bool Initialized = false;
    bool GameLoaded = false;
    uint32_t GameLoadFlags = 0;
    ChallengeRuntime::cActivityFactory ActivityFactory;
};

}  // namespace Vyk::Challenge


namespace Vyk {

// Kinds of challenge template.
enum eChallengeInfoType : int32_t {
    eChallengeInfo_Invalid = -1,
    eChallengeInfo_Race = 2,
    eChallengeInfo_Trick_Race = 3,
};

class ActivityManager {
public:
    static void* GetMainChallenge() { return sMainChallenge; }
    // The template kind of the main challenge, through its template index in the template table;
    // no main challenge, or an index outside the table, gives eChallengeInfo_Invalid.
    static int32_t GetMainChallengeKind() {
        if (!sMainChallenge || !sChallengeTemplateKinds || sMainChallengeTemplateIndex < 0 ||
            static_cast<uint32_t>(sMainChallengeTemplateIndex) >= sNumChallengeTemplates) {
            return eChallengeInfo_Invalid;
        }
        return sChallengeTemplateKinds[sMainChallengeTemplateIndex];
    }
    // The challenge type (eChallengeTypes) the main challenge's attributes name; meaningful only
    // while a main challenge runs. The runtime (or a test) sets it with the challenge.
    static int32_t GetMainChallengeType() { return sMainChallengeType; }
    static bool CanStartMainChallenge() { return sCanStartMainChallenge; }
    static bool IsProgressionEnabled() { return sProgressionEnabled; }

    // Starting a challenge: the sign-up screen (career tutorial) or the main challenge itself.
    static void ShowSignUpScreen(uint64_t challenge, bool tutorial) {
        sSignedUp = challenge;
        sSignUpTutorial = tutorial;
    }
    static void StartMainChallenge(uint64_t challenge) { sStarted = challenge; }

    static inline void* sMainChallenge = nullptr;
    static inline int32_t sMainChallengeTemplateIndex = -1;  // from the challenge's attribute data
    static inline const int32_t* sChallengeTemplateKinds = nullptr;  // the template table's kinds
    static inline uint32_t sNumChallengeTemplates = 0;
    static inline int32_t sMainChallengeType = 0;  // the attribute's default data
    static inline uint64_t sSignedUp = 0;
    static inline bool sSignUpTutorial = false;
    static inline uint64_t sStarted = 0;
    static inline bool sCanStartMainChallenge = false;
    static inline bool sProgressionEnabled = false;
};

}  // namespace Vyk
