#pragma once
// The one object through which the game drives its sound: the mix map, the eight sound state
// managers, the module banks of each phase (boot, front end, loading screen, world and game play,
// exit), the per-frame update from the presentation and the mixer's call-backs. Time steps are
// seconds everywhere.
//
// Threads: EnterFE, EnterLoadLoop, EnterWorld and EnterGamePlay run on the load thread while the
// current module updates on the main thread. EnterGamePlay and ExitGamePlay therefore only queue
// the mix map's rebuild and the switch of the state managers' game state; the next main-thread
// update (Update or UpdateFE) carries them out, so the load thread never rebuilds the
// map under a loading-screen update that runs the main manager over its blocks.

#include <cstdint>

#include <atomic>

#include "code/audio/AudioSystemUtil.h"
#include "code/audio/SoundObjects.h"
#include "code/audio/SoundBanks.h"
#include "dizov/SingletonHolder.h"
#include "Kestrin/IDynamicMixer.h"
#include "ztmath/Matrix.h"

namespace Vyk::Audio {

class VykEmitterSystem;

// The sound of the loading screen: its class instance lives from EnterLoadLoop to ExitLoadLoop,
// and each loading-screen update runs the main state manager alone.
class LoadLoop {
public:
    LoadLoop() = default;
    virtual ~LoadLoop();
    LoadLoop(const LoadLoop&) = delete;
    LoadLoop& operator=(const LoadLoop&) = delete;
    virtual CSTATEMGR_Base* GetMainStateMgr() = 0;

    void EnterLoadLoop();
    void UpdateLoadLoop();
    void ExitLoadLoop();
    bool IsInLoadLoop() const { return mInLoop; }

    Dulk::Class_loading* mpLoadLoop = nullptr;

private:
    bool mInLoop = false;
};

// What the presentation hands the sound update: the frame its time controller presents and the
// listener records restored with it.
struct PresentedAudioFrame {
    uint32_t frame = 0x01FFFFFF;  // the data system's invalid frame: no recorded frame presented
    uint32_t skaterCount = 0;                    // skater sound records restored
    const uint8_t* localSkater = nullptr;        // the local skater's big-endian sound record, or null
    const zt::math::fpu::Matrix44AffineTemplate<float>* camera = nullptr;  // the view camera, or null
    const uint8_t* skaters = nullptr;  // the skaterCount restored records, kSkaterRecordBytes apart
    float gameSpeed = 1.0f;            // the restored record's game speed
    bool isRewinding = false;
    bool inReplay = false;  // the time controller plays a replay
    static constexpr uint32_t kSkaterRecordBytes = 432;
    // Record i, or null past the count.
    const uint8_t* GetSkater(uint32_t i) const { return skaters && i < skaterCount ? skaters + i * kSkaterRecordBytes : nullptr; }
};

// The frame the last Update was handed, which the states and controllers read while it runs
// (outside game play: no skater, game speed 1). Tests set it to script the restored records.
const PresentedAudioFrame& GetPresentedAudioFrame();
void SetPresentedAudioFrame(const PresentedAudioFrame& frame);

class AudioSystem : public Kestrin::IDynamicMixer, public LoadLoop, public AudioSystemUtil {
public:
    static constexpr int32_t kNumMixStates = eMM_MAX_MAIN_MIXSTATES;
    static constexpr uint32_t kSwapBlockBytes = 512000;
    static constexpr uint32_t kSwapSlotBytes = 102400;
    static constexpr float kForceUpdateSeconds = 0.0166f;

    enum eStateManagerState : int32_t { eStateManagerState_NotInitialized = 0, eStateManagerState_Initialized = 1 };

    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    void Initialize();
    void LoadGlobalData();
    void UnloadGlobalData();
    virtual void EnterWorld();
    virtual void EnterFE();
    virtual void EnterGamePlay();
    // The game's sound frame, once a presented frame: assets, music, the "Audio" port, speech,
    // then (outside the invalid frame) the listeners, the state managers around one mixer pass
    // and the emitters.
    virtual void Update(float seconds, const PresentedAudioFrame& frame);
    virtual void ExitGamePlay();
    virtual void ExitWorld(bool = false);
    virtual void ExitFE(bool = false);
    virtual void Shutdown();  // harmless twice
    CSTATEMGR_Base* GetMainStateMgr() override { return mStateManagers[eMM_MAIN]; }
    void UpdateFE(float seconds);
    // Runs the main state manager's parameters at once, after a pause that must silence the sound
    // without waiting for a frame.
    void ForceUpdate();
    void ReinitKestrin();

