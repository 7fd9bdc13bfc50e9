#pragma once
// Loads and unloads the player's skater model through the character asset manager: picks the
// character's schema, records the loaded character's id and, when asked, announces the
// completion to the challenge system (queue 4).
//
// A failed load ends the waits: WaitUntilAssetsLoaded returns false, and an unload of nothing
// loaded returns at once.
#include <array>
#include <atomic>
#include <cstdint>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "code/wii/be/CACBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "vykcac/CACTypes.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
class cGameAssetManager;

class cSkaterAssetManager : public assman::cAssetRequestCallback {
public:
    static constexpr uint32_t kMaxSchemaName = 32;  // characters with the terminator

    cSkaterAssetManager();  // the game asset manager and broadcaster singletons
    cSkaterAssetManager(cGameAssetManager* game, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                        Events::Queues::ThreadSafeSinglePortBroadcaster& pres);
    ~cSkaterAssetManager() override = default;

    void OnComplete(assman::cAssetID id) override;  // character thread
    void OnFail(assman::cAssetID id) override;      // marks the load failed

    void LoadSchemaFromCharacter(Vyk::BE::eCharacter character, bool announce);
    void LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback = nullptr);
    void LoadCACSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback = nullptr);
    void LoadCACSchemaFromByteStream(const char* schema, assman::cAssetRequestCallback* callback = nullptr);
    void UnloadSkater(assman::cAssetRequestCallback* callback = nullptr);
    void UnloadSkaterSync();
    bool WaitUntilAssetsLoaded();  // true once loaded, false when the load failed or none was asked
    void ResumeSkaterRendering();
    void StopSkaterRendering() { m_bStopSkaterRendering.store(1); }
    bool IsSkaterRenderingStopped() const { return m_bStopSkaterRendering.load() != 0; }
    void SetAssetIDAndFlagRecreateSkater(assman::cAssetID id);

    bool IsLoaded() const { return m_bLoaded.load(); }
    bool IsFailed() const { return m_bFailed.load(); }
    bool IsCACSkater() const { return m_bIsCACSkater.load(); }
    bool MustRecreateSkater() const { return m_bRecreateSkater.load(); }
    assman::cAssetID GetSkaterAssetID() const { return m_SkaterAssetID.load(); }
    // The name the last load was asked by (a recipe file, or the created skater's master recipe
    // for the byte stream), cut to kMaxSchemaName - 1: a created skater's entity is named after
    // its master recipe, not after the file it came from, so a reload needs this. Main thread.
    const char* GetSkaterRecipeName() const { return m_SkaterRecipeName.data(); }

private:
    void WaitPass();
    void StartLoad(const char* recipeName);

    // Written on the character manager's thread, read by the waiting one.
    std::atomic<uint8_t> m_BroadcastOnCompleteMsg{0};
    std::atomic<uint8_t> m_bLoaded{0};
    std::atomic<uint64_t> m_SkaterAssetID{assman::kInvalidAssetID};
    std::atomic<uint8_t> m_bRecreateSkater{0};
    std::atomic<uint8_t> m_bStopSkaterRendering{0};
    std::atomic<uint8_t> m_bIsCACSkater{0};
    std::atomic<uint8_t> m_bFailed{0};
    std::atomic<uint8_t> m_bLoading{0};
    std::array<char, kMaxSchemaName> m_SkaterRecipeName{};
    cGameAssetManager* mGameAssetManager;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};

template <> const char* dizov::SingletonHolder<cSkaterAssetManager>::sName;
