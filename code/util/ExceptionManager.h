#pragma once
// The application's exception handling: the console's reset and power buttons, the disc drive's
// errors, a return to the console menu, the HOME button and a fatal storage error. Its checks run
// every 1/60 s from the system scheduler and on each pass of the loaders' waits; while a disc
// error lasts they loop inside the call, drawing a message box straight into the display buffer.
// All state lives in statics; the singleton carries none.

#include <atomic>
#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "vykrender/Font.h"

namespace Vyk {

enum eExceptionMessage : int32_t {
    keExceptionMessageDisCcover = 0,  // cover open
    keExceptionMessageNoDisc = 1,
    keExceptionMessageWrongDisc = 2,
    keExceptionMessageReadError = 3,
    keExceptionMessageFatalError = 4,
    keExceptionMessageNum = 5,
    keExceptionMessageInvalid = 6,  // nothing to show
};

// One message drawn centred on (x, y), split at its line feeds, in the font the program carries
// (made from the message table's characters while it is built). A character the font lacks draws
// nothing and takes no room.
class ExceptionText {
public:
    static constexpr int kMaxUnits = 256;
    static constexpr int kMaxLines = 7;

    ExceptionText(float x, float y, const uint16_t* text, uint32_t rgba, bool shadow, float scale);
    int LineCount() const { return mMaxVisibleLines; }
    const uint16_t* Line(int i) const { return i >= 0 && i < mMaxVisibleLines ? mText + mpLineOffsets[i] : nullptr; }
    // The font loaded whole (its description and its texture).
    bool HasFont() const { return mFontLoaded; }
    Render::cFont& Font() { return mFont; }
    void Draw();

    // The carried font's texture, bound once into console memory (null until that succeeds).
    static const renderengine::Texture* EmbeddedTexture();

private:
    void ProcessMultiline();

    float mX, mY;
    uint32_t mColour;
    bool mShadow;
    float mScale;
    uint16_t mText[kMaxUnits];
    int32_t mpLineOffsets[kMaxLines];
    int32_t mMaxVisibleLines = 0;
    Render::cFont mFont;
    bool mFontLoaded = false;
};

class ExceptionManager {
public:
    static constexpr int kLanguageSlots = 9;
    static constexpr uint32_t kBoxWidth = 480;
    static constexpr uint32_t kBoxHeight = 208;
    static constexpr int kMaxFadePasses = 64;

    // Installs the reset and power callbacks (they only raise flags; the checks act on them).
    void InitExceptionManager();
    bool IsInitialised() const { return m_Initialized; }

    static void NGCSpecialChecks();
    static uint32_t ChecksSoFar() { return sChecks.load(); }
    static bool IsWiimoteDisconnectionPopupAllowed() { return sDisconnectionPopupAllowed.load(); }
    static void SetIsReturnToWiiMenuRequested(bool on) { m_bIsReturnToWiiMenuRequested = on; }
    static bool IsDVDErrorDetected();
    static bool IsResetDetected();
    static bool IsPowerOffDetected();
    static void UpdateHomeButton();
    static void DisplayNGCError(eExceptionMessage message);
    static void CloseNGCError();
    static void RM_enableMessageBox(eExceptionMessage message);
    static void ResetAllPads();
    // Pauses the game for a console event (pause state 27, with an audio update) and lifts it.
    static void PushExceptionPause();
    static void PullExceptionPause();
    static void SystemCleanup();
    static void VMGLINIT_copyEfbToXfb(int32_t x, int32_t y, int32_t w, int32_t h);
    static void VMGL_popUp(int32_t x, int32_t y, int32_t w, int32_t h);
    static void VMGL_popDown();

    // The message table's slot for the current language settings.
    static int32_t ChooseLanguage();
    // A message of the table (null out of range), UTF-16 and terminated.
    static const uint16_t* MessageText(int32_t slot, int32_t message);

    // The controller-unplugged popup may open (not once reset or power was pressed). The input
    // manager reads it under this name.
    static inline std::atomic<bool> sDisconnectionPopupAllowed{true};

    static inline bool m_Initialized = false;
    static inline eExceptionMessage m_DisplayedMessage = keExceptionMessageInvalid;
    static inline bool m_bIsNGCErrMessageDisplayed = false;
    static inline bool m_MustWaitOnRenderEngine = true;
    static inline bool m_bIsReturnToWiiMenuRequested = false;
    static inline int32_t m_Language = 1;
    static inline bool m_NeedToDisplayHBNA = false;
    static inline int64_t m_HomePressedTime = 0;  // ms; 0 none
    static inline int64_t m_HBNAAlreadyDisplayedDelay = 0;
    static inline float m_HomeMenuDisabledIconBlendPercentage = 0.0f;
    static inline bool m_StorageErrorSeen = false;  // since start-up
    static inline bool m_AcceptHomePress = true;

    // 0 none, 1 pressed, 2 pressed and deferred (a save was being written).
    static inline std::atomic<int32_t> HWResetPressed{0};
    static inline std::atomic<int32_t> HWPowerPressed{0};
    static inline bool bEnableReset = true;
    static inline bool bEnablePowerOff = true;

    // Message boxes drawn since start (for tests and the frame dumps).
    static inline std::atomic<uint32_t> sBoxesDrawn{0};

    // Game data read whole but unusable (a damaged root movie of the front end): shown as the
    // disc that cannot be read, for the rest of the run, since the game cannot go on without it.
    static void ReportUnreadableData() { sUnreadableData = true; }
    static inline std::atomic<bool> sUnreadableData{false};
    // The host's request to end the program (a run's frame limit, a closed window): it also ends
    // a message that holds the checks, so that the main loop can stop. Null: never.
    using LeaveCheck = bool (*)();
    static void SetLeaveCheck(LeaveCheck check) { sLeaveCheck = check; }
    static inline LeaveCheck sLeaveCheck = nullptr;

    static void ResetCallback();
    static void PowerCallback();

private:
    static inline std::atomic<uint32_t> sChecks{0};
    static inline bool sInChecks = false;
};

// Steps the displayed frame buffer towards black until nothing changes (at most
// ExceptionManager::kMaxFadePasses passes), then blacks the video out.
void FadeScreen();
// One pass over a 4:2:2 buffer; true when a byte changed.
bool FadeFrameBufferStep(uint8_t* buffer, uint32_t bytes);

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::ExceptionManager>::sName;
