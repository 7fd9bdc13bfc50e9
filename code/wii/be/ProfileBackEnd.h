#pragma once
// The profile back end (slot 6): the current profile's options (tSettingsData) and career record
// (tProgressionData), and the class-wide tables of the six profile slots that the profile screen
// shows. Both records are overlays of big-endian fields whose image, padding included, is the
// saved block, so the stream operations copy raw bytes and the image is the same on every host.
// Main thread; the save thread copies the records while the game waits for it.
//
// Bad indices (a record outside 0-179, a sponsor type outside 0-3, a slot outside -1..5, a call
// outside 0-94) are refused: setters write nothing and getters answer the reset value.

#include <array>
#include <cstddef>
#include <cstdint>

#include "code/wii/be/IBackEndModule.h"
#include "ztcore/Endian.h"

namespace Vyk {
class ByteStream;
}
namespace Vyk::Challenge {
class cChallengeEventBroadcaster;
}

namespace Vyk::BE {

enum eUnitsType : int32_t { eUnitsType_Metric = 0, eUnitsType_Imperial = 1 };
enum eVolumeMode : int32_t { eVolumeMode_Full = 0, eVolumeMode_Midnight = 1 };
enum eProgressionRank : int32_t {
    eProgressionRank_Unknown = 0,
    eProgressionRank_Amateur = 1,
    eProgressionRank_Pro = 2,
    eProgressionRank_Icon = 3,
};
enum eSponsorType : int32_t { eSponsorType_Board = 0, eSponsorType_Shoe = 1, eSponsorType_Truck = 2, eSponsorType_Wheel = 3 };
enum eIncomingCallStatus : int32_t {
    eIncomingCallStatus_NotReceived = 0,
    eIncomingCallStatus_Received = 1,
    eIncomingCallStatus_ReceivedBold = 2,
};

inline constexpr uint32_t kProfileNameSize = 32;  // 31 characters and the terminator
inline constexpr int32_t kNumSongs = 30;
inline constexpr int32_t kNumIncomingCalls = 95;
inline constexpr int32_t kNumCareerRecords = 180;
inline constexpr int32_t kNumSponsorTypes = 4;
inline constexpr int32_t kNumProfileSlots = 6;
inline constexpr int32_t kCurrentProfile = -1;  // slot argument: the current profile

struct tSettingsData {
    be<int32_t> mProfileNumber;
    char mProfileNickName[kProfileNameSize];
    be<float> mSFXVolume;
    be<float> mDialogueVolume;
    be<float> mMusicVolume;
    be<float> mScreenBrightness;  // the video gamma follows it in the front end
    uint8_t mFunMeter;
    uint8_t mSubtitles;
    uint8_t mCompass;
    uint8_t mMiniMap;
    uint8_t mAutoSave;
    uint8_t mRumble;
    uint8_t mHUD;
    uint8_t mSongEnable[kNumSongs];
    uint8_t mPad0[3];
    be<int32_t> mUnits;  // an eUnitsType
    be<int32_t> mVolumeMode;
    be<int32_t> mCameraIndex;
    be<float> mTruckTightness;
    be<float> mWheelStiffness;
    be<float> mBalanceBoardSensivity;
};
static_assert(sizeof(tSettingsData) == 116);
static_assert(offsetof(tSettingsData, mSFXVolume) == 36 && offsetof(tSettingsData, mFunMeter) == 52 &&
              offsetof(tSettingsData, mSongEnable) == 59 && offsetof(tSettingsData, mUnits) == 92 &&
              offsetof(tSettingsData, mCameraIndex) == 100 && offsetof(tSettingsData, mBalanceBoardSensivity) == 112);

struct tProgressionData {
    be<int32_t> mNewCareer;
    uint8_t mbHasIntroMoviePlayed;
    uint8_t mPad0[3];
    be<uint32_t> mCareerObjectiveTextHALHash;
    uint8_t mbFirstPersonalBest;
    uint8_t mbFirstTrickPerformed;
    uint8_t mbFirstBrokenBone;
    uint8_t mbSecondBrokenBone;
    be<int32_t> mIncomingCallsStatus[kNumIncomingCalls];
    int8_t mIncomingCallsReceivedDay[kNumIncomingCalls];
    int8_t mIncomingCallsReceivedMonth[kNumIncomingCalls];
    be<int16_t> mIncomingCallsReceivedYear[kNumIncomingCalls];
    be<int32_t> mHeroPoints;
    be<int32_t> mAntiHeroPoints;
    be<int32_t> mHeroRank;  // an eProgressionRank
    be<int32_t> mAntiHeroRank;
    be<float> mBestScores_1st[kNumCareerRecords];
    be<int32_t> mCompletedChallenges[kNumCareerRecords];  // an eChallengeFlow each
    be<int32_t> mSponsor[kNumSponsorTypes];               // brand per eSponsorType, -1 none
    be<int32_t> mCoverageIndex;
    be<int32_t> mNumMultChallengeCompleted;
    char mChallenge101Done[64];
    uint8_t mFirstTimeAtParis;
    uint8_t mAllowAutoSignupAtParis;
    uint8_t mParisSecondChallengeStarted;  // the second Paris challenge's cutscene has run
    uint8_t mPad1;
    be<float> mCareerObjProgression;
};
static_assert(sizeof(tProgressionData) == 2328);
static_assert(offsetof(tProgressionData, mCareerObjectiveTextHALHash) == 8 &&
              offsetof(tProgressionData, mIncomingCallsStatus) == 16 &&
              offsetof(tProgressionData, mIncomingCallsReceivedDay) == 396 &&
              offsetof(tProgressionData, mIncomingCallsReceivedMonth) == 491 &&
              offsetof(tProgressionData, mIncomingCallsReceivedYear) == 586 && offsetof(tProgressionData, mHeroPoints) == 776 &&
              offsetof(tProgressionData, mBestScores_1st) == 792 && offsetof(tProgressionData, mCompletedChallenges) == 1512 &&
              offsetof(tProgressionData, mSponsor) == 2232 && offsetof(tProgressionData, mCoverageIndex) == 2248 &&
              offsetof(tProgressionData, mChallenge101Done) == 2256 && offsetof(tProgressionData, mFirstTimeAtParis) == 2320 &&
              offsetof(tProgressionData, mCareerObjProgression) == 2324);

class ProfileBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Profile;
    static constexpr uint32_t kDefaultObjectiveTextHash = 0x19E66113u;
    static constexpr uint32_t kHeaderBytes = 2 * kNumProfileSlots * kProfileNameSize + 2 * kNumProfileSlots * 4;

