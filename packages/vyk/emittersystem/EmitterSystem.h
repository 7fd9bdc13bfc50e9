#pragma once
// The world's ambient emitters, engine-neutral: emitter volumes (spheres and oriented ellipsoids
// from the level's ".ems" data files, heard while the listener is inside, louder towards the
// centre, their module banks swapped into the slots of a swap bank as the listener enters them)
// and random emitters (a weighted list per environment key; at most two loaded at a time, the
// one that waited longest played at random intervals). Everything about the game's sound content
// (keys, weights, bank names, timing, the playing itself) is asked of the derived class.
//
// ".ems" (big-endian): a signed 32-bit count, then that many 56-byte tEmitterVolume records. The
// records are used in place while the file is loaded. At most kMaxFiles files and kMaxVolumes
// volumes in all; a file whose count does not fit its size is refused, volumes past the capacity
// or with a size that is NaN or negative are dropped; each reported once.
//
// Main thread: the swap slots' loads finish in the background and are polled here.

#include <cstdint>

#include "managedocttree/ManagedOctTree.h"
#include "ztcore/Endian.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace dizov {
class FileLoader;
}

namespace Vyk::Audio {

class AudioAssetManager;
class CSTATE_Base;

struct tEmitterVolume {
    be<uint32_t> identifier;
    be<uint32_t> states;  // game-state bits that must all be set
    be<float> pos[3];
    be<float> size[3];  // equal: a sphere of that radius; else the radii along forward, up, side
    be<float> innerRadius;  // 0..1 of the volume: inside it the distance is 0
    be<float> orientation[3];  // an ellipsoid's forward
    be<uint32_t> keyHigh, keyLow;  // the 64-bit emitter key (0: nothing); 4-byte aligned in the file
    uint64_t Key() const { return uint64_t(uint32_t(keyHigh)) << 32 | uint32_t(keyLow); }
};
static_assert(sizeof(tEmitterVolume) == 56);

enum eEmitterLoadStatus : int32_t {
    eEmitterLoadStatus_NotLoaded = 0,
    eEmitterLoadStatus_Loaded = 1,
    eEmitterLoadStatus_Unloading = 2,
};
enum eEmitterSwapStatus : int32_t {
    eEmitterSwapStatus_Disabled = 0,
    eEmitterSwapStatus_Unloading = 1,
    eEmitterSwapStatus_Unresolving = 2,
    eEmitterSwapStatus_Enabled = 3,
};
enum eVolumeType : int32_t {
    eVolumeType_MIVO = 0,
    eVolumeType_Notify = 1,
    eVolumeType_Custom = 2,
    eVolumeType_Music = 3,
    eVolumeType_Reverb = 4,
    eVolumeType_Ambiance = 5,
};

// A random emitter.
struct tEmitterStatus {
    uint64_t key = 0;
    int32_t weight = 0;
    eEmitterLoadStatus loadStatus = eEmitterLoadStatus_NotLoaded;
    int32_t tick = 0;   // frames spent loaded and idle
    int32_t slot = -1;  // swap slot
    uint8_t remove = 0;  // dropped once unloaded
    CSTATE_Base* pState = nullptr;
};

// A volume the listener is in or was in.
struct tEmitterVolumeStatus {
    const tEmitterVolume* pVolume = nullptr;
    eEmitterLoadStatus loadStatus = eEmitterLoadStatus_NotLoaded;
    int32_t slot = -1;
    float distance = 0.0f;  // 0 centre .. 1 edge, after the inner radius
    uint8_t touched = 0;
    CSTATE_Base* pState = nullptr;
    uint64_t key = 0;
    float distanceNoInner = 0.0f;
};

class EmitterSystem {
public:
    static constexpr int32_t kMaxFiles = 10;
    static constexpr uint32_t kMaxVolumes = 512;
    static constexpr int32_t kMaxRandomTriggers = 2;
    static constexpr uint32_t kMaxRandomEmitters = 32;  // an environment's and the last one's draining
    static constexpr uint32_t kFileNameBytes = 64;
    static constexpr uint32_t kRecordBytes = 56;
    static constexpr int32_t kSwapAssetType = 1;  // a module bank

    using VolumeTree = cManagedOctTree<const tEmitterVolume*, kMaxVolumes>;

    // The swap bank is made over `swapBlock` (three sizes: the block, unused, one slot).
    EmitterSystem(void* swapBlock, int32_t blockSize, int32_t unused, int32_t slotSize, AudioAssetManager& assets,
                  dizov::FileLoader& loader, Qe::Allocator::ICoreAllocator& allocator);
    virtual ~EmitterSystem();
    EmitterSystem(const EmitterSystem&) = delete;
    EmitterSystem& operator=(const EmitterSystem&) = delete;

    virtual void Update(float seconds, const float listener[3]);
    // An all-zero box gives (-1000, -1000, -1000) .. (1000, 1000, 1000).
    virtual void EnterGamePlay(const float boxMin[3], const float boxMax[3], const char* const* files, int32_t count);
    virtual void ExitGamePlay();
    virtual void AddGameState(uint32_t bits) { mGameState |= bits; }
    virtual void RemoveGameState(uint32_t bits) { mGameState &= ~bits; }

