#pragma once
// The players back end (slot 1): one record per local player (name, controller, character,
// profile, rank and score in a challenge, stance, gestures, hat, board settings and the scoring
// switches that challenge scripts set). The front end fills it, the challenge layer writes ranks
// and scores, the simulation reads the scoring switches every step. Nothing of it is saved.
// Main thread.
//
// A player outside 0-3, a physics setting outside 0-2 or a rank outside 1-4 is refused: setters
// write nothing and getters answer the field's reset value.

#include <array>
#include <cstdint>

#include "code/wii/be/CharacterChoice.h"
#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

enum eCACCharacterGestures : int32_t {
    eCACCharacterGestures_Rock = 0,
    eCACCharacterGestures_Punk = 1,
    eCACCharacterGestures_Cool = 2,
};

enum eHatType : int32_t {
    eHatType_None = 0,
    eHatType_Helmet = 1,
    eHatType_Beenie = 2,
    eHatType_Crochet = 3,
    eHatType_FrontBrimOnly = 4,
    eHatType_FullBrim = 5,
    eHatType_MAX = 6,
};

struct PlayersData {
    static constexpr uint32_t kNameSize = 32;  // 31 characters and the terminator

    int32_t mPlayerIndex = 0;
    int32_t mControllerIndex = 0;
    int32_t mRank = 0;  // 1-based
    char mName[kNameSize] = {};
    char mLongName[kNameSize] = {};
    eCharacter mCharacter = eCharacter_Invalid;
    int32_t mProfile = 0;
    float mSplitTime = 0.0f;
    int32_t mScore = 0;
    int32_t mPoints = 0;
    int32_t mOrder = 0;
    bool mFinished = false;
    bool mManualsAreConnectors = true;
    bool mResetSequence = false;  // one-shot requests, taken by the simulation's next step
    bool mResetScoring = false;
    bool mIsMultiplierActive = true;
    bool mIsRegularStance = false;
    eCACCharacterGestures mCharacterGestures = eCACCharacterGestures_Cool;
    std::array<float, 3> mPhysicsSettings = {0.3f, 0.7f, 0.5f};  // by CAC::ePhysicsSettings
    eHatType mHatType = eHatType_None;

    void Reset();  // every field to its reset value except the index and the long name
};

class PlayersBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Players;
    static constexpr int32_t kMaxPlayers = 4;
    // The board settings: 0 truck tightness, 1 wheel stiffness, 2 Balance Board sensitivity.
    enum ePhysicsSetting : int32_t { kTruckTightness = 0, kWheelStiffness = 1, kBalanceBoardSensitivity = 2, kNumPhysicsSettings = 3 };

    PlayersBackEnd();
    void Init() override {}
    void Purge() override {}

    void CreatePlayer(int32_t player);  // refused for a fifth player
    int32_t GetNumPlayers() const { return mTotalNumberOfPlayers; }
    void ResetPlayers();
    void PreparePlayersForChallenge();
    void SetPlayerRank(int32_t player, int32_t rank);
    int32_t GetPlayerRank(int32_t player) const;
    int32_t GetPlayerWithRank(int32_t rank) const;  // 0 for a rank outside 1-4
    void SetPlayerName(int32_t player, const char* name);  // the long name is the localised "player n: name"
    const char* GetPlayerName(int32_t player) const;       // "" for a bad player
    const char* GetPlayerLongName(int32_t player) const;
    void UpdatePlayerName(int32_t player);  // "Profile Name n" outside party play
    void SetPlayerCharacter(int32_t player, eCharacter character);
    eCharacter GetPlayerCharacter(int32_t player) const;
    void SetPlayerProfileNumber(int32_t player, int32_t profile);
    int32_t GetPlayerProfileNumber(int32_t player) const;
    void SetPlayerScore(int32_t player, int32_t score);
    int32_t GetPlayerScore(int32_t player) const;
    void SetManualsAreConnectors(int32_t player, bool on);
    bool GetManualsAreConnectors(int32_t player) const;
    void SetResetSequence(int32_t player, bool on);
    bool PopResetSequence(int32_t player);  // answers the request and clears it
    bool PopResetScoring(int32_t player);
    void SetMultiplierActive(int32_t player, bool on);
    bool GetMultiplierActive(int32_t player) const;
    void SetPlayerControllerIndex(int32_t player, int32_t controller);
    int32_t GetPlayerControllerIndex(int32_t player) const;
    void SetPhysicsSetting(int32_t player, int32_t setting, float value);
    float GetPhysicsSetting(int32_t player, int32_t setting) const;
    void SetHatType(int32_t player, eHatType hat);
    eHatType GetHatType(int32_t player) const;
    void SetPlayerStance(int32_t player, bool regular);
    bool IsPlayerStanceRegular(int32_t player) const;
    void SetPlayerGestures(int32_t player, eCACCharacterGestures gestures);
    eCACCharacterGestures GetPlayerGestures(int32_t player) const;

    std::array<PlayersData, kMaxPlayers> mPlayers{};
    std::array<int32_t, kMaxPlayers> mPlayerRankMap{};  // entry rank - 1: the player of that rank
    int32_t mTotalNumberOfPlayers = 0;
    int32_t mActivePlayerIndex = 0;  // the local player in party play

private:
    bool ValidPlayer(int32_t player) const { return CheckIndex(player, 0, kMaxPlayers - 1, "player"); }
    // The player's record, or null (reported) for a bad player.
    PlayersData* Player(int32_t player) { return ValidPlayer(player) ? &mPlayers[size_t(player)] : nullptr; }
    const PlayersData* Player(int32_t player) const { return ValidPlayer(player) ? &mPlayers[size_t(player)] : nullptr; }

    // The player's record, or the reset record for a bad player.
    const PlayersData& Read(int32_t player) const {
        const PlayersData* p = Player(player);
        return p ? *p : kResetRecord;
    }

    static const PlayersData kResetRecord;  // what a getter answers for a bad player
};

}  // namespace Vyk::BE
