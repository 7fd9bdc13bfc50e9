#include "code/wii/be/ProfileBackEnd.h"

#include <cctype>

#include "Localizer/LocalizerManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/fe/LanguageManager.h"
#include "code/main/VykAppMan.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "scaffold/ByteStream.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk::BE {

namespace {

// Copies `text` into a name field: at most 31 characters, the rest of the field zeroed, so the
// saved image holds no stale bytes.
void CopyName(char (&field)[kProfileNameSize], const char* text, bool upperCase) {
    zt::core::stdc::MemClear(field, sizeof(field));
    for (uint32_t i = 0; text && text[i] && i + 1 < kProfileNameSize; ++i)
        field[i] = upperCase ? char(std::toupper(static_cast<unsigned char>(text[i]))) : text[i];
}
void CopyName(std::array<char, kProfileNameSize>& field, const char* text, bool upperCase) {
    CopyName(*reinterpret_cast<char(*)[kProfileNameSize]>(field.data()), text, upperCase);
}

// The sponsorship unlockables, in the order they are checked, with the sponsor entry each fills.
struct tSponsorship {
    const char* mName;
    eSponsorType mType;
};
constexpr tSponsorship kSponsorships[] = {
    {"Wheel", eSponsorType_Wheel},
    {"Truck", eSponsorType_Truck},
    {"Board", eSponsorType_Board},
    {"Shoe", eSponsorType_Shoe},
};

// Whether the stream holds n more bytes; when not, fails it as a short transfer would, so that
// a record is moved whole or not at all.
bool Fits(ByteStream& stream, uint32_t n) {
    if (stream.GetRemaining() >= n) return true;
    stream.Skip(n);
    return false;
}

}  // namespace

ProfileBackEnd::ProfileBackEnd() : IBackEndModule(kSlot) {}

void ProfileBackEnd::Init() {
    mSettingsData.mProfileNumber = 0;
    ResetProfile();
    ResetHeader();
}

bool ProfileBackEnd::LoadData(ByteStream& stream) {
    if (!Fits(stream, sizeof(tSettingsData) + sizeof(tProgressionData))) return false;
    if (!LoadSettingsData(stream) || stream.ReadBytes(&mProgressionData, sizeof(mProgressionData)) == 0) return false;
    mProgressionData.mChallenge101Done[sizeof mProgressionData.mChallenge101Done - 1] = '\0';
    return true;
}

bool ProfileBackEnd::SaveData(ByteStream& stream) const {
    if (!Fits(stream, sizeof(tSettingsData) + sizeof(tProgressionData))) return false;
    return SaveSettingsData(stream) && stream.WriteBytes(&mProgressionData, sizeof(mProgressionData)) != 0;
}

bool ProfileBackEnd::LoadSettingsData(ByteStream& stream) {
    if (stream.ReadBytes(&mSettingsData, sizeof(mSettingsData)) == 0) return false;
    // A saved nickname without a terminator would run into the next field.
    mSettingsData.mProfileNickName[kProfileNameSize - 1] = '\0';
    RepairSettings();
    return true;
}

int32_t ProfileBackEnd::RepairSettings() {
    // The mixer and the skater's physics take these as fractions; anything else from a save
    // would reach them as it stands, so it takes the value a new profile has.
    struct Fraction {
        const char* name;
        be<float> tSettingsData::*field;
        float fallback;
    };
    static constexpr Fraction kFractions[] = {
        {"effects volume", &tSettingsData::mSFXVolume, 1.0f},
        {"dialogue volume", &tSettingsData::mDialogueVolume, 1.0f},
        {"music volume", &tSettingsData::mMusicVolume, 1.0f},
        {"screen brightness", &tSettingsData::mScreenBrightness, 0.5f},
        {"truck tightness", &tSettingsData::mTruckTightness, 0.5f},
        {"wheel stiffness", &tSettingsData::mWheelStiffness, 0.5f},
        {"balance board sensitivity", &tSettingsData::mBalanceBoardSensivity, 0.5f},
    };
    int32_t repairs = 0;
    for (const Fraction& f : kFractions) {
        const float v = mSettingsData.*f.field;
        if (v >= 0.0f && v <= 1.0f) continue;  // false for NaN too
        OSReport("profiles: the saved %s %g is not a fraction; it takes its default %g\n", f.name, double(v), double(f.fallback));
        mSettingsData.*f.field = f.fallback;
        ++repairs;
    }
    return repairs;
}

bool ProfileBackEnd::SaveSettingsData(ByteStream& stream) const {
    return stream.WriteBytes(&mSettingsData, sizeof(mSettingsData)) != 0;
}

bool ProfileBackEnd::LoadHeaderData(ByteStream& stream) {
    if (!Fits(stream, kHeaderBytes)) return false;
    for (auto* table : {&ProfileName, &CareerNickName})
        for (auto& name : *table) {
            stream.ReadBytes(name.data(), kProfileNameSize);
            name[kProfileNameSize - 1] = '\0';
        }
    for (auto* table : {&Avatar, &NumPackageUnlocked})
        for (int32_t& value : *table) stream.ReadValue(value);
    return !stream.GetError();
}