    ProfileBackEnd();
    void Init() override;  // profile 0, reset, and every slot empty
    void Purge() override {}
    virtual void DefaultData() { ResetProfile(); }

    // Each stream operation moves whole records or nothing: false, with the records unchanged,
    // when the stream cannot hold them.
    bool LoadData(ByteStream& stream);  // settings then progression
    bool SaveData(ByteStream& stream) const;
    bool LoadSettingsData(ByteStream& stream);  // a fraction out of 0 to 1 (or NaN) takes its default
    bool SaveSettingsData(ByteStream& stream) const;
    static bool LoadHeaderData(ByteStream& stream);  // names are cut to 31 characters
    static bool SaveHeaderData(ByteStream& stream);
    static void ResetHeader();

    void SetSettingsToDefaultData();
    void ResetProfile();
    // Puts each settings fraction outside 0 to 1 back to its default, reporting each; answers how many.
    int32_t RepairSettings();

    // Slot tables; slot -1 is the current profile.
    const char* GetProfileName(int32_t slot) const;  // "" for a bad slot
    void SetProfileName(const char* name, int32_t slot);  // upper case; also the current profile's nickname
    const char* GetCareerNickName(int32_t slot) const;
    void SetCareerNickName(const char* name, int32_t slot);
    bool IsProfileEmpty(int32_t slot) const { return GetProfileName(slot)[0] == '\0'; }
    int32_t GetAvatar(int32_t slot) const;
    void SetAvatar(int32_t avatar, int32_t slot);
    int32_t GetNumPackageUnlocked(int32_t slot) const;
    void IncNumPackageUnlocked(int32_t slot);
    void ResetNumPackageUnlocked(int32_t slot);

