#include "code/wii/challenge/PointsUnlockManager.h"

#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/IncomingCallManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/AttribSysUtils.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

using BE::eUNLOCK_CATEGORY;
using BE::UnlockablesBackEnd;

const std::array<const char*, SponsorBrands::kNumBrandWords> SponsorBrands::kBrandWords = {
    "alder", "birch",  "cedar", "dune",  "ember", "flint", "grove",                       // boards 0-6
    "volt",  "arc",    "mesa",  "kite",  "reef",                                          // shoes 7-11
    "anvil", "forge",  "rail",  "spar",                                                   // trucks 12-15
    "orbit", "pulse",  "roll",  "spin",  "tide",                                          // wheels 16-20
    "atlas", "basalt", "comet", "delta", "fable", "gale",  "harbor", "iris", "jade",
    "lumen", "marsh",  "nova",  "onyx",  "prism", "quill", "rune",   "slate", "thorn"};  // others
const std::array<const char*, SponsorBrands::kNumBoard> SponsorBrands::kBoard = {"alder", "birch", "cedar", "dune",
                                                                                 "ember", "flint", "grove"};
const std::array<const char*, SponsorBrands::kNumTruck> SponsorBrands::kTruck = {"anvil", "forge", "rail", "spar"};
const std::array<const char*, SponsorBrands::kNumShoe> SponsorBrands::kShoe = {"volt", "arc", "mesa", "kite", "reef"};
const std::array<const char*, SponsorBrands::kNumWheel> SponsorBrands::kWheel = {"orbit", "pulse", "roll", "spin", "tide"};
const std::array<const char*, SponsorBrands::kNumBoard> SponsorBrands::kSpecialBoards = {
    "board_special_alder", "board_special_birch", "board_special_cedar", "board_special_dune",
    "board_special_ember", "board_special_flint", "board_special_grove"};
const std::array<std::array<const char*, SponsorBrands::kNumBoard>, 4> SponsorBrands::kSponsorCalls = {{
    {"kelvo_6_2_alder", "kelvo_6_2_birch", "kelvo_6_2_cedar", "kelvo_6_2_dune", "kelvo_6_2_ember", "kelvo_6_2_flint", "kelvo_6_2_grove"},
    {"kelvo_7_1_alder", "kelvo_7_1_birch", "kelvo_7_1_cedar", "kelvo_7_1_dune", "kelvo_7_1_ember", "kelvo_7_1_flint", "kelvo_7_1_grove"},
    {"kelvo_7_2_alder", "kelvo_7_2_birch", "kelvo_7_2_cedar", "kelvo_7_2_dune", "kelvo_7_2_ember", "kelvo_7_2_flint", "kelvo_7_2_grove"},
    {"kelvo_7_3_alder", "kelvo_7_3_birch", "kelvo_7_3_cedar", "kelvo_7_3_dune", "kelvo_7_3_ember", "kelvo_7_3_flint", "kelvo_7_3_grove"},
}};

namespace {

constexpr const char* kUnlockTablePath = "data\\progression\\wii_unlocks.sp";
constexpr std::array<const char*, 4> kSponsorCallPackages = {"reward_cellcall_6_2", "reward_cellcall_7_1", "reward_cellcall_7_2",
                                                             "reward_cellcall_7_3"};
constexpr std::array<int32_t, 7> kHomBoneGroups = {1, 2, 3, 12, 13, 14, 15};  // head to lower legs

struct MultiplayerReward {
    int32_t mCount;
    const char* mPackage;
};
constexpr std::array<MultiplayerReward, 8> kMultiplayerRewards = {{{40, "reward_multiplayer08"},
                                                                   {35, "reward_multiplayer07"},
                                                                   {30, "reward_multiplayer06"},
                                                                   {20, "reward_multiplayer05"},
                                                                   {18, "reward_multiplayer04"},
                                                                   {15, "reward_multiplayer03"},
                                                                   {12, "reward_multiplayer02"},
                                                                   {10, "reward_multiplayer01"}}};

BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }

int32_t BoardSponsor() {
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get();
    return progression ? progression->GetBoardSponsor() : int32_t(SponsorBrands::kNumBoard);
}

