#pragma once
// Services this version of the game does not have, answered the way the game expects of them:
// a data-system client that records and restores nothing, the challenge system's AI and
// character managers with no AI and no spawned characters, and the debug overlay's 3-D text.

#include "challenge/ActivitySubControllers.h"
#include "dataman/DataSysClient.h"
#include "dizov/SingletonHolder.h"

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

class VykChallengeSystem;

class ChallengeAIManager final : public IChallengeAILoader, public IActivitySubController {
public:
    explicit ChallengeAIManager(VykChallengeSystem* owner) : mOwner(owner) {}
    bool IsActivityAnAiChallenge(const cActivity*) override { return false; }
    void SelectCharacters(cActivity*) override {}
    void LoadPaths(cActivity*) override {}
    bool AreAllAssetsLoaded() override { return true; }
    bool AreStaticAIPathsLoaded() override { return true; }
    bool GetStaticPathBinaryLoadingEnabled() override { return true; }
    VykChallengeSystem* GetOwner() const { return mOwner; }

private:
    VykChallengeSystem* mOwner;
};

class cChallengeCharacterManager final : public IChallengeCharacterLoader, public IActivitySubController {
public:
    explicit cChallengeCharacterManager(VykChallengeSystem* owner) : mOwner(owner) {}
    void ForceCullChallengeSpawnedLivingWorld() override {}
    VykChallengeSystem* GetOwner() const { return mOwner; }

private:
    VykChallengeSystem* mOwner;
};

}  // namespace Challenge

namespace Debug {

class DebugOverlay {
public:
    static void DrawText3D(...) {}
};

}  // namespace Debug

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Debug::DebugOverlay>::sName;
