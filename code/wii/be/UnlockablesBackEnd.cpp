#include "code/wii/be/UnlockablesBackEnd.h"

#include <cctype>
#include <cstdio>

#include "AttribSys/runtime/Key.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "scaffold/AttribSysUtils.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::BE {

namespace {

constexpr int32_t kStatistic_UnlockLocation = 296;
constexpr size_t kNameText = 64;

uint32_t LowHash(const char* name) { return uint32_t(UnlockablesBackEndCore::GetStringHash(name)); }

// "ID_UNLOCKABLE_" and the word in upper case.
void UnlockableText(const char* word, char* text) {
    int n = std::snprintf(text, kNameText, "ID_UNLOCKABLE_");
    for (const char* c = word; *c && n < int(kNameText) - 1; ++c) text[n++] = char(std::toupper(static_cast<unsigned char>(*c)));
    text[n] = '\0';
}

bool ClothingName(uint64_t id, char* text) {
    for (const char* reward : UnlockablesBackEnd::kClothingRewards) {
        if (UnlockablesBackEndCore::GetStringHash(reward) != id) continue;
        UnlockableText(reward, text);
        return true;
    }
    if (const cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Get()) {
        for (const cProgressionManager::ChallengeInfo& info : progression->GetChallengeInfos()) {
            for (const char* suffix : {"band", "mag"}) {
                char name[32];
                std::snprintf(name, sizeof name, "%.*s_%s", int(Challenge::SlotText(info.icw->mName).size()),
                              info.icw->mName, suffix);
                if (UnlockablesBackEndCore::GetStringHash(name) != id) continue;
                UnlockableText(suffix, text);
                return true;
            }
        }
    }
    for (const char* r : {"r_shipment1", "r_firstunlock", "r_progressionstart"}) {
        if (UnlockablesBackEndCore::GetStringHash(r) == id) {
            UnlockableText("R", text);
            return true;
        }
    }
    if (UnlockablesBackEndCore::GetStringHash("s_shoes") == id) {
        UnlockableText("S", text);
        return true;
    }
    if (id == uint64_t(UnlockablesBackEnd::kAllProModelUnlockID)) {
        UnlockableText("ALLBOARDS", text);
        return true;
    }
    return false;
}

bool MovableName(uint64_t id, char* text) {
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::movableobjects::kClassKey, Attrib::StringToKey("movable_objects_package"), keys);
    for (uint64_t key : keys) {
        const Attrib::Gen::movableobjects object(key, 0);
        const char* name = object.Name().get();
        if (!name || UnlockablesBackEndCore::GetStringHash(name) != id) continue;
        std::snprintf(text, kNameText, "%s", name);
        return true;
    }
    return false;
}

}  // namespace

const uint32_t UnlockablesBackEnd::kAllProModelUnlockID = LowHash("AllProSponsorBoards");

// The clothing rewards of our reward set.
const std::array<const char*, UnlockablesBackEnd::kNumClothingRewards> UnlockablesBackEnd::kClothingRewards = {
    "cl_crew_tee", "cl_crew_cap", "cl_crew_hoodie", "cl_crew_beanie"};

const std::array<sUnlockLocation, 9> UnlockablesBackEnd::kUnlockLocations = {{
    {"he_u5_regspark01", "ID_LOCATION_HE_U5_REGSPARK01"},
    {"he_a4_ferrowarehouse01", "ID_LOCATION_HE_A4_FERROWAREHOUSE01"},
    {"he_p3_mansionpool01", "ID_LOCATION_HE_P3_MANSIONPOOL01"},
    {"he_p5_artgallery01", "ID_LOCATION_HE_P5_ARTGALLERY01"},
    {"ah_u4_diypark01", "ID_LOCATION_AH_U4_DIYPARK01"},
    {"ah_p3_spillwaypark01", "ID_LOCATION_AH_P3_SPILLWAYPARK01"},
    {"ah_p5_matrixelevator01", "ID_LOCATION_AH_P5_MATRIXELEVATOR01"},
    {"fp_pe_megacompound01", "ID_LOCATION_FP_PE_MEGACOMPOUND01"},
    {"fp_pe_stadiumfences01", "ID_UNLOCK_LOCATION_TELLON"},
}};

const std::array<bool, eUNLOCK_TOTAL> UnlockablesBackEnd::kUnlockShownAsReward = {true,  false, false, true, false, false, false,
                                                                                 true,  true,  true,  true, true,  true,  true};

void UnlockablesBackEnd::Init() {
    ResetUnlocks();
    mNewItemsList.clear();
    mNewFEItemsList.clear();
}

void UnlockablesBackEnd::AddDefaultUnlocks() {
    Unlock(eUNLOCK_CLOTHING, uint64_t(kAllProModelUnlockID));
    Challenge::PackageUnlockManager packages;
    packages.Unlock("reward_default", *this);
    ResetAllNewUnlocks();
}

void UnlockablesBackEnd::ResetAllNewUnlocks() {
    UnlockablesBackEndCore::ResetAllNewUnlocks();
    mNewItemsList.clear();
    mNewFEItemsList.clear();
}

void UnlockablesBackEnd::UpdateUnlockStats(eUNLOCK_CATEGORY category, uint64_t) {
    if (category != eUNLOCK_LOCATIONS) return;
    if (StatsBackEnd* stats = BackEndManager::Get<StatsBackEnd>()) stats->UpdateStats(eStatistic(kStatistic_UnlockLocation), 1.0f, false);
}

void UnlockablesBackEnd::ResetCareerUnlocks() {
    Lock(eUNLOCK_PACKAGES, 0);
    Lock(eUNLOCK_SPONSORSHIP, 0);
}

void UnlockablesBackEnd::AddNewItem(const tGenericUnlockItem& item) {
    mNewItemsList.push_back(item);
    mNewFEItemsList.push_back(item);
}

void UnlockablesBackEnd::ShowFEUnlockScreen() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    if (mNewItemsList.empty()) {
        ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim = challenges ? challenges->GetSimBroadcaster() : nullptr;
        cMsgProgressActionDone done(0);
        if (sim) sim->Post(done);
        return;
    }
    if (challenges) {
        cMsgOpenInGameScreen open("fe/career/G23_Unlock", true);
        challenges->EventBroadcaster.Post(open);
    }
    CallTrace("SpeechSystem::PlayMentorNewUnlock");
    if (Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get()) speech->YolnNewUnlock();
}

void UnlockablesBackEnd::GetUnlockableName(eUNLOCK_CATEGORY category, uint64_t id, char* text) const {
    bool found = false;
    switch (category) {
    case eUNLOCK_CLOTHING: found = ClothingName(id, text); break;
    case eUNLOCK_MOVABLEOBJECTS: found = MovableName(id, text); break;
    case eUNLOCK_FMV:
    case eUNLOCK_LOCATIONS:
    case eUNLOCK_CHARACTERS: break;
    default: std::snprintf(text, kNameText, "%s", "#Unknown Unlock Type - this is bad."); return;
    }
    if (!found) std::snprintf(text, kNameText, "%s", "#Unknown Unlock - this isn't really that bad.");
}

}  // namespace Vyk::BE
