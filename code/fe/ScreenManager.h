#pragma once
// The game's side of the UI scripts' screens: the table of screen templates registered with the
// root movie's script, and the screen manager that asks the script to open, destroy or re-state
// a screen and hands the script's reports (loaded, intro and outro complete) back to whoever
// opened it. Main thread.

#include <cstdint>
#include <map>

#include "vykovoint/OvoIntegration.h"

namespace Vyk::FE {

enum TransitionType : int32_t {
    eTransitionType_None = 0,
    eTransitionType_TransitionAtEnd = 1,
    eTransitionType_TransitionNow = 2,
};

// The screens by template index.
enum eVykFEScreenState : int32_t {
    eVykFEScreenState_Unknown = -1,
    eVykFEScreenState_Ignore = 0,
    eVykFEScreenState_SignUp_Poster,
    eVykFEScreenState_HUD_Photo_Challenge_Overlay,
    eVykFEScreenState_TimerHUD,
    eVykFEScreenState_TrickTrialTimerHUD,
    eVykFEScreenState_OutOfBoundTimerHUD,
    eVykFEScreenState_CentralHUD,
    eVykFEScreenState_CountdownHUD,
    eVykFEScreenState_ObjectiveHUD,
    eVykFEScreenState_TrickDisplay,
    eVykFEScreenState_SignUpHUD,
    eVykFEScreenState_AnywhereToggleHUD,
    eVykFEScreenState_AnywhereBrowserHUD,
    eVykFEScreenState_GatesHUD,
    eVykFEScreenState_GatePassedHUD,
    eVykFEScreenState_ScoreboardHUD,
    eVykFEScreenState_CellmoIconHUD,
    eVykFEScreenState_LowBatteryHUD,
    eVykFEScreenState_CommentHUD,
    eVykFEScreenState_MOIconHUD,
    eVykFEScreenState_SubtitleHUD,
    eVykFEScreenState_TutorialHUD,
    eVykFEScreenState_WipeoutHUD,
    eVykFEScreenState_IntentionalWipeoutHUD,
    eVykFEScreenState_BalanceBoardTricksHUD,
    eVykFEScreenState_SessionMarkerHUD,
    eVykFEScreenState_PartyPlayCelebrationHUD,
    eVykFEScreenState_MOMacroManagement,
    eVykFEScreenState_IntroTest,
    eVykFEScreenState_BootScreen,
    eVykFEScreenState_MainMenu,
    eVykFEScreenState_DemoMainMenu,
    eVykFEScreenState_CreateASkater,
    eVykFEScreenState_MultiplayerSummary,
    eVykFEScreenState_MyReplays,
    eVykFEScreenState_Max,
};
static_assert(eVykFEScreenState_BootScreen == 29 && eVykFEScreenState_DemoMainMenu == 31 && eVykFEScreenState_Max == 35);

struct sScreenTemplates {
    const char* mScreenTemplate;  // the name the script knows
    const char* mScreenUrl;       // the screen's movie, with the ".swf" the runtime drops; null for none
    TransitionType mTransitionType;
    uint8_t mIs3D;
};
extern const sScreenTemplates gScreenTemplate[eVykFEScreenState_Max];
// The row of a screen state; null outside 0 to 34.
const sScreenTemplates* GetScreenTemplate(int32_t state);

inline constexpr const char* DEFAULT_SCREEN_LAYER = "screen";
inline constexpr const char* HUD_SCREEN_LAYER = "hud";

using ScreenCallBackFn = void (*)(int32_t screenId, void* object);

// What the opener of a screen wants to hear about it; every part optional.
struct sScreenCallBack {
    int32_t* mScreenId = nullptr;  // receives the id once the screen has loaded
    void* mpObject = nullptr;      // handed back to every callback
    ScreenCallBackFn mLoadedCallBack = nullptr;
    ScreenCallBackFn mIntroCallBack = nullptr;
    ScreenCallBackFn mOutroCallBack = nullptr;

