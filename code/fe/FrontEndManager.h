#pragma once
// The front end's manager as the application and the front-end module drive it: its root UI
// movie, its update and its drawing. Menus come with the front end; until then each call only
// moves the state below and is reported on the call trace, and the manager starts a loading
// screen only when asked to (RequestLoadingScreen), as the menus will when a game starts or ends.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::HUD {

// The in-game HUD's manager. Its groups and components come with the HUD; until then it is the
// object the game's managers are given.
class HUDManager2 {};

}  // namespace Vyk::HUD

namespace Vyk::FE {

class FrontEndManager {
public:
    void Initialize(bool inGame, bool loadAll);  // creates the UI runtime's binding
    void Shutdown();                             // and deletes it
    void LoadOvo();
    void UnloadOvo();
    void Update(int32_t milliseconds);
    void Render(float milliseconds);
    bool IsOvoLoaded() const { return mOvoLoaded; }
    uint32_t GetUpdateCount() const { return mUpdates; }

    // After `updates` more updates, the next update names a new loading module that loads a game
    // (true) or the front end again (false). Main thread.
    void RequestLoadingScreen(uint32_t updates, bool loadGame);

    // Closes the screen the game opened over itself (cMsgOpenInGameScreen).
    void CloseScreenInGame();

    HUD::HUDManager2* GetHUDManager() { return &mHUDManager; }

    bool mIsFEOverlay = false;
    bool mNoChallengeSelected = false;  // the game was started without a challenge
    bool mInGameFlagA = false;          // two in-game flags a new game clears
    bool mInGameFlagB = false;
    bool mPopupActive = false;
    bool mScreenActive = false;
    bool mPauseMenuAllowed = false;

private:
    HUD::HUDManager2 mHUDManager;
    bool mOvoLoaded = false;
    uint32_t mUpdates = 0;
    int32_t mLoadRequestIn = -1;  // updates to go before the request; -1 when none
    bool mLoadGame = false;
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::FrontEndManager>::sName;