bool ProfileBackEnd::SaveHeaderData(ByteStream& stream) {
    if (!Fits(stream, kHeaderBytes)) return false;
    for (const auto* table : {&ProfileName, &CareerNickName})
        for (const auto& name : *table) stream.WriteBytes(name.data(), kProfileNameSize);
    for (const auto* table : {&Avatar, &NumPackageUnlocked})
        for (int32_t value : *table) stream.WriteValue(value);
    return !stream.GetError();
}

void ProfileBackEnd::ResetHeader() {
    for (auto& name : ProfileName) name.fill('\0');
    for (auto& name : CareerNickName) name.fill('\0');
    Avatar.fill(0);
    NumPackageUnlocked.fill(0);
}

void ProfileBackEnd::SetSettingsToDefaultData() {
    tSettingsData& s = mSettingsData;
    s.mSFXVolume = 1.0f;
    s.mDialogueVolume = 1.0f;
    s.mMusicVolume = 1.0f;
    s.mScreenBrightness = 0.5f;
    s.mTruckTightness = 0.5f;
    s.mWheelStiffness = 0.5f;
    s.mBalanceBoardSensivity = 0.5f;
    s.mCameraIndex = 0;
    for (uint8_t* flag : {&s.mFunMeter, &s.mCompass, &s.mMiniMap, &s.mAutoSave, &s.mRumble, &s.mHUD}) *flag = 1;
    for (uint8_t& song : s.mSongEnable) song = 1;
    const uint8_t language = SCGetLanguage();
    s.mSubtitles = (language == SC_LANG_ENGLISH || language == SC_LANG_GERMAN || language == SC_LANG_FRENCH) ? 0 : 1;
    s.mUnits = eUnitsType_Imperial;
    s.mVolumeMode = eVolumeMode_Full;
    if (Vyk::isEUBuild) SetUnits(eUnitsType_Metric);
    char label[32];
    zt::core::stdc::Snprintf(label, sizeof(label), "MUL_PLAYER_%d", int32_t(s.mProfileNumber) + 1);
    zt::core::stdc::MemClear(s.mProfileNickName, sizeof(s.mProfileNickName));
    Qe::Localizer::LocalizerManager::GetPackedString(s.mProfileNickName, kProfileNameSize,
                                                     Qe::Localizer::LocalizerManager::StringHash(label), true);
}

void ProfileBackEnd::ResetProfile() {
    SetSettingsToDefaultData();
    SetProfileName("", kCurrentProfile);
    tProgressionData& p = mProgressionData;
    p = tProgressionData{};
    p.mNewCareer = 1;
    p.mCareerObjectiveTextHALHash = kDefaultObjectiveTextHash;
    p.mbFirstPersonalBest = 1;
    p.mbFirstTrickPerformed = 1;
    p.mbFirstBrokenBone = 1;
    p.mbSecondBrokenBone = 1;
    for (be<int32_t>& sponsor : p.mSponsor) sponsor = -1;
    p.mCoverageIndex = -1;
    ResetNumPackageUnlocked(kCurrentProfile);
}

int32_t ProfileBackEnd::Slot(int32_t slot) const {
    const int32_t index = slot == kCurrentProfile ? int32_t(mSettingsData.mProfileNumber) : slot;
    return CheckIndex(index, 0, kNumProfileSlots - 1, slot == kCurrentProfile ? "current profile" : "profile slot") ? index
                                                                                                             : -1;
}

const char* ProfileBackEnd::GetProfileName(int32_t slot) const {
    const int32_t i = Slot(slot);
    return i < 0 ? "" : ProfileName[size_t(i)].data();
}

void ProfileBackEnd::SetProfileName(const char* name, int32_t slot) {
    const int32_t i = Slot(slot);
    if (i < 0) return;
    CopyName(ProfileName[size_t(i)], name, true);
    if (const int32_t current = Slot(kCurrentProfile); current >= 0)
        CopyName(CareerNickName[size_t(current)], ProfileName[size_t(i)].data(), false);
    if (PlayersBackEnd* players = BackEndManager::Get<PlayersBackEnd>()) players->UpdatePlayerName(0);
}

const char* ProfileBackEnd::GetCareerNickName(int32_t slot) const {
    const int32_t i = Slot(slot);
    return i < 0 ? "" : CareerNickName[size_t(i)].data();
}

void ProfileBackEnd::SetCareerNickName(const char* name, int32_t slot) {
    if (const int32_t i = Slot(slot); i >= 0) CopyName(CareerNickName[size_t(i)], name, false);
}

int32_t ProfileBackEnd::GetAvatar(int32_t slot) const {
    const int32_t i = Slot(slot);
    return i < 0 ? 0 : Avatar[size_t(i)];
}

void ProfileBackEnd::SetAvatar(int32_t avatar, int32_t slot) {
    if (const int32_t i = Slot(slot); i >= 0) Avatar[size_t(i)] = avatar;
}