// A sponsor batch: each label as a sponsorship, then the central HUD's batch and the speech line.
template <size_t N>
void SponsorBatch(const char* kind, const std::array<const char*, N>& brands, const char* speech,
                  void (Audio::VykSpeechSystem::*line)(), UnlockablesBackEnd& unlocks) {
    unlocks.Unlock(BE::eUNLOCK_SPONSORSHIP, BE::UnlockablesBackEndCore::GetStringHash(kind));
    for (const char* brand : brands) {
        char label[48];
        std::snprintf(label, sizeof label, "CAS_%s", brand);
        unlocks.Unlock(BE::eUNLOCK_SPONSORSHIP, BE::UnlockablesBackEndCore::GetStringHash(label));
    }
    CallTrace("CentralHUD::ShowNewSponsorBatch");
    CallTrace(speech);
    if (Audio::VykSpeechSystem* director = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) (director->*line)();
}

}  // namespace

bool PackageUnlockManager::IsCareerProgressionPackage(const char* packageName) {
    if (!packageName) return false;
    if (std::strcmp(packageName, "reward_default") == 0) return false;
    return std::strncmp(packageName, "reward_multiplayer", 18) != 0;
}

bool PackageUnlockManager::Unlock(const char* packageName) {
    UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<UnlockablesBackEnd>();
    return unlocks && Unlock(packageName, *unlocks);
}

bool PackageUnlockManager::SpecialUnlockPackage(const char* packageName, UnlockablesBackEnd& unlocks) {
    const int32_t sponsor = BoardSponsor();
    const bool held = sponsor >= 0 && sponsor < int32_t(SponsorBrands::kNumBoard);
    if (std::strcmp(packageName, "reward_board_special") == 0) {
        if (held)
            unlocks.Unlock(BE::eUNLOCK_BOARDACCESSORIES,
                           BE::UnlockablesBackEndCore::GetStringHash(SponsorBrands::kSpecialBoards[size_t(sponsor)]));
        if (BE::ProfileBackEnd* profile = Profile()) profile->IncNumPackageUnlocked(BE::kCurrentProfile);
        return true;
    }
    for (size_t i = 0; i < kSponsorCallPackages.size(); ++i) {
        if (std::strcmp(packageName, kSponsorCallPackages[i]) != 0) continue;
        if (FE::IncomingCallManager* calls = FE::GetIncomingCallManager(); calls && held)
            calls->MarkCallNotRung(SponsorBrands::kSponsorCalls[i][size_t(sponsor)]);
        return true;
    }
    if (std::strcmp(packageName, "reward_wheels_sponsors") == 0) {
        SponsorBatch("Wheel", SponsorBrands::kWheel, "SpeechSystem::PlayWheelSponsorPicked", &Audio::VykSpeechSystem::PlayWheelSponsorPicked, unlocks);
        return true;
    }
    if (std::strcmp(packageName, "reward_trucks_sponsors") == 0) {
        SponsorBatch("Truck", SponsorBrands::kTruck, "SpeechSystem::PlayTruckSponsorPicked", &Audio::VykSpeechSystem::PlayTruckSponsorPicked, unlocks);
        return true;
    }
    return false;
}

bool PackageUnlockManager::Unlock(const char* packageName, UnlockablesBackEnd& unlocks) {
    if (!packageName || !packageName[0]) return false;
    const uint64_t h = BE::UnlockablesBackEndCore::GetStringHash(packageName);
    if (unlocks.IsUnlocked(BE::eUNLOCK_PACKAGES, h)) return false;
    unlocks.Unlock(BE::eUNLOCK_PACKAGES, h);
    if (SpecialUnlockPackage(packageName, unlocks)) return false;
    if (IsCareerProgressionPackage(packageName))
        if (BE::ProfileBackEnd* profile = Profile()) profile->IncNumPackageUnlocked(BE::kCurrentProfile);

    bool changed = false;
    const size_t prefix = std::strlen(packageName);
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::unlock_packages::kClassKey, Attrib::StringToKey("generic_package"), keys);
    for (uint64_t key : keys) {
        const Attrib::Gen::unlock_packages package(key, 0);
        const char* name = package.PackageName().get();
        if (!name || std::strncmp(name, packageName, prefix) != 0) continue;
        for (uint32_t i = 0; i < package.Num_GenericUnlockItem(); ++i) {
            BE::tGenericUnlockItem item{};
            if (!package.GenericUnlockItem(item, i)) continue;
            const eUNLOCK_CATEGORY type = item.eType;
            const char* itemName = item.szItemName.get();
            uint64_t id = 0;
            switch (type) {
            case BE::eUNLOCK_MOVABLEOBJECTS: {
                const Attrib::Gen::movableobjectsinstance object(item.movableobjectsinstance.GetCollectionKey(), 0);
                id = uint64_t(object.ObjectGUID());
                break;
            }
            case BE::eUNLOCK_CELLCALL:
                if (FE::IncomingCallManager* calls = FE::GetIncomingCallManager()) calls->MarkCallNotRung(itemName);
                continue;
            case BE::eUNLOCK_FREESKATE:
                // Always granted and announced, and never counted as a change.
                unlocks.Unlock(type, uint64_t(BE::GameBackEnd::GetLevelID(itemName)));
                unlocks.AddNewItem(item);
                continue;
            case BE::eUNLOCK_CHARACTERS: id = uint64_t(int64_t(std::strtol(itemName ? itemName : "", nullptr, 10))); break;
            default: id = BE::UnlockablesBackEndCore::GetStringHash(itemName); break;
            }
            if (unlocks.FindUnlockable(type, id)) continue;
            if (!unlocks.Unlock(type, id)) continue;
            unlocks.AddNewItem(item);
            changed = true;
        }
    }
    return changed;
}

