#pragma once
// The career's rewards come in packages: collections of class "unlock_packages" under
// "generic_package", each a list of items the package manager grants into the unlockables back
// end, with a few packages handled by rule instead (sponsor batches, special boards, sponsor
// calls). The points manager decides when packages are earned: by hero and anti-hero point
// thresholds from "wii_unlocks.sp", by the count of multiplayer challenges completed and by the
// hall-of-meat bone statistics. The brand tables are our reward set's. Main thread.

#include <array>
#include <cstdint>
#include <vector>

#include "code/wii/challenge/ProgressionTables.h"
#include "eventsys/Postrel.h"

class cMsgHoMStatsUpdated;

namespace Vyk::BE {
class UnlockablesBackEnd;
}

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

// The sponsor brands of our reward set. Board, truck and shoe sponsors are found by their reward
// packages ("reward_board_" etc. and the brand word), their sponsor labels are "CAS_" and the word.
struct SponsorBrands {
    static constexpr uint32_t kNumBrandWords = 39;
    static constexpr uint32_t kNumBoard = 7, kNumTruck = 4, kNumShoe = 5, kNumWheel = 5;
    static const std::array<const char*, kNumBrandWords> kBrandWords;  // by cMsgSponsorPicked's brand id
    static const std::array<const char*, kNumBoard> kBoard;
    static const std::array<const char*, kNumTruck> kTruck;
    static const std::array<const char*, kNumShoe> kShoe;
    static const std::array<const char*, kNumWheel> kWheel;
    static const std::array<const char*, kNumBoard> kSpecialBoards;  // by board sponsor
    static const std::array<std::array<const char*, kNumBoard>, 4> kSponsorCalls;  // 6_2, 7_1, 7_2, 7_3 by board sponsor
};

class PackageUnlockManager {
public:
    void Init() {}
    // Grants the package into the module (the back end's own when none is given); true when at
    // least one item was newly unlocked.
    bool Unlock(const char* packageName);
    bool Unlock(const char* packageName, BE::UnlockablesBackEnd& unlocks);
    bool SpecialUnlockPackage(const char* packageName, BE::UnlockablesBackEnd& unlocks);  // true for a rule-based package
    static bool IsCareerProgressionPackage(const char* packageName);
};

class PointsUnlockManager {
public:
    static constexpr int32_t kHomThreshold = 20;

    void Init() { LoadBinaryData(); }
    void LoadBinaryData();
    void UnloadBinaryData();
    void InitHandlers(cChallengeEventBroadcaster* challenges);
    void DoPointsUnlocks();
    void DoUnlockByPointsType(int32_t pointsType, uint32_t points);
    bool CheckForMultiplayerUnlocks();
    void OnHoMStatsUpdated(const cMsgHoMStatsUpdated& message);
    // Fills the lists from a table file's bytes, wherever they lie (LoadBinaryData reads the disc's).
    void LoadFromBytes(std::span<const uint8_t> file);

    const std::vector<ImportedPBUData>& GetList(int32_t pointsType) const { return mPointsBasedUnlocks[size_t(pointsType)]; }
    PackageUnlockManager& GetPackageUnlockManager() { return mPackageUnlockManager; }

private:
    void FillLists(std::span<const uint8_t> alignedFile);  // the records are copied out
    std::array<std::vector<ImportedPBUData>, 2> mPointsBasedUnlocks;  // hero, anti-hero; file order
    Postrel::SmartHandle HoMStatsUpdateHandler;
    PackageUnlockManager mPackageUnlockManager;
};

}  // namespace Vyk::Challenge
