#pragma once
// The game back end (slot 0): the game being started or played (mode, level, challenge,
// controls, character), the party-play settings, the objective results of the running challenge,
// and the flags that steer loading, quitting and waiting for cutscenes. It owns the table of
// levels. Nothing of it is saved. Main thread (the load thread reads the game record while the
// main thread only runs the loading screen).

#include <array>
#include <cstdint>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/IBackEndModule.h"
#include "eventsys/Postrel.h"
#include "ztmath/Matrix.h"

class cMsgObjectiveComplete;
class cMsgObjectiveFailed;
class cMsgRestartChallenge;
class cMsgHUDRetry;
class cMsgHUDObjectiveOwned;
class cMsgHUDObjectiveFailed;
class cMsgHUDObjectiveKilled;

namespace Vyk::Challenge {
class VykChallengeSystem;
}

namespace Vyk::HUD {
enum eObjectiveState : int32_t {
    eOS_Failed = 0,
    eOS_Complete = 1,
    eOS_Incomplete = 2,
    eOS_Active = 3,
    eOS_Owned = 4,
};
}

namespace Vyk::BE {

enum GameMode : int32_t {
    GM_Career = 0,
    GM_PartyPlay = 1,
    GM_QuickPlay = 2,
    GM_Tutorial = 3,
    GM_CareerTutorial = 4,
    GM_Replay = 5,
    GM_TotalModes = 6,
};

enum eBE_LEVEL : int32_t {
    eLevel_Invalid = 0,
    eLevel_Test = 1,
    eLevel_Suburbs = 2,
    eLevel_OrlimarMountain = 3,
    eLevel_Pool_Olympic1 = 4,
    eLevel_Tarsel = 5,
    eLevel_Barcelona = 6,
    eLevel_Commcenter = 7,
    eLevel_DIY = 8,
    eLevel_Library = 9,
    eLevel_London = 10,
    eLevel_Matrix = 11,
    eLevel_Megapark = 12,
    eLevel_Paris = 13,
    eLevel_Ferro = 14,
    eLevel_PlayGround = 15,
    eLevel_Schoolyard = 16,
    eLevel_Spillway = 17,
    eLevel_Tellon = 18,
    eLevel_Shanghai = 19,
    eLevel_Vuz = 20,
    eLevel_Total = 21,
};

enum eGameState : int32_t { eGameState_None = 0, eGameState_Fe = 1, eGameState_InGame = 2, eGameState_Unset = 3 };

enum eControlScheme : int32_t {
    eControlScheme_BalanceBoard = 0,
    eControlScheme_WiiRemoteWithNunchuk = 1,
    eControlScheme_WiiRemote = 2,
    eControlScheme_Total = 3,
};

enum eEventType : int32_t {
    PartyPlayEventType_BestTrick = 0,
    PartyPlayEventType_BestLine = 1,
    PartyPlayEventType_TimeTrial = 2,
    PartyPlayEventType_HallOfMeat = 3,
    PartyPlayEventType_Freeskate = 4,
    PartyPlayEventType_TrickTrial = 5,
    PartyPlayEventType_Total = 6,
};

// The game record, one for the whole program: the last choices carry over from game to game.
struct GameInfo {
    GameMode gameMode = GM_Career;
    int32_t gameLevel = eLevel_Invalid;  // an eBE_LEVEL; the front end and scripts write it
    uint64_t challengeKey = 0;           // 0: no challenge chosen
    uint8_t usingBalanceBoard = 1;
    eControlScheme controlScheme = eControlScheme_WiiRemote;
    int32_t currentCACNumber = 0;
    eCharacter character = eCharacter_Invalid;
};

// The level table: asset name (the level data's name on the disc, spelled as there), the
// display name's text id and the career chapter that opens it.
inline constexpr std::array<const char*, eLevel_Total> kLevelName = {
    "",
    "TEST_Level",
    "DIST_Suburbs",
    "DIST_OrlimarMountain",
    "Test_Pool_Olympic1",
    "DIST_Tarsel",
    "DIST_Corvalo_Barcelona",
    "DIST_Corvalo_Commcenter",
    "DIST_Corvalo_DIY",
    "DIST_Corvalo_Library",
    "DIST_corvalo_London",
    "DIST_Corvalo_Matrix",
    "DIST_Corvalo_Megapark",
    "DIST_Corvalo_Paris",
    "DIST_Corvalo_Ferro",
    "DIST_Corvalo_PlayGround",
    "DIST_Corvalo_Schoolyard",
    "DIST_Corvalo_Spillway",
    "DIST_Corvalo_Tellon",
    "DIST_Corvalo_Shanghai",
    "DIST_Corvalo_Vuz",
};
inline constexpr std::array<const char*, eLevel_Total> kLevelNamesHALID = {
    "TEST_MAP",
    "TEST_MAP",
    "TEST_MAP",
    "TEST_MAP",
    "TEST_MAP",
    "TEST_MAP",
    "MAP_BARCELONA",
    "MAP_COMMUNITY_CENTER",
    "MAP_DIY",
    "MAP_LIBRARY",
    "MAP_LONDON",
    "MAP_MATRIX_PLAZA",
    "MAP_MEGA_PARK",
    "MAP_PARIS",
    "MAP_FERRO",
    "MAP_PLAYGROUND",
    "MAP_SCHOOLYARD",
    "MAP_SPILLWAY",
    "MAP_SAN_FRANCISCO",
    "MAP_SHANGHAI",
    "MAP_VUZ",
};
inline constexpr std::array<int32_t, eLevel_Total> kLevelChapterUnlock = {0,  0,  0,  0,  0,  0,  34, 26, 61, 31, 34,
                                                                           21, 23, 24, 74, 0,  12, 26, 62, 71, 32};
// The eight levels of the home city, in order.
inline constexpr std::array<eBE_LEVEL, 8> OrlimarLevels = {eLevel_Commcenter, eLevel_DIY,   eLevel_Library,    eLevel_Matrix,
                                                           eLevel_Megapark,   eLevel_Ferro, eLevel_Schoolyard, eLevel_Spillway};
inline constexpr const char kLevelFreeskate_Locator[] = "freeskate_spawn_locator";

class GameBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Game;
    static constexpr uint64_t kNoLevelNIS = ~uint64_t(0);
    static constexpr int32_t kObjectiveGroups = 3;
    static constexpr int32_t kObjectivesPerGroup = 4;