int32_t ProfileBackEnd::GetNumPackageUnlocked(int32_t slot) const {
    const int32_t i = Slot(slot);
    return i < 0 ? 0 : NumPackageUnlocked[size_t(i)];
}

void ProfileBackEnd::IncNumPackageUnlocked(int32_t slot) {
    if (const int32_t i = Slot(slot); i >= 0) ++NumPackageUnlocked[size_t(i)];
}

void ProfileBackEnd::ResetNumPackageUnlocked(int32_t slot) {
    if (const int32_t i = Slot(slot); i >= 0) NumPackageUnlocked[size_t(i)] = 0;
}

void ProfileBackEnd::SetProfileNickName(const char* text) { CopyName(mSettingsData.mProfileNickName, text, false); }

void ProfileBackEnd::SetUnits(eUnitsType units) {
    mSettingsData.mUnits = units;
    FE::LanguageManager::mUnitType = units;
}

int32_t ProfileBackEnd::IsChallengeCompleted(int32_t record) const {
    return ValidRecord(record) ? int32_t(mProgressionData.mCompletedChallenges[record]) : 0;
}

void ProfileBackEnd::MarkChallengeCompleted(int32_t record, int32_t flow) {
    if (ValidRecord(record)) mProgressionData.mCompletedChallenges[record] = flow;
}

float ProfileBackEnd::GetBestScores(int32_t record) const {
    return ValidRecord(record) ? float(mProgressionData.mBestScores_1st[record]) : 0.0f;
}

void ProfileBackEnd::SetBestScores(int32_t record, float score) {
    if (ValidRecord(record)) mProgressionData.mBestScores_1st[record] = score;
}

int32_t ProfileBackEnd::GetSponsor(int32_t type) const {
    return CheckIndex(type, 0, kNumSponsorTypes - 1, "sponsor type") ? int32_t(mProgressionData.mSponsor[type]) : -1;
}

void ProfileBackEnd::SetSponsor(int32_t type, int32_t brand) {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    SetSponsor(type, brand, challenges ? &challenges->EventBroadcaster : nullptr);
}

void ProfileBackEnd::SetSponsor(int32_t type, int32_t brand, Challenge::cChallengeEventBroadcaster* challenges) {
    if (!CheckIndex(type, 0, kNumSponsorTypes - 1, "sponsor type")) return;
    mProgressionData.mSponsor[type] = brand;
    mPendingSponsorPick[size_t(type)] = brand != -1 && !challenges;
    if (brand == -1) return;
    OSReport("profiles: sponsor type %d picked, brand %d%s\n", int(type), int(brand), challenges ? "" : "; the next game's career is told");
    if (!challenges) return;
    cMsgSponsorPicked picked(type, brand);
    challenges->Post(picked);
}

void ProfileBackEnd::PostPendingSponsorPicks(Challenge::cChallengeEventBroadcaster* challenges) {
    if (!challenges) return;
    for (int32_t type = 0; type < kNumSponsorTypes; ++type) {
        if (!mPendingSponsorPick[size_t(type)]) continue;
        mPendingSponsorPick[size_t(type)] = false;
        const int32_t brand = mProgressionData.mSponsor[type];
        if (brand == -1) continue;
        cMsgSponsorPicked picked(type, brand);
        challenges->Post(picked);
    }
}

bool ProfileBackEnd::IsInSponsorShipFlow() const {
    const UnlockablesBackEnd* unlocks = BackEndManager::Get<UnlockablesBackEnd>();
    if (!unlocks) return false;
    for (const tSponsorship& s : kSponsorships)
        if (unlocks->IsUnlocked(eUNLOCK_SPONSORSHIP, s.mName) && mProgressionData.mSponsor[s.mType] == -1) return true;
    return false;
}

void ProfileBackEnd::SetIncomingCallStatus(int32_t call, int32_t status) {
    if (ValidCall(call)) mProgressionData.mIncomingCallsStatus[call] = status;
}

int32_t ProfileBackEnd::GetIncomingCallStatus(int32_t call) const {
    return ValidCall(call) ? int32_t(mProgressionData.mIncomingCallsStatus[call]) : eIncomingCallStatus_NotReceived;
}

void ProfileBackEnd::SetIncomingCallReceivedDate(int32_t call, int8_t day, int8_t month, int16_t year) {
    if (!ValidCall(call)) return;
    mProgressionData.mIncomingCallsReceivedDay[call] = day;
    mProgressionData.mIncomingCallsReceivedMonth[call] = month;
    mProgressionData.mIncomingCallsReceivedYear[call] = year;
}

void ProfileBackEnd::GetIncomingCallReceivedDate(int32_t call, int8_t& day, int8_t& month, int16_t& year) const {
    if (!ValidCall(call)) return;
    day = mProgressionData.mIncomingCallsReceivedDay[call];
    month = mProgressionData.mIncomingCallsReceivedMonth[call];
    year = mProgressionData.mIncomingCallsReceivedYear[call];
}

}  // namespace Vyk::BE