    // Settings.
    void SetProfileNickName(const char* text);  // cut to 31 characters, always terminated
    bool GetAutoSave() const { return mSettingsData.mAutoSave != 0; }
    void SetAutoSave(bool on) { mSettingsData.mAutoSave = on ? 1 : 0; }
    void SetUnits(eUnitsType units);  // and the language manager's
    void SetDialogueVolume(float volume) { mSettingsData.mDialogueVolume = volume; }

    // Career record; record indices 0-179, sponsor types 0-3, calls 0-94.
    int32_t GetHeroPoints() const { return mProgressionData.mHeroPoints; }
    void SetHeroPoints(int32_t points) { mProgressionData.mHeroPoints = points; }
    int32_t GetAntiHeroPoints() const { return mProgressionData.mAntiHeroPoints; }
    void SetAntiHeroPoints(int32_t points) { mProgressionData.mAntiHeroPoints = points; }
    eProgressionRank GetHeroRank() const { return eProgressionRank(int32_t(mProgressionData.mHeroRank)); }
    void SetHeroRank(eProgressionRank rank) { mProgressionData.mHeroRank = rank; }
    void SetAntiHeroRank(eProgressionRank rank) { mProgressionData.mAntiHeroRank = rank; }
    float GetCareerObjProgression() const { return mProgressionData.mCareerObjProgression; }
    void SetCareerObjProgression(float progress) { mProgressionData.mCareerObjProgression = progress; }
    uint32_t GetCareerObjectiveTextHALHash() const { return mProgressionData.mCareerObjectiveTextHALHash; }
    void SetCareerObjectiveTextHALHash(uint32_t hash) { mProgressionData.mCareerObjectiveTextHALHash = hash; }
    int32_t IsChallengeCompleted(int32_t record) const;  // the stored eChallengeFlow; 0 for a bad record
    void MarkChallengeCompleted(int32_t record, int32_t flow);
    float GetBestScores(int32_t record) const;
    void SetBestScores(int32_t record, float score);
    int32_t GetSponsor(int32_t type) const;  // -1 for none and for a bad type
    bool IsSponsorPicked(int32_t type) const { return GetSponsor(type) != -1; }
    // A brand (not -1) posts cMsgSponsorPicked on the "Challenge" broadcaster: the running
    // simulation's, or the one given. Picked where no game runs (the create-a-skater editor from
    // the main menu), the pick waits for the next game's career (PostPendingSponsorPicks).
    void SetSponsor(int32_t type, int32_t brand);
    void SetSponsor(int32_t type, int32_t brand, Challenge::cChallengeEventBroadcaster* challenges);
    // Posts the picks made while no game ran, each once, for the brand the slot holds now.
    void PostPendingSponsorPicks(Challenge::cChallengeEventBroadcaster* challenges);
    bool HasPendingSponsorPick(int32_t type) const { return type >= 0 && type < kNumSponsorTypes && mPendingSponsorPick[size_t(type)]; }
    bool IsInSponsorShipFlow() const;
    void SetIncomingCallStatus(int32_t call, int32_t status);
    int32_t GetIncomingCallStatus(int32_t call) const;
    void SetIncomingCallReceivedDate(int32_t call, int8_t day, int8_t month, int16_t year);
    void GetIncomingCallReceivedDate(int32_t call, int8_t& day, int8_t& month, int16_t& year) const;

    tSettingsData mSettingsData{};
    tProgressionData mProgressionData{};

    static inline std::array<std::array<char, kProfileNameSize>, kNumProfileSlots> ProfileName{};
    static inline std::array<std::array<char, kProfileNameSize>, kNumProfileSlots> CareerNickName{};
    static inline std::array<int32_t, kNumProfileSlots> Avatar{};
    static inline std::array<int32_t, kNumProfileSlots> NumPackageUnlocked{};

private:
    // Sponsor types picked while no game ran, not yet told to a career; not saved.
    std::array<bool, kNumSponsorTypes> mPendingSponsorPick{};
    // The table index of a slot argument (-1: the current profile), or -1 (reported) when bad.
    int32_t Slot(int32_t slot) const;
    bool ValidRecord(int32_t record) const { return CheckIndex(record, 0, kNumCareerRecords - 1, "career record"); }
    bool ValidCall(int32_t call) const { return CheckIndex(call, 0, kNumIncomingCalls - 1, "incoming call"); }
};

}  // namespace Vyk::BE