    // The content hooks.
    virtual eVolumeType GetVolumeType(uint64_t key) = 0;
    virtual int32_t GetNumEmitters(uint64_t environment) = 0;
    virtual uint64_t GetRandomEmitterKey(uint64_t environment, int32_t index) = 0;
    virtual int32_t GetEmitterWeight(uint64_t environment, int32_t index) = 0;
    // False when the key has no bank name or it does not fit `size` bytes: nothing is loaded.
    virtual bool GetEmitterFilename(uint64_t key, char* buffer, uint32_t size) = 0;
    virtual float ChooseTimeForNextRandomEmitter(uint64_t environment) = 0;
    virtual void PlayEmitter(tEmitterStatus& status) = 0;
    virtual bool EmitterIsValid(uint64_t key) = 0;
    virtual void PlayVolume(tEmitterVolumeStatus& status) = 0;
    virtual void UpdateVolume(tEmitterVolumeStatus& status) = 0;
    virtual uint64_t GetEmitterKey() = 0;  // the environment at the listener
    virtual uint64_t GetKeyFromVolume(const tEmitterVolume& volume) { return volume.Key(); }
    // The sound states of the game's framework: whether one still plays, and letting one go.
    virtual bool IsStateAttached(const CSTATE_Base* state) = 0;
    virtual void DetachState(CSTATE_Base* state) = 0;

    void EnableEmitterSwap(bool on);
    bool IsSwapEnabled() const { return mStatus != eEmitterSwapStatus_Disabled; }
    eEmitterSwapStatus GetSwapStatus() const { return mStatus; }
    static float ConvertDistanceToVolume(float distance, int32_t falloffType);

    // Inspection.
    bool IsInGamePlay() const { return mbInGamePlay != 0; }
    uint32_t GetGameState() const { return mGameState; }
    uint64_t GetCurrentEmitterKey() const { return mEmitterKey; }
    int32_t GetSwapBank() const { return mSwapBank; }
    int32_t GetNumFiles() const { return mNumFiles; }
    uint32_t GetNumVolumes() const { return mNumVolumes; }
    uint32_t GetNumRandomEmitters() const { return mNumEmitterStatus; }
    const tEmitterStatus& GetRandomEmitter(uint32_t i) const { return mEmitterStatusList[i]; }
    int32_t GetNumRandomTriggersLoaded() const { return numRamdomTriggersLoaded; }
    uint32_t GetNumVolumeStatus() const { return mNumVolumeStatus; }
    const tEmitterVolumeStatus& GetVolumeStatus(uint32_t i) const { return mEmitterVolumeList[i]; }
    const tEmitterVolumeStatus* FindVolumeStatus(const tEmitterVolume* volume) const;
    const VolumeTree& GetVolumeTree() const { return mEmitterVolumeTree; }
    float GetTimeSinceLast() const { return mTimeSinceLast; }
    float GetNextRandomTime() const { return mNextRandomTime; }
    // The distance (0 centre .. 1 edge, before the inner radius) of the listener in the volume,
    // or a negative value outside it.
    static float DistanceInVolume(const tEmitterVolume& volume, const float listener[3]);

    static EmitterSystem* gEmitterSystem;

protected:
    AudioAssetManager& mAudioAssetManager;
    dizov::FileLoader& mFileLoader;
    Qe::Allocator::ICoreAllocator& mCoreAllocator;
    int32_t mSwapBank = -1;
    uint32_t mGameState = 0;
    eEmitterSwapStatus mStatus = eEmitterSwapStatus_Disabled;
    uint64_t mEmitterKey = 0;
    tEmitterStatus mEmitterStatusList[kMaxRandomEmitters];
    uint32_t mNumEmitterStatus = 0;
    int32_t maxRandomTriggers = kMaxRandomTriggers;
    int32_t numRamdomTriggersLoaded = 0;
    float mTimeSinceLast = 0.0f;
    float mNextRandomTime = 0.0f;
    VolumeTree mEmitterVolumeTree{nullptr};
    uint8_t mbInGamePlay = 0;
    void* mpDataFile[kMaxFiles] = {};
    char mpFileNames[kMaxFiles][kFileNameBytes] = {};
    int32_t mNumFiles = 0;
    tEmitterVolumeStatus mEmitterVolumeList[kMaxVolumes];
    uint32_t mNumVolumeStatus = 0;

private:
    void LoadDataFiles(const char* const* files, int32_t count);
    bool LoadDataFile(int32_t index, const char* name);
    void UnloadDataFiles();
    void DetachRandomEmitters();
    void CheckWorldPainter();
    void ChangeEmitters(uint64_t key);
    void UpdateRandomEmitters();
    void LoadRandomEmitter();
    void PlayRandomEmitter(float seconds);
    void SearchTree(const float listener[3]);
    void UpdateOrAddVolume(const tEmitterVolume* volume, float d, float d0);
    bool RemoveVolume(uint32_t index);  // true when the status can go at once
    void RemoveUntouchedVolumes();
    void UpdateVolumeList();
    void UpdateSwapStatus();
    void DropRandomEmitter(uint32_t i);
    void DropVolumeStatus(uint32_t i);
    bool IsKeyInList(uint64_t key, int32_t* slot) const;
    bool KeyInListMoreThanOnce(uint64_t key, int32_t slot) const;

    uint32_t mNumVolumes = 0;
    bool mReportedFiles = false, mReportedVolumes = false, mReportedSizes = false, mReportedCount = false, mReportedName = false;
};

}  // namespace Vyk::Audio
