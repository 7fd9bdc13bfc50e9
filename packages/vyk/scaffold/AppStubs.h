#pragma once
// Services this version of the game does not have, answered the way the game expects of them:
// a data-system client that records and restores nothing, the challenge system's AI and
// character managers with no AI and no spawned characters, and the debug overlay, which draws
// nothing yet.

#include <cstdarg>

#include "activitymanager/ActivityController.h"
#include "challenge/ActivitySubControllers.h"
#include "dataman/DataSysClient.h"
#include "dizov/SingletonHolder.h"
#include "dizov/tRGBA.h"

namespace Vyk {

class vemmStubDataSysClient final : public DataSystem::IDataSysClient {
public:
    void ReadInput() override {}
    void ResetSystem() override {}
    void SetTimeController(DataSystem::ITimeController*) override {}
    DataSystem::ITimeController* GetTimeController() override { return nullptr; }
    void SetStreamerController(DataSystem::IStreamerController*) override {}
    DataSystem::IStreamerController* GetStreamerController() override { return nullptr; }
    uint32_t GetPreviousFrameNumber(uint32_t frame) override { return frame; }
    uint32_t GetNextFrameNumber(uint32_t frame) override { return frame; }
    uint32_t SkipForward(uint32_t frame) override { return frame; }
    uint32_t SkipBackward(uint32_t frame) override { return frame; }
    uint32_t GetLastFrameNumberWritten() override { return 0; }
    uint32_t GetOldestFrameNumberWritten() override { return 0; }
    uint32_t GetCurrentRestoredFrame() override { return 0; }
    DataSystem::DataProvider* RequestProvider(uint32_t) override { return nullptr; }
    void RegisterReadInput(ReadInputFunction, void*) override {}
    void DeregisterReadInput(ReadInputFunction, void*) override {}
    void DeleteProvider(DataSystem::DataProvider*) override {}
    void IgnoreSubmissions() override {}
    void AllowSubmissions() override {}
    void EnableCompression() override {}
    void DisableCompression() override {}
    bool IsRestoreAllowed() override { return false; }  // so nothing that waits for a restore gets one
    void EraseAllButLastNFrames(uint32_t) override {}
};

namespace Challenge {

// Both are activity sub-controllers that answer every hook with the default; the asset manager
// consults them through their loader face, which is why the face the activity manager holds is
// their second base.
class ChallengeAIManager final : public IChallengeAILoader, public IActivitySubController {
public:
    // The data-system client is only looked at while constructing.
    ChallengeAIManager(IActivityController& controller, DataSystem::IDataSysClient&) : IActivitySubController(controller) {}
    bool IsActivityAnAiChallenge(const cActivity*) override { return false; }
    void SelectCharacters(cActivity*) override {}
    void LoadPaths(cActivity*) override {}
    bool AreAllAssetsLoaded() override { return true; }
    bool AreStaticAIPathsLoaded() override { return true; }
    bool GetStaticPathBinaryLoadingEnabled() override { return true; }
};

class cChallengeCharacterManager final : public IChallengeCharacterLoader, public IActivitySubController {
public:
    explicit cChallengeCharacterManager(IActivityController& controller) : IActivitySubController(controller) {}
    void ForceCullChallengeSpawnedLivingWorld() override {}
};

}  // namespace Challenge

namespace Debug {

// The debug overlay, the singleton "Vyk::Debug::TheDebugOverlay" that the boot creates. Its text
// calls reach it through its singleton holder and do nothing without it. Nothing is drawn on screen
// yet (no renderer has a debug layer); with recording switched on (off by default, so normal play
// keeps nothing) the 2D lines are kept, the last kMaxRecorded with their position, colours and
// flag, so that tests can see what a step would have shown. Simulation task only, like the callers.
class DebugOverlay {
public:
    static constexpr int kMaxRecorded = 16;
    static constexpr int kMaxTextLength = 255;
    enum Kind : uint8_t { kText2D = 0, kText2DOutlined = 1, kText2DPersistent = 2 };
    struct tRecordedText {
        int mX, mY;
        int mFrames;  // 0 for a one-step line
        Kind mKind;
        bool mFlag;
        dizov::tRGBA mColour, mSecondColour;  // the second: an outlined line's other colour
        char mText[kMaxTextLength + 1];
    };

    static void DrawText3D(...) {}
    static void DrawText2D(int x, int y, const dizov::tRGBA& colour, bool flag, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    static void DrawText2DOutlined(int x, int y, const dizov::tRGBA& first, const dizov::tRGBA& second,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));
    static void DrawText2DPersistent(int x, int y, const dizov::tRGBA& colour, bool flag, int frames,
                                     const char* format, ...) __attribute__((format(printf, 6, 7)));

    // Switching recording on makes the overlay when there is none yet (a test without the boot);
    // either way what was recorded is cleared.
    static void SetRecording(bool on);
    static bool IsRecording();
    static int GetRecordedCount();                    // lines recorded since the last clear, at most kMaxRecorded
    static const tRecordedText* GetRecorded(int i);   // oldest first; null past the count
    static void ClearRecorded();

private:
    void Record(Kind kind, int x, int y, const dizov::tRGBA& colour, const dizov::tRGBA& second, bool flag, int frames,
                const char* format, va_list args);

    tRecordedText mRecorded[kMaxRecorded] = {};
    int mRecordedCount = 0;
    bool mRecording = false;
};

}  // namespace Debug

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Debug::DebugOverlay>::sName;