    bool ConnectDMixIO(Kestrin::DMixIO* block) override;
    int32_t GetStateCount(int32_t state) override;
    void DMixPrintf(const char*, ...) override {}

    CSTATEMGR_Base* GetStateManager(int32_t slot) const { return slot >= 0 && slot < kNumMixStates ? mStateManagers[slot] : nullptr; }
    bool IsStateManagerInitialized() const { return mbStateManagerInitialized == eStateManagerState_Initialized; }
    bool HasDeferredGamePlaySwitch() const { return mDeferred.load() != kDeferNone; }
    bool HasMixMapFile() const { return mpDynamicMixerFile != nullptr; }
    bool IsStartUpSoundPlaying() const { return mpUtilityCtlFe && mpUtilityCtlFe->mpClass; }
    bool HasUtilityCtl() const { return mpUtilityCtl != nullptr; }
    bool HasUtilityCtlFe() const { return mpUtilityCtlFe != nullptr; }
    bool IsInFE() const { return mGameState == eGameState_Fe; }
    bool IsInWorld() const { return mInWorld; }
    bool IsInGamePlay() const { return mInGamePlay; }
    uint32_t GetUpdates() const { return mUpdates; }
    uint32_t GetForcedUpdates() const { return mForcedUpdates; }
    uint32_t GetMixMapRebuilds() const { return mMixMapRebuilds; }
    VykEmitterSystem* GetEmitterSystem() const { return mpEmitterSystem; }

    // The bank-slot table: list, slot and file of each module bank this system loads.
    struct BankSlot {
        int32_t list, slot;
        const char* file;
    };
    // The three common banks in load order (slots 3, 2, 1), plain or for a level with crowds.
    static const BankSlot* CommonBanks(bool crowds);

    // The game's sound types into the registries, in their lists' order (a second call adds
    // nothing).
    static void RegisterSFX();
    static void RegisterStates();
    static void RegisterStateManagers();

    // Called at the end of every game and front-end sound frame (the audio trace); null: none.
    using FrameSink = void (*)(const AudioSystem& audio, void* context);
    static void SetFrameSink(FrameSink sink, void* context);

private:
    enum : int32_t { kDeferNone = 0, kDeferEnter = 1, kDeferExit = 2 };
    void InitializeMixer();
    void CreateEmitterSystem();
    void LoadDulkEventSystem();
    void LoadFEData();
    void UnloadFEData();
    void LoadInGameData();
    void UnloadInGameData();
    void LoadCommonSfxData();
    void UnloadCommonSfxData();
    void LoadBank(const BankSlot& bank, int32_t type);
    void UnloadBank(int32_t list, int32_t slot);
    void ApplyDeferredGamePlaySwitch();  // main thread only
    void DisconnectDMixIO();             // every object's and controller's block pointer cleared
    void UpdateManagers(float seconds, bool allParams);

    void* mpDynamicMixerFile = nullptr;  // kept until Shutdown: ReinitKestrin builds the map from it again
    uint32_t mDynamicMixerFileBytes = 0;
    uint8_t* mpBigFileSwapBlock = nullptr;
    VykEmitterSystem* mpEmitterSystem = nullptr;  // over the swap block; null without assets, loader or audio core
    Dulk::Start_up_Play_ctl* mpUtilityCtl = nullptr;
    Dulk::Start_up_Play_ctl_Fe* mpUtilityCtlFe = nullptr;
    CSTATEMGR_Base* mStateManagers[kNumMixStates] = {};
    eStateManagerState mbStateManagerInitialized = eStateManagerState_NotInitialized;
    std::atomic<int32_t> mDeferred{kDeferNone};
    SoundBanks mBanks;  // the two interface files
    bool mInWorld = false;
    bool mInGamePlay = false;
    bool mShutDown = false;
    uint32_t mForcedUpdates = 0;
    uint32_t mUpdates = 0;
    uint32_t mMixMapRebuilds = 0;
    uint64_t mReportedMissing = 0;  // bit list * 8 + slot: a bank that did not load, named once
};

}  // namespace Vyk::Audio

template <> const char* dizov::SingletonHolder<Vyk::Audio::AudioSystem>::sName;
