#include "code/fe/globalcmdtranslators/ProfilesCmdTranslator.h"

#include <cmath>
#include <cstring>

#include "Localizer/LocalizerManager.h"
#include "activitymanager/ActivityUtils.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"

namespace Vyk::FE {

const char* const ProfilesCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_PROFILES_NAME(name) #name,
    CORVALO_PROFILES_METHODS(CORVALO_PROFILES_NAME)
#undef CORVALO_PROFILES_NAME
};

namespace {

BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
GameMemCardMan* SaveData() { return dizov::SingletonHolder<GameMemCardMan>::Get(); }
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Bool(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }
OvoValue* Text(const char* text) { return OvoValueFactory::CreateString(text ? text : ""); }

bool IsSlot(int32_t slot) { return slot >= 0 && slot < BE::kNumProfileSlots; }
// A profile argument: a slot, or -1 for the current one.
bool IsProfile(int32_t profile) { return profile == BE::kCurrentProfile || IsSlot(profile); }

// The current slot := `slot`, then the save-data request; a slot outside the table changes nothing.
void SelectSlot(bool (GameMemCardMan::*request)()) {
    const int32_t slot = OvoBaseCmdTranslator::GetIntParam(0);
    BE::ProfileBackEnd* profile = Profile();
    if (!profile || !IsSlot(slot)) return;
    profile->mSettingsData.mProfileNumber = slot;
    if (GameMemCardMan* saves = SaveData()) (saves->*request)();
}

}  // namespace

void ProfilesCmdTranslator::Initialize() {
#define CORVALO_PROFILES_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_PROFILES_METHODS(CORVALO_PROFILES_ADD)
#undef CORVALO_PROFILES_ADD
}

int32_t ProfilesCmdTranslator::CompletenessPercent(int32_t packages) {
    if (packages <= 0) return 0;
    if (packages >= kNumPackages) return 100;
    return int32_t(std::ceil(100.0f * (float(packages) / float(kNumPackages))));
}

OvoValue* ProfilesCmdTranslator::sMethod_GetProfileName(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    return Text(profile && IsProfile(p) ? profile->GetProfileName(p) : "");
}
OvoValue* ProfilesCmdTranslator::sMethod_SetProfileName(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile()) profile->SetProfileName(GetStringParam(0), BE::kCurrentProfile);
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_GetCareerNickName(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    return Text(profile && IsProfile(p) ? profile->GetCareerNickName(p) : "");
}
OvoValue* ProfilesCmdTranslator::sMethod_SetCareerNickName(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile()) profile->SetCareerNickName(GetStringParam(0), BE::kCurrentProfile);
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_GetAvatar(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    return Int(profile && IsProfile(p) ? profile->GetAvatar(p) : 0);
}
OvoValue* ProfilesCmdTranslator::sMethod_SetAvatar(OvoValue*, int) {
    const int32_t avatar = GetIntParam(0);
    BE::ProfileBackEnd* profile = Profile();
    if (profile && avatar >= 0) profile->SetAvatar(avatar, BE::kCurrentProfile);
    return None();
}

OvoValue* ProfilesCmdTranslator::sMethod_GetCareerCompleteness(OvoValue*, int) {
    const int32_t p = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    const int32_t percent = CompletenessPercent(profile && IsProfile(p) ? profile->GetNumPackageUnlocked(p) : 0);
    char text[GameCmdTranslator::kTextBytes];
    const Qe::Localizer::FormatArg args[1] = {Qe::Localizer::FormatArg(percent)};
    GameCmdTranslator::FormatText(Qe::Localizer::LocalizerManager::StringHash("CMN_PERCENTAGE"), args, 1, text, sizeof text);
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "completenessString", static_cast<const char*>(text));
    AddReturnParam(result, "completenessNumber", percent);
    return result;
}

OvoValue* ProfilesCmdTranslator::sMethod_GetProfileNumber(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return Int(profile ? int32_t(profile->mSettingsData.mProfileNumber) : 0);
}
OvoValue* ProfilesCmdTranslator::sMethod_LoadProfileNumber(OvoValue*, int) {
    SelectSlot(&GameMemCardMan::LoadProfiles);
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_LoadCACNumber(OvoValue*, int) {
    int32_t slot = GetIntParam(0);
    const BE::ProfileBackEnd* profile = Profile();
    if (slot < 0 && profile) slot = profile->mSettingsData.mProfileNumber;
    if (!IsSlot(slot)) return None();
    if (GameMemCardMan* saves = SaveData()) saves->LoadCACNumber(slot);
    BE::GameBackEnd::sGameInfo.currentCACNumber = slot;
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_IsNewCareer(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return Bool(Challenge::ActivityUtils::EnableProgression() && profile && profile->mProgressionData.mNewCareer != 0);
}
OvoValue* ProfilesCmdTranslator::sMethod_HasIntroMoviePlayed(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return Bool(profile && profile->mProgressionData.mbHasIntroMoviePlayed != 0);
}
OvoValue* ProfilesCmdTranslator::sMethod_SetIntroMovieHasPlayed(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile()) profile->mProgressionData.mbHasIntroMoviePlayed = GetBoolParam(0) ? 1 : 0;
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_ResetProfileNumber(OvoValue*, int) {
    SelectSlot(&GameMemCardMan::ResetProfile);
    return None();
}
OvoValue* ProfilesCmdTranslator::sMethod_IsProUnlocked(OvoValue*, int) {
    const int64_t character = GetIntParam(0);  // widened with its sign
    const BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>();
    return Bool(unlocks && unlocks->IsUnlocked(BE::eUNLOCK_CHARACTERS, uint64_t(character)));
}

}  // namespace Vyk::FE
