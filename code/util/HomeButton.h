#pragma once
// The HOME-button menu's owner on the game side: the menu's archives, when the HOME button may
// open it, the modal loop that runs it over the paused game, and the icon shown when it may not.
// The menu itself is platform/hbm's. All state lives in statics; the singleton carries none.

#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "platform/hbm/HBM.h"

struct KPADStatus;

namespace Vyk {

class HomeButton {
public:
    static constexpr uint32_t kWorkMemorySize = 0x80000;
    static constexpr uint32_t kSoundBufferSize = 100096;
    static constexpr uint16_t kHomeBit = 0x8000;
    static constexpr const char* kArchiveFolder = "data\\hbm\\HomeButton2";

    // Loads the archives of the console language (a missing one stays null) and creates the menu.
    void Init();
    bool IsInitialised() const { return mInitialised; }
    static void SetHBMAvailable(bool available);
    static bool IsHBMAvailable() { return m_IsHBMAllowed; }

    // Whether the menu loop runs (polling the controllers' buttons stops meanwhile).
    static bool IsActive() { return sActive; }
    // A fresh HOME press on any pad (a held button counts once).
    static bool IsHomeButtonPressed();
    static void DisableHBMForDuration(unsigned long milliseconds);
    static bool IsHomeButtonAvailable();

    // The modal menu: returns once it is closed (or never, when a choice ends the program).
    static void Activate();
    static void Update();  // one frame of the menu
    static void Render();
    static void LoadGXState();
    // Draws the not-available icon while its transition runs and advances the transition.
    void DrawHomeButtonDisabledIcon();
    // Advances the transition to `nowMs` and gives the icon's alpha.
    static uint8_t AdvanceIconTransition(int64_t nowMs);
    static void StartIconTransition();
    static void GetIconCenterPos(float& x, float& y);

    // The layout archive's name (below kArchiveFolder) and region for a console language.
    static const char* LayoutArchiveName(uint8_t language);
    static int32_t RegionForLanguage(uint8_t language) { return language > 6 ? 1 : language; }

    static inline HBMDataInfo m_HbmInfo{};
    static inline void* m_HbmSoundData = nullptr;
    static inline bool m_IsHBMDisplayed = false;
    static inline bool m_IsHBMAllowed = false;
    static inline int32_t m_UpdateState = 0;
    static inline bool m_IsDPDActive[4] = {};
    static inline int32_t m_ControllerLockedState[4] = {};
    static inline bool m_WasHomeButtonPressed[4] = {};
    static inline int64_t m_DeactivateHBMStartTime = 0;
    static inline uint32_t m_DeactivateHBMDuration = 0;
    static inline bool m_IsInHomeButtonTransition = false;
    static inline uint8_t m_TransitionHBIconMode = 0;  // 0 fading in, 1 holding, 2 fading out
    static inline int64_t m_TransitionHBIconTime = 0;  // ms of the mode's start
    static inline uint8_t m_TransitionHBIconAlpha = 0;
    // The menu loop runs (kept under the input manager's name for it).
    static inline bool sActive = false;
    // Frames the modal loop has run, for tests; the loop gives up after kMaxMenuFrames so a
    // menu that never closes cannot hang the host.
    static inline uint32_t sMenuFrames = 0;
    static constexpr uint32_t kMaxMenuFrames = 60 * 60 * 10;

    static int64_t NowMs();

private:
    bool mInitialised = false;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::HomeButton>::sName;
