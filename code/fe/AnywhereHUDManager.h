#pragma once
// The in-game interface of the anywhere challenges (photo and film challenges the player takes up
// wherever he rides): the toggle that counts the level's open ones while nothing else is on
// screen, and on the open button the browser, with the challenge simulation paused, through which
// the player looks at one challenge after another, reads its rules or starts it. The front-end
// manager owns one, resets it with each root movie and updates it with each in-game update.
// Main thread.
//
// Each press acts once, however many front-end updates meet the same controller sample.

#include <cstdint>
#include <vector>

namespace ChallengeRuntime {
class cActivity;
}
class cProgressionManager;

namespace Vyk::Challenge {
class cActivityManager;
}

namespace Vyk::HUD {
class AnywhereToggleHUD;
class AnywhereBrowserHUD;
class SignUpHUD;
}

namespace Vyk::FE {

class FrontEndManager;

class AnywhereHUDManager {
public:
    static constexpr int32_t kAnywherePhoto = 5;  // the anywhere challenge types
    static constexpr int32_t kAnywhereFilm = 6;
    static constexpr uint32_t kMaxObjectives = 3;  // what the browser has room for
    static constexpr uint32_t kObjectiveTextSize = 300;

    explicit AnywhereHUDManager(FrontEndManager* frontEnd);
    AnywhereHUDManager(const AnywhereHUDManager&) = delete;
    AnywhereHUDManager& operator=(const AnywhereHUDManager&) = delete;

    void Reset();  // the components and managers are looked up again
    void Update();

    void UpdateInputs();
    void UpdateAnywhereChallengeIndicator();
    void GatherChallengeInformation();
    void DisplayAnywhereBrowser(int32_t count, const char* title, const char* typeTitle, const char* description);
    void SetNextAnywhereObjectivesKey(bool forward);
    void StartAnywhereChallenge();
    bool SignUpPosterVisible();
    void CloseAnywhereHUD();
    // The rules page closed (the game translator's Close101, whose screen close lifted every
    // challenge pause): back to the browser, which keeps the simulation paused while it shows.
    void CloseRules();

    // The open anywhere challenges by key (photo ones first): keys, not the progression's records,
    // so that nothing dangles when its tables are read again.
    std::vector<uint64_t> mAnywhereChallenges;
    ChallengeRuntime::cActivity* mActivity = nullptr;
    HUD::AnywhereToggleHUD* mAnywhereToggleHUD = nullptr;
    HUD::AnywhereBrowserHUD* mAnywhereBrowserHUD = nullptr;
    HUD::SignUpHUD* mSignupHUD = nullptr;
    int32_t mNbOpenAnywherePhotoChallenges = 0;
    int32_t mNbOpenAnywhereFilmChallenges = 0;
    int32_t mCurrentChallenge = -1;
    uint64_t mKey = 0;
    Challenge::cActivityManager* mActivityManager = nullptr;
    cProgressionManager* mProgressionManager = nullptr;
    char mAnywhereBrowserOwnedObjectives[kMaxObjectives][kObjectiveTextSize] = {};
    char mAnywhereBrowserKilledObjectives[kMaxObjectives][kObjectiveTextSize] = {};
    bool mDisplayNextObjectives = false;
    bool inRulesScreen = false;  // cleared by the game translator's Close101

private:
    enum eButton : uint32_t { kOpen, kClose, kSignUp, kBrowseLeft, kBrowseRight, kButton1, kNumButtons };
    void ReadInputs();
    bool Pressed(eButton button) const { return mPressed[button]; }
    void LookUp();
    bool CanBrowse();  // toggle and sign-up loaded, a list, and a main challenge may start

    FrontEndManager* mFrontEnd;
    bool mHeld[kNumButtons] = {};
    bool mPressed[kNumButtons] = {};
};

}  // namespace Vyk::FE