    GameBackEnd() : IBackEndModule(kSlot) {}
    ~GameBackEnd() override = default;  // the handles release the registrations

    void Init() override {}
    void Purge() override {}
    void InitHandlers() override;  // on the running simulation's "Challenge" broadcaster
    void InitHandlers(Challenge::VykChallengeSystem* challenges);  // nothing registered without one

    // Level table. A level outside 0-20 answers entry 0; a city index outside 0-7 answers 0.
    static const char* GetStringLevelToLoad() { return GetLevelName(sGameInfo.gameLevel); }
    static const char* GetLevelName(int32_t level);
    static const char* GetLevelNameHALID(int32_t level);
    static int32_t GetLevelChapterUnlock(int32_t level);
    static int32_t GetCityLevel(int32_t index);
    static int32_t GetLevelID(const char* name);  // the last exact match, 0 for none
    static const char* GetFreeskateLocator() { return kLevelFreeskate_Locator; }

    // Loading and quitting. The no-argument quits use the running simulation's challenge system.
    void SetLoadingNewLevel(bool loading);
    void QuitToAnotherLevel();
    void QuitToAnotherLevel(Challenge::VykChallengeSystem* challenges);
    void QuitToFE();
    void QuitToFE(Challenge::VykChallengeSystem* challenges);
    bool IsQuitting() const { return mQuittingToFE || mQuittingToAnotherLevel; }
    void SetWaitForIntroNIS(bool wait) { mWaitForIntroNIS = wait; }
    void SetWaitForSkaterTeleport(bool wait) { mWaitForSkaterTeleport = wait; }
    void SetCharacterToLoad(eCharacter character);
    void InitSkaterAndDozozAttributes(eCharacter character);
    void SetControlScheme(eControlScheme scheme);

    // Objective results: group 0-2, objective 0-3; others are ignored (eOS_Failed read back).
    void SetObjectiveResult(int32_t group, int32_t objective, HUD::eObjectiveState state);
    HUD::eObjectiveState GetObjectiveResult(int32_t group, int32_t objective) const;
    void ResetObjectiveResult() { mObjectivesResult.fill(HUD::eOS_Failed); }
    uint32_t GetMessagesHandled() const { return mMessagesHandled; }  // deliveries to the handlers

    static inline GameInfo sGameInfo{};

    Postrel::SmartHandle mMsgObjectiveCompletedHandler, mMsgObjectiveFailedHanddler, mMsgChallengeRetryHandler,
        mMsgChallengeHUDRetryHandler, mMsgObjectiveHUDOwnedHandler, mMsgObjectiveHUDFailedHandler,
        mMsgObjectiveHUDKilledHandler;
    eGameState mGameState = eGameState_Unset;  // the game module's load sets None; statistics record only then
    int32_t mMultiplayerRounds = 3;
    eEventType mEventType = PartyPlayEventType_BestTrick;
    char mChallengeName[128] = {};
    int32_t mLastChallengeIndex = 0;
    uint64_t mLoadingNewLevelNIS = kNoLevelNIS;  // the level-intro challenge to play on load
    bool mQuittingToFE = false;
    bool mQuittingToAnotherLevel = false;
    bool mWaitForIntroNIS = false;        // the presentation draws no world while either is set
    bool mWaitForSkaterTeleport = false;
    std::array<HUD::eObjectiveState, kObjectiveGroups * kObjectivesPerGroup> mObjectivesResult{};
    bool mOutOfTime = false;
    bool mOutOfBound = false;
    bool mChallengeWasRestarted = false;
    bool mBailedOrTeleportedInChallenge = false;
    bool mFailedAChallengeObjective = false;
    bool mMustSetDefaultSessionMarker = false;  // the player UI places the marker at its default and clears it
    zt::math::fpu::Matrix44AffineTemplate<float> mSessionMarkerLocation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool mIsFromGearScreen = false;
    bool mReceivedParisSecondCall = false;
    bool mLoadingCharacter = false;  // the pause menu is refused while it is set

private:
    void ObjectiveCompleted(const cMsgObjectiveComplete& message);
    void ObjectiveFailed(const cMsgObjectiveFailed& message);
    void ChallengeRetry(const cMsgRestartChallenge& message);
    void ChallengeHUDRetry(const cMsgHUDRetry& message);
    void ObjectiveHUDOwned(const cMsgHUDObjectiveOwned& message);
    void ObjectiveHUDFailed(const cMsgHUDObjectiveFailed& message);
    void ObjectiveHUDKilled(const cMsgHUDObjectiveKilled& message);
    // Leaves the game for a loading module that loads a game (true) or the front end. With the
    // in-game front end up and a main challenge running, only terminates the challenge and sets
    // `flag`; `flagWithoutChallenge` sets it also when none runs.
    void Quit(Challenge::VykChallengeSystem* challenges, bool& flag, bool flagWithoutChallenge, bool loadGame);

    uint32_t mMessagesHandled = 0;
};

}  // namespace Vyk::BE
