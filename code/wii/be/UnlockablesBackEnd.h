#pragma once
// The unlockables module (slot 3) over its core: the default unlocks of a new profile, the items
// unlocked since the last unlock screen (the package grants append to both lists), the names the
// front end shows, and the career reset. Main thread; the save thread streams the core's block.

#include <array>
#include <cstdint>
#include <vector>

#include "code/wii/be/IBackEndModule.h"
#include "vykbecore/UnlockablesBackEndCore.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Vyk::BE {

struct sUnlockLocation {
    const char* mName;
    const char* mHALID;
};

class UnlockablesBackEnd : public IBackEndModule, public UnlockablesBackEndCore {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Unlockables;
    static constexpr uint32_t kNumClothingRewards = 4;
    static const uint32_t kAllProModelUnlockID;  // the low 32 bits of the hash of "AllProSponsorBoards"
    static const std::array<const char*, kNumClothingRewards> kClothingRewards;
    static const std::array<sUnlockLocation, 9> kUnlockLocations;
    static const std::array<bool, eUNLOCK_TOTAL> kUnlockShownAsReward;

    UnlockablesBackEnd() : IBackEndModule(kSlot) {}
    void Init() override;  // the tables, the default unlocks, both lists empty
    void Purge() override {}
    void DefaultData() { ResetUnlocks(); }

    void AddDefaultUnlocks() override;  // the all-boards model and the package "reward_default", none new
    void ResetAllNewUnlocks() override;  // and both lists emptied
    void UpdateUnlockStats(eUNLOCK_CATEGORY category, uint64_t id) override;  // a location counts a statistic
    bool IsDebugCheatEnabled() const override { return mUnlockAllInFinal; }
    void GetUnlockableName(eUNLOCK_CATEGORY category, uint64_t id, char* text) const override;
    void ResetCareerUnlocks();  // packages and sponsorships locked
    // The unlock screen for the new items; without any, the waiting action is told it is done.
    void ShowFEUnlockScreen();

    void AddNewItem(const tGenericUnlockItem& item);  // to both lists
    bool HasNewItems() const { return !mNewItemsList.empty(); }

    std::vector<tGenericUnlockItem> mNewFEItemsList;  // copies: the records live in the vault
    std::vector<tGenericUnlockItem> mNewItemsList;
    bool mUnlockAllInFinal = false;  // the debug switch that opens everything
};

}  // namespace Vyk::BE