    void SetCallBackObject(void* object) { mpObject = object; }
    void SetLoadedCallBack(ScreenCallBackFn fn) { mLoadedCallBack = fn; }
};

class ScreenManagerBase {
public:
    ScreenManagerBase() = default;
    virtual ~ScreenManagerBase();
    ScreenManagerBase(const ScreenManagerBase&) = delete;
    ScreenManagerBase& operator=(const ScreenManagerBase&) = delete;

    virtual void EnableAudioAsyncLoads() {}
    virtual void DisableAudioAsyncLoads() {}
    // Calls a script function with `count` texts; its result as text into `result` when given.
    virtual void CallASFunction(eASCall, bool, char* result, uint32_t resultSize, const char* target, uint32_t count,
                                const char* const* arguments) {
        if (result && resultSize) result[0] = '\0';
        (void)target, (void)count, (void)arguments;
    }

    // Opens a screen of template `templateIndex` on `layer` (null: DEFAULT_SCREEN_LAYER) and
    // returns the id the script gave it, -1 when it opened none (an index outside the table, a
    // row with a transition, or no answer from the script: then nothing is registered). The
    // callback record is copied; the copy lives until its last requested callback is delivered
    // or the screen is destroyed.
    int32_t OpenScreen(int32_t templateIndex, const sScreenCallBack* callbacks, const char* layer);
    void OnScreenLoaded(int32_t screenId);
    void OnScreenIntroComplete(int32_t screenId, bool skip);
    void OnScreenOutroComplete(int32_t screenId, bool skip);
    // Destroys the screen in the script and drops its callbacks without calling any.
    void DestroyScreen(int32_t screenId);
    void SetScreenState(int32_t screenId, int32_t state);

    // Records still owned, and the entries waiting in each map (tests and leak checks).
    uint32_t GetLiveRecordCount() const { return mLiveRecords; }
    uint32_t GetPendingLoadedCount() const { return uint32_t(mPendingLoadedCallback.size()); }
    uint32_t GetPendingIntroCount() const { return uint32_t(mIntroDoneCallback.size()); }
    uint32_t GetPendingOutroCount() const { return uint32_t(mOutroDoneCallback.size()); }

protected:
    // A callback record shared by the maps that list it; freed when the last one lets go.
    struct Record {
        sScreenCallBack callbacks;
        uint32_t references = 0;
    };
    using RecordMap = std::map<int32_t, Record*>;

    void Enter(RecordMap& map, int32_t id, Record* record);
    Record* Take(RecordMap& map, int32_t id);  // out of the map; still referenced by the caller
    void Release(Record* record);

    RecordMap mPendingLoadedCallback;
    RecordMap mIntroDoneCallback;
    RecordMap mOutroDoneCallback;
    const sScreenTemplates* mScreenTemplatesTable = nullptr;
    int32_t mOpenScreen = -1, mTransitionToScreen = -1, mCloseScreen = -1, mDestroyScreen = -1, mShowScreen = -1,
            mSetScreenState = -1, mUpdateInput = -1, mSwapDepths = -1;
    const void* mTransitionLUT = nullptr;
    int32_t mNumTransitionLUTs = 0;
    int32_t mCurrentMultiTransitionScreen = -1, mMultiTransitionIndex = -1;
    bool mbMultiIntroDone = true, mbMultiOutroDone = true;
    int32_t mMultiTransitionToScreen = -1;
    uint32_t mLiveRecords = 0;
};

class ScreenManager : public ScreenManagerBase {
public:
    ScreenManager();
    void EnableAudioAsyncLoads() override;
    void DisableAudioAsyncLoads() override;
    void CallASFunction(eASCall index, bool flag, char* result, uint32_t resultSize, const char* target, uint32_t count,
                        const char* const* arguments) override;
};

}  // namespace Vyk::FE
