#pragma once
// The back end's manager: the game's data modules, of which the application reads the current
// profile's settings. The modules come with the back end; until then the manager holds the
// profile module's settings, the players' and tricks' records and the unlock list.

#include <cstdint>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "ztmath/Matrix.h"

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

enum eLevel : int32_t {
    eLevel_None = 0,
    eLevel_Barcelona = 6,  // the first level with world data
    eLevel_London = 10,
    eLevel_Paris = 13,
    eLevel_Vuz = 20,  // the last
};

enum eGameState : int32_t { eGameState_None = 0 };

enum eControlScheme : int32_t {
    eControlScheme_BalanceBoard = 0,
    eControlScheme_WiimoteNunchuk = 1,
    eControlScheme_Wiimote = 2,
};

// The game back end's record of the game being played.
struct GameInfo {
    GameMode gameMode = GM_Career;
    int32_t gameLevel = eLevel_None;
    uint64_t challengeKey = 0;  // 0: no challenge chosen
    eCharacter character = eCharacter_Invalid;
    eControlScheme controlScheme = eControlScheme_WiimoteNunchuk;
};

// The game back end: the game being played and its loading state. Main thread (the game module's
// load reads it on the load thread while the main thread only runs the loading screen).
class GameBackEnd {
public:
    static constexpr uint64_t kNoLevelNIS = ~uint64_t(0);

    // The level's world name, "" for a level without world data.
    static const char* GetLevelName(int32_t level);
    static const char* GetCurrentLevelName() { return GetLevelName(sGameInfo.gameLevel); }

    static inline GameInfo sGameInfo{};
    static inline eGameState mGameState = eGameState_None;
    static inline bool mLoadingCharacter = false;
    static inline uint64_t mLoadingNewLevelNIS = kNoLevelNIS;  // the level's intro collection
    static inline bool mWaitForIntroNIS = true;
    static inline bool mReceivedParisSecondCall = false;
    static inline int32_t currentReplayNumber = 0;  // the replay back end's choice

    static const char* GetFreeskateLocator() { return "freeskate_spawn_locator"; }
    // The request for a default session marker that the simulation leaves after the freeskate
    // spawn; the marker's users act on it.
    static inline uint8_t mMustSetDefaultSessionMarker = 0;
    static inline zt::math::fpu::Matrix44AffineTemplate<float> mSessionMarkerLocation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// The players back end: per player the scoring requests that the physics output's conditioners
// take once a step. The players' records come with the back end; until then only these.
class PlayersBackEnd {
public:
    static constexpr int32_t kMaxPlayers = 4;

    bool GetManualsAreConnectors(int32_t player) const { return Valid(player) && mManualsAreConnectors[player]; }
    bool GetMultiplierActive(int32_t player) const { return Valid(player) && mMultiplierActive[player]; }
    // Each answers the request and clears it.
    bool PopResetSequence(int32_t player) { return Pop(mResetSequence, player); }
    bool PopResetScoring(int32_t player) { return Pop(mResetScoring, player); }

    bool mManualsAreConnectors[kMaxPlayers] = {};
    bool mMultiplierActive[kMaxPlayers] = {};
    bool mResetSequence[kMaxPlayers] = {};
    bool mResetScoring[kMaxPlayers] = {};

    // The board settings of the player's profile: 0 truck tightness, 1 wheel hardness, 2 the truck
    // setting of Balance Board steering (each 0..1). 0 out of range.
    enum ePhysicsSetting : int32_t { kTruckTightness = 0, kWheelHardness = 1, kBalanceBoardTrucks = 2, kNumPhysicsSettings = 3 };
    float GetPhysicsSetting(int32_t player, int32_t setting) const {
        return Valid(player) && setting >= 0 && setting < kNumPhysicsSettings ? mPhysicsSettings[player][setting] : 0.0f;
    }
    float mPhysicsSettings[kMaxPlayers][kNumPhysicsSettings] = {};

    // The character choices of the player's profile: the stance (regular out of range and by
    // default), the hat (0 none) and the gesture set chosen (0, 1 or 2; 0 out of range). The
    // profiles come with the back end; until then whoever knows sets them.
    bool IsPlayerStanceRegular(int32_t player) const { return !Valid(player) || !mStanceGoofy[player]; }
    int32_t GetHatType(int32_t player) const { return Valid(player) ? mHatType[player] : 0; }
    int32_t GetPlayerGestures(int32_t player) const { return Valid(player) ? mGestures[player] : 0; }
    bool mStanceGoofy[kMaxPlayers] = {};
    int32_t mHatType[kMaxPlayers] = {};
    int32_t mGestures[kMaxPlayers] = {};

private:
    static bool Valid(int32_t player) { return player >= 0 && player < kMaxPlayers; }
    static bool Pop(bool (&requests)[kMaxPlayers], int32_t player) {
        if (!Valid(player)) return false;
        const bool was = requests[player];
        requests[player] = false;
        return was;
    }
};

// The tricks back end: whether the controls were idle in the last simulation step.
class TricksBackEnd {
public:
    bool mControlerIsIdle = false;
};

// The stats back end: what the last wipeout screen has to report.
class StatsBackEnd {
public:
    static inline bool mHallOfMeatComplete = false;
};

struct tSettingsData {
    float mScreenBrightness = 0.5f;  // 0..1; the video gamma follows it in the front end
    bool mRumble = true;
};

struct tProgressionData {
    bool mFirstTimeAtParis = false;
    bool mParisSecondChallengeStarted = false;  // the second Paris challenge's cutscene has run
};

class ProfileBackEnd {
public:
    tSettingsData mSettingsData;
    tProgressionData mProgressionData;
};

// The movable-object back end: CommitMOData keeps the current layout of the movable objects for
// saving. Save data comes with the back end; until then a commit is counted.
class MovableObjectsBackEnd {
public:
    void CommitMOData() { ++mCommits; }
    uint32_t GetCommits() const { return mCommits; }

private:
    uint32_t mCommits = 0;
};

class BackEndManager {
public:
    static constexpr int kProfileSlot = 6;

    void Initialize();
    bool IsInitialized() const { return mInitialized; }
    ProfileBackEnd* GetProfileBackEnd() { return &mProfile; }
    PlayersBackEnd* GetPlayersBackEnd() { return &mPlayers; }
    TricksBackEnd* GetTricksBackEnd() { return &mTricks; }
    UnlockablesBackEndCore* GetUnlockablesBackEnd() { return &mUnlockables; }
    MovableObjectsBackEnd* GetMovableObjectsBackEnd() { return &mMovableObjects; }  // interface 12
    void InitHandlers();  // the back end's message handlers, which come with it

private:
    ProfileBackEnd mProfile;
    PlayersBackEnd mPlayers;
    TricksBackEnd mTricks;
    UnlockablesBackEndCore mUnlockables;
    MovableObjectsBackEnd mMovableObjects;
    bool mInitialized = false;
};

}  // namespace Vyk::BE

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName;
