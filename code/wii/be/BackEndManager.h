#pragma once
// The back end's manager: the game's data modules, of which the application reads the current
// profile's settings. The modules come with the back end; until then the manager holds the
// profile module's settings and nothing else.

#include <cstdint>

#include "code/wii/be/CACBackEnd.h"
#include "dizov/SingletonHolder.h"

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
    eLevel_London = 10,
    eLevel_Paris = 13,
};

enum eGameState : int32_t { eGameState_None = 0 };

// The game back end's record of the game being played.
struct GameInfo {
    GameMode gameMode = GM_Career;
    int32_t gameLevel = eLevel_None;
    uint64_t challengeKey = 0;  // 0: no challenge chosen
    eCharacter character = eCharacter_Invalid;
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
};

// The stats back end: what the last wipeout screen has to report.
class StatsBackEnd {
public:
    static inline bool mHallOfMeatComplete = false;
};

struct tSettingsData {
    float mScreenBrightness = 0.5f;  // 0..1; the video gamma follows it in the front end
};

struct tProgressionData {
    bool mFirstTimeAtParis = false;
};

class ProfileBackEnd {
public:
    tSettingsData mSettingsData;
    tProgressionData mProgressionData;
};

class BackEndManager {
public:
    static constexpr int kProfileSlot = 6;

    void Initialize();
    bool IsInitialized() const { return mInitialized; }
    ProfileBackEnd* GetProfileBackEnd() { return &mProfile; }

private:
    ProfileBackEnd mProfile;
    bool mInitialized = false;
};

}  // namespace Vyk::BE

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName;
