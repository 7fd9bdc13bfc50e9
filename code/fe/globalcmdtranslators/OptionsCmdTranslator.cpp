#include "code/fe/globalcmdtranslators/OptionsCmdTranslator.h"

#include "code/camera/CameraManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"

namespace Vyk::FE {

const char* const OptionsCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_OPTIONS_NAME(name) #name,
    CORVALO_OPTIONS_METHODS(CORVALO_OPTIONS_NAME)
#undef CORVALO_OPTIONS_NAME
};

namespace {

// The three settings the players back end applies to player 0's skater.
enum ePhysicsSetting : int32_t { kTruckTightness = 0, kWheelStiffness = 1, kBalanceBoardSensivity = 2 };

BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
BE::tSettingsData* Settings() {
    BE::ProfileBackEnd* profile = Profile();
    return profile ? &profile->mSettingsData : nullptr;
}
OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }

// A record of one member: the options movies read the member, not the value.
OvoValue* One(const char* name, int32_t value) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(1);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, name, value);
    return result;
}
OvoValue* One(const char* name, bool value) {
    OvoObject* result = OvoBaseCmdTranslator::CreateNewOvoObject(1);
    if (!result) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(result, name, value);
    return result;
}

int32_t Percent(be<float> BE::tSettingsData::*field) {
    const BE::tSettingsData* s = Settings();
    return s ? OptionsCmdTranslator::ToPercent(s->*field) : 0;
}
void StorePercent(be<float> BE::tSettingsData::*field) {
    if (BE::tSettingsData* s = Settings()) s->*field = OptionsCmdTranslator::FromPercent(OvoBaseCmdTranslator::GetIntParam(0));
}
void StorePhysics(be<float> BE::tSettingsData::*field, ePhysicsSetting setting) {
    BE::tSettingsData* s = Settings();
    if (!s) return;
    const float value = OptionsCmdTranslator::FromPercent(OvoBaseCmdTranslator::GetIntParam(0));
    s->*field = value;
    if (BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>()) players->SetPhysicsSetting(0, setting, value);
}
bool Flag(uint8_t BE::tSettingsData::*field) {
    const BE::tSettingsData* s = Settings();
    return s && s->*field != 0;
}
void StoreFlag(uint8_t BE::tSettingsData::*field) {
    if (BE::tSettingsData* s = Settings()) s->*field = OvoBaseCmdTranslator::GetBoolParam(0) ? 1 : 0;
}

}  // namespace

void OptionsCmdTranslator::Initialize() {
#define CORVALO_OPTIONS_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_OPTIONS_METHODS(CORVALO_OPTIONS_ADD)
#undef CORVALO_OPTIONS_ADD
}

int32_t OptionsCmdTranslator::ToPercent(float fraction) {
    const float percent = fraction * 100.0f;  // single precision, as stored
    if (!(percent > 0.0f)) return 0;
    if (percent >= 100.0f) return 100;
    return int32_t(percent);
}

float OptionsCmdTranslator::FromPercent(int32_t percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return float(percent) / 100.0f;
}

OvoValue* OptionsCmdTranslator::sMethod_GetMusicVolume(OvoValue*, int) {
    return One("musicvolume", Percent(&BE::tSettingsData::mMusicVolume));
}
OvoValue* OptionsCmdTranslator::sMethod_SetMusicVolume(OvoValue*, int) {
    StorePercent(&BE::tSettingsData::mMusicVolume);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetSfxVolume(OvoValue*, int) {
    return One("sfxvolume", Percent(&BE::tSettingsData::mSFXVolume));
}
OvoValue* OptionsCmdTranslator::sMethod_SetSfxVolume(OvoValue*, int) {
    StorePercent(&BE::tSettingsData::mSFXVolume);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetDialogueVolume(OvoValue*, int) {
    return One("dialoguevolume", Percent(&BE::tSettingsData::mDialogueVolume));
}
OvoValue* OptionsCmdTranslator::sMethod_SetDialogueVolume(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile()) profile->SetDialogueVolume(FromPercent(GetIntParam(0)));
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetBrightness(OvoValue*, int) {
    return One("brightness", Percent(&BE::tSettingsData::mScreenBrightness));
}
OvoValue* OptionsCmdTranslator::sMethod_SetBrightness(OvoValue*, int) {
    StorePercent(&BE::tSettingsData::mScreenBrightness);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetTruckTightness(OvoValue*, int) {
    return Int(Percent(&BE::tSettingsData::mTruckTightness));
}
OvoValue* OptionsCmdTranslator::sMethod_SetTruckTightness(OvoValue*, int) {
    StorePhysics(&BE::tSettingsData::mTruckTightness, kTruckTightness);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetWheelStiffness(OvoValue*, int) {
    return Int(Percent(&BE::tSettingsData::mWheelStiffness));
}
OvoValue* OptionsCmdTranslator::sMethod_SetWheelStiffness(OvoValue*, int) {
    StorePhysics(&BE::tSettingsData::mWheelStiffness, kWheelStiffness);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetBalanceBoardSensivity(OvoValue*, int) {
    return Int(Percent(&BE::tSettingsData::mBalanceBoardSensivity));
}
OvoValue* OptionsCmdTranslator::sMethod_SetBalanceBoardSensivity(OvoValue*, int) {
    StorePhysics(&BE::tSettingsData::mBalanceBoardSensivity, kBalanceBoardSensivity);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetAutosave(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    return One("autosave", profile && profile->GetAutoSave());
}
OvoValue* OptionsCmdTranslator::sMethod_SetAutosave(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile()) profile->SetAutoSave(GetBoolParam(0));
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetSubtitles(OvoValue*, int) { return One("subtitles", Flag(&BE::tSettingsData::mSubtitles)); }
OvoValue* OptionsCmdTranslator::sMethod_SetSubtitles(OvoValue*, int) {
    StoreFlag(&BE::tSettingsData::mSubtitles);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetCompass(OvoValue*, int) { return One("compass", Flag(&BE::tSettingsData::mCompass)); }
OvoValue* OptionsCmdTranslator::sMethod_SetCompass(OvoValue*, int) {
    StoreFlag(&BE::tSettingsData::mCompass);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_IsImperialSystem(OvoValue*, int) {
    const BE::tSettingsData* s = Settings();
    return One("imperialsystem", s && int32_t(s->mUnits) == BE::eUnitsType_Imperial);
}
OvoValue* OptionsCmdTranslator::sMethod_SetImperialSystem(OvoValue*, int) {
    if (BE::ProfileBackEnd* profile = Profile())
        profile->SetUnits(GetBoolParam(0) ? BE::eUnitsType_Imperial : BE::eUnitsType_Metric);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_GetCamera(OvoValue*, int) {
    const BE::tSettingsData* s = Settings();
    return Int(s ? int32_t(s->mCameraIndex) : 0);
}
OvoValue* OptionsCmdTranslator::sMethod_SetCamera(OvoValue*, int) {
    const int32_t index = GetIntParam(0);
    if (BE::tSettingsData* s = Settings()) s->mCameraIndex = index;
    const Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    if (Camera::CameraManager* cameras = simulation ? simulation->GetCameraManager() : nullptr) cameras->SetCameraIndex(index);
    return None();
}
OvoValue* OptionsCmdTranslator::sMethod_PopupResponseCB(OvoValue*, int) {
    GetIntParam(0);  // the options screens' popups answer here; nothing follows from it
    return None();
}

}  // namespace Vyk::FE
