#pragma once
// The game's one binding to the UI movie runtime. It owns the host-side integrations (movie
// loading, drawing, host text objects) and the script command translators, fills the runtime's
// host table, starts and stops the runtime with the game's pool sizes, loads the root movie
// ("main" in the front end, "mainoverlay" in game) into level 0, updates the runtime once per
// front-end frame (retrying while another thread holds it), draws it, and lets the game call the
// UI scripts' global functions by index.
//
// Initialize and DeInit run on the load thread (the modules' Load), Update and Render on the
// main thread; a set-up lock keeps them apart, and the flags the save and load threads read are
// atomic. The variable integration answers the scripts' extern variables, the input integration
// feeds players 0 and 1 to the runtime, and the translator manager publishes the scripts'
// twenty command globals.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "dizov/SingletonHolder.h"
#include "vykovoint/OvoScriptCalls.h"
#include "vykovoint/OvoVariableIntegration.h"

namespace Vyk::FE {


class OvoLoadingIntegration;
class VykOvoRenderingIntegration;
class OvoStringIntegration;
class VykCmdTranslatorMan;
class OvoInputIntegration;

class OvoIntegration {
public:
    static constexpr uint32_t kMaxArguments = 8;  // kept for the call record
    static constexpr uint32_t kKeptCalls = 8;
    static constexpr uint32_t kMaxArgumentText = 64;
    static constexpr uint32_t kMaxScriptArguments = 16;

    // The pool sizes and root movie of the front end and of the in-game overlay.
    struct SetUp {
        uint32_t valuePool, valueOverflow, generalPool, generalOverflow;
        const char* rootMovie;
    };
    static constexpr SetUp kFrontEndSetUp{0x20000, 0x8000, 0x40000, 0x10000, "main"};
    static constexpr SetUp kInGameSetUp{0x10000, 0x4000, 0x10000, 0x4000, "mainoverlay"};
    // The HUD components with levels of their own, and their level bits.
    static constexpr uint32_t kHUDLevels = 6;
    static const char* const kHUDLevelNames[kHUDLevels];
    static const uint32_t kHUDLevelMasks[kHUDLevels];

    OvoIntegration() = default;
    virtual ~OvoIntegration();
    OvoIntegration(const OvoIntegration&) = delete;
    OvoIntegration& operator=(const OvoIntegration&) = delete;

    // Starts the runtime and the root movie's load: the in-game set-up when `overlay`. A binding
    // already running is taken down first. Load thread.
    void Initialize(bool overlay);
    void DeInit();  // only when initialised
    // Writes the count of a runtime message repeated since it was last written (the log's end).
    static void FlushMessages();
    bool IsInitialized() const { return m_initialized.load(); }

    // One runtime update of `milliseconds` (overlay and HUD-ready choose the level mask), with
    // the players' input first when `updateInput`, and then one step of movie loading.
    void Update(uint32_t milliseconds, bool overlay, bool hudReady, bool updateInput);
    void Render(uint32_t milliseconds);
    // The levels an update runs: level 0 and the visible HUD levels in game once the HUD is
    // ready, every level otherwise.
    static uint32_t LevelMask(bool overlay, bool hudReady);

    // Calls UI script function `index` with text arguments on `target` (null: level 0), its
    // result as text into `result` (size bytes) when given. Ignored while not initialised (but
    // recorded below) and for an index outside 0 to 74; more than 16 arguments are refused.
    void CallFunction(eASCall index, bool flag, char* result, uint32_t resultSize, const char* target, uint32_t count,
                      const char* const* arguments);
    void CallFunction(eASCall index, bool flag, uint32_t count, const char* const* arguments) {
        CallFunction(index, flag, nullptr, 0, nullptr, count, arguments);
    }
    void CallFunctionV(eASCall index, bool flag, char* result, uint32_t resultSize, const char* target, uint32_t count,
                       va_list arguments);

    // The record of the calls made (tests and the debugging of callers): every valid call,
    // initialised or not.
    uint32_t GetCallCount() const { return mCalls; }
    int32_t GetLastCallIndex() const { return mLastIndex; }
    uint32_t GetLastArgumentCount() const { return mLastCount; }
    const char* GetLastArgument(uint32_t i) const { return i < kMaxArguments ? mLastArguments[i] : ""; }
    int32_t GetKeptCallIndex(uint32_t i) const;  // oldest first; -1 past them
    uint32_t GetScriptCallCount() const { return mScriptCalls; }  // calls that reached the runtime

    void CancelAllLoads();
    uint32_t GetCancelCount() const { return mCancels; }
    bool IsAnimationLoading() const;

    // Whether the UI can take calls; the save thread waits for it before a boot check. True
    // unless a test holds it back.
    bool IsReady() const { return mReady.load(); }
    void SetReady(bool ready) { mReady = ready; }

    // The root movie: the module loads wait until its load has ended (loaded or failed).
    bool IsRootMovieReady() const;
    bool IsRootMovieLoaded() const { return mRootLoaded.load(); }
    // The root movie's files were read and the runtime refused them (damaged, not cancelled).
    bool IsRootMovieRefused() const { return mRootRefused.load(); }
    const char* GetRootMovieName() const { return mRootMovie; }
    void HoldRootMovie(bool held) { mRootMovieHeld = held; }  // tests
    // Without a runtime (tests of callers): the name is kept and the movie counts as ready.
    void LoadRootMovie(const char* name);

    OvoLoadingIntegration* GetLoadingIntegration() { return m_ovoLoadingInt; }
    VykOvoRenderingIntegration* GetRenderingIntegration() { return m_ovoRenderingInt; }
    VykCmdTranslatorMan* GetCmdTranslatorMan() { return m_ovoCmdTranslatorMan; }
    OvoInputIntegration* GetInputIntegration() { return m_ovoInputInt; }
    OvoVariableIntegration* GetVariableIntegration() { return m_ovoVariableInt; }

    static void SetupCustomCallbacks(OvoIntegration& self);

private:
    void RecordCall(int32_t index, uint32_t count, const char* const* arguments);
    void DeInitLocked();
    void NoteRootMovie();

    std::atomic<bool> m_initialized{false};
    OvoVariableIntegration* m_ovoVariableInt = nullptr;
    OvoLoadingIntegration* m_ovoLoadingInt = nullptr;
    VykOvoRenderingIntegration* m_ovoRenderingInt = nullptr;
    OvoInputIntegration* m_ovoInputInt = nullptr;
    OvoStringIntegration* m_ovoStringInt = nullptr;
    VykCmdTranslatorMan* m_ovoCmdTranslatorMan = nullptr;
    std::recursive_mutex mSetUpLock;  // Initialize/DeInit against Update/Render

    std::atomic<bool> mReady{true};
    std::atomic<bool> mRootRequested{false};
    std::atomic<bool> mRootEnded{false};
    std::atomic<bool> mRootLoaded{false};
    std::atomic<bool> mRootRefused{false};
    std::atomic<bool> mRootMovieHeld{false};
    char mRootMovie[16] = {};
    uint32_t mCancels = 0;
    uint32_t mCalls = 0;
    uint32_t mScriptCalls = 0;
    int32_t mLastIndex = -1;
    uint32_t mLastCount = 0;
    char mLastArguments[kMaxArguments][kMaxArgumentText] = {};
    int32_t mKeptCalls[kKeptCalls] = {};
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName;