void PointsUnlockManager::LoadFromBytes(std::span<const uint8_t> file) {
    UnloadBinaryData();
    TableFile copy;  // the records are read in place, so they need the table's alignment
    if (copy.Assign(file)) FillLists(copy.Bytes());
}

void PointsUnlockManager::LoadBinaryData() {
    UnloadBinaryData();
    TableFile file;
    if (file.Load(kUnlockTablePath)) FillLists(file.Bytes());
}

void PointsUnlockManager::FillLists(std::span<const uint8_t> alignedFile) {
    for (const ImportedPBUData& record : ReadUnlockTable(alignedFile, "wii_unlocks.sp")) {
        const int32_t type = record.mPointsType;
        if (type == 0 || type == 1) mPointsBasedUnlocks[size_t(type)].push_back(record);
    }
}

void PointsUnlockManager::UnloadBinaryData() {
    for (std::vector<ImportedPBUData>& list : mPointsBasedUnlocks) list.clear();
}

void PointsUnlockManager::InitHandlers(cChallengeEventBroadcaster* challenges) {
    HoMStatsUpdateHandler.Release();
    if (!challenges) return;
    HoMStatsUpdateHandler.Set(challenges->AddHandler<cMsgHoMStatsUpdated, PointsUnlockManager, PointsUnlockManager>(
        this, &PointsUnlockManager::OnHoMStatsUpdated, 0));
}

void PointsUnlockManager::DoUnlockByPointsType(int32_t pointsType, uint32_t points) {
    if (pointsType != 0 && pointsType != 1) return;
    // Copied first: a grant may not change the list, but the names must outlive the loop's reads.
    for (const ImportedPBUData& record : mPointsBasedUnlocks[size_t(pointsType)]) {
        if (uint32_t(record.mPointsValue) > points) continue;
        char name[kNameSlot + 1] = {};
        const std::string_view text = SlotText(record.mUnlockName);
        std::memcpy(name, text.data(), text.size());
        mPackageUnlockManager.Unlock(name);
    }
}

void PointsUnlockManager::DoPointsUnlocks() {
    BE::ProfileBackEnd* profile = Profile();
    if (!profile) return;
    DoUnlockByPointsType(0, uint32_t(profile->GetHeroPoints()));
    DoUnlockByPointsType(1, uint32_t(profile->GetAntiHeroPoints()));
}

bool PointsUnlockManager::CheckForMultiplayerUnlocks() {
    BE::ProfileBackEnd* profile = Profile();
    if (!profile) return false;
    const int32_t count = profile->mProgressionData.mNumMultChallengeCompleted + 1;
    profile->mProgressionData.mNumMultChallengeCompleted = count;
    for (const MultiplayerReward& reward : kMultiplayerRewards)
        if (count >= reward.mCount) return mPackageUnlockManager.Unlock(reward.mPackage);
    return false;
}

void PointsUnlockManager::OnHoMStatsUpdated(const cMsgHoMStatsUpdated&) {
    const BE::StatsBackEnd* stats = BE::BackEndManager::Get<BE::StatsBackEnd>();
    UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<UnlockablesBackEnd>();
    if (!stats || !unlocks) return;
    for (int32_t group : kHomBoneGroups)
        if (stats->GetHOMStatsData(group) < uint32_t(kHomThreshold)) return;
    unlocks->Unlock(BE::eUNLOCK_PACKAGES, BE::UnlockablesBackEndCore::GetStringHash("skeleton_costume"));
}

}  // namespace Vyk::Challenge
