#pragma once
// The back end's manager: the game's data modules, of which the application reads the current
// profile's settings. The modules come with the back end; until then the manager holds the
// profile module's settings and nothing else.

#include <cstdint>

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

// The game back end's record of the game being played; only the mode so far.
struct GameInfo {
    GameMode gameMode = GM_Career;
};

class GameBackEnd {
public:
    static inline GameInfo sGameInfo{};  // main thread
};

struct tSettingsData {
    float mScreenBrightness = 0.5f;  // 0..1; the video gamma follows it in the front end
};

class ProfileBackEnd {
public:
    tSettingsData mSettingsData;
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
