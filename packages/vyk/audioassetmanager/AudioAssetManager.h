#pragma once
// The game's sound data files by (bank number, sound number): plain data, module banks and banks
// whose samples stream from a companion ".ast" file. Assets are reference counted; banks are added
// to the module runtime once in memory and freed only after the runtime has let them go, which
// the per-frame `Update` polls for. Swap banks are caller buffers cut into slots that background
// loads fill, reusing a slot's contents when the same file is asked for again.
//
// Everything the callers pass is checked: numbers outside the table, a full queue, a sixth swap
// bank, a slot outside its bank, a failed read or a refused bank are reported and answered with
// null or -1, and nothing outside the table or owned by another asset is written.

#include <cstdint>

namespace dizov {
class FileLoader;
class ASyncLoadOp;
}  // namespace dizov
namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::Audio {

enum eAssetType : int32_t { eAssetType_Data = 0, eAssetType_MIVOBank = 1, eAssetType_MIVOStream = 2, eAssetType_Max = 3 };
enum eAssetStatus : int32_t { eAssetStatus_Empty = 0, eAssetStatus_Loaded = 1, eAssetStatus_Loading = 2, eAssetStatus_Unloading = 3 };
enum eAsyncStatus : int32_t { eAsyncStatus_Idle = 0, eAsyncStatus_Loading = 1, eAsyncStatus_Disabled = 2 };
enum eSwapBankStatus : int32_t { eSwapBankStatus_Empty = 0, eSwapBankStatus_Used = 1 };
enum eSearchDirection : int32_t { eSearchDirection_Forwards = 0, eSearchDirection_Backwards = 1 };

struct tAudioAssetInfo {
    eAssetStatus assetStatus;
    eAssetType assetType;
    int32_t refCount;
    char filename[32];  // at most 31 characters kept
    void* pData;
    uint32_t dataSize;
    int32_t assetHandle;  // the module-bank handle
    bool preAllocated;    // pData lies in a swap bank's buffer
    int32_t unloadCount;
    bool resolved;  // added to the module runtime
    void Reset();
    void ResetAssetType();
};

struct tAsyncInfo {
    int32_t bankID, sfxID;
    eAssetType assetType;
    char filename[256];
    int32_t typeData;
    void* pBuffer;  // the destination, or null for new memory
    int32_t bufferSize;
};

struct tSwapBankInfo {
    static constexpr int32_t kMaxSlots = 5;
    eSwapBankStatus status;
    bool slotLoaded[kMaxSlots];
    int32_t numSwapSlots;
    int32_t slotSize;
    void* pBuffer;
    bool freeMem;
    void Reset();
};

class AudioAssetManager {
public:
    static constexpr int32_t kNumBanks = 37;  // rows 32 to 36 are the swap banks' slots
    static constexpr int32_t kNumSounds = 36;
    static constexpr int32_t kNumSwapBanks = 5;
    static constexpr int32_t kFirstSwapRow = 32;
    static constexpr int32_t kNumAsyncRecords = 40;
    static constexpr int32_t kSwapNameLength = 64;

    AudioAssetManager();
    ~AudioAssetManager();
    AudioAssetManager(const AudioAssetManager&) = delete;
    AudioAssetManager& operator=(const AudioAssetManager&) = delete;

    // The whole file now (alignment 32 for banks, 16 for data); its data, or null when the numbers,
    // the name or the read fail, or the runtime refuses the bank.
    void* SyncLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData, uint32_t memFlags);
    void UnLoad(int32_t bankID, int32_t sfxID);  // a bank's removal is finished by `Update`
    void Update();
    // Bounded: gives up (reported) if the runtime never lets a bank go. `walk`, when given, runs
    // between the tries: the engine's commands walked when no audio thread walks them any more.
    void ForceBanksUnload(void (*walk)() = nullptr);
    void DisableAysncLoads();
    void EnableAsyncLoads();

    int32_t CreateSwapBank(void* buffer, int32_t unused, int32_t slotSize, int32_t numSlots, bool freeMem);  // -1 when none is free
    int32_t FindFreeSlot(int32_t swapBank, eSearchDirection direction, const char* filename);
    bool AsyncLoadToSwapSlot(const char* filename, int32_t swapBank, int32_t slot, eAssetType type, int32_t typeData);
    eAssetStatus AsyncToSwapSlotStatus(int32_t swapBank, int32_t slot) const;
    void UnloadFromSwapSlot(int32_t swapBank, int32_t slot, bool defer);
    void UnloadAllSwapSlots(int32_t swapBank);
    bool AllSwapSlotsUnloaded(int32_t swapBank) const;
    void FreeSwapBank(int32_t swapBank);
    void UnresolveAllSwapSlots(int32_t swapBank);
    bool AreAllSwapSlotsUnresolved(int32_t swapBank);

    // A background load into new memory; false when refused (reported).
    bool AsyncLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData);

    const tAudioAssetInfo* GetAssetInfo(int32_t bankID, int32_t sfxID) const;  // null outside the table
    const tSwapBankInfo* GetSwapBank(int32_t swapBank) const;
    eAsyncStatus GetAsyncStatus() const { return mAsyncStatus; }
    int32_t NumQueuedLoads() const { return mNumQueued; }
    int32_t NumPendingRemovals() const { return mNumUnloads; }

    dizov::FileLoader* mFileLoader = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;

private:
    // A bank whose removal was begun: what to free once the runtime reports it removed. Kept apart
    // from the slot, so that a slot loaded again meanwhile is neither freed nor reset by it.
    struct PendingUnload {
        int32_t bankID, sfxID;
        void* pData;
        int32_t assetHandle;
        bool preAllocated;
    };
    static constexpr int32_t kMaxPendingUnloads = kNumBanks * kNumSounds;

    tAudioAssetInfo* Asset(int32_t bankID, int32_t sfxID);
    bool ValidSlot(int32_t swapBank, int32_t slot) const;
    bool Resolve(tAudioAssetInfo& a, int32_t typeData);
    void UnLoadImp(int32_t bankID, int32_t sfxID, bool defer);
    bool QueueLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData, void* buffer,
                   int32_t bufferSize);
    bool RemovalPending(int32_t bankID, int32_t sfxID) const;
    bool SafeToFree(int32_t swapBank) const;
    void FreeSwapBankNow(int32_t swapBank);
    void FreeData(void* data);
    void UpdateUnloads();
    void UpdateAsyncLoads();
    void UpdateUnloadsFromSwapBank();
    void UpdateFreeSwapBank();

    tAudioAssetInfo mAssetInfo[kNumBanks][kNumSounds];
    tAsyncInfo mAsyncRecords[kNumAsyncRecords];
    int32_t mQueue[kNumAsyncRecords];  // record indices, first in first out
    int32_t mQueueHead = 0, mNumQueued = 0;
    PendingUnload mUnloads[kMaxPendingUnloads];
    int32_t mNumUnloads = 0;
    int32_t mFreeSwapList[kNumSwapBanks];
    int32_t mNumFreeSwaps = 0;
    eAsyncStatus mAsyncStatus = eAsyncStatus_Idle;
    dizov::ASyncLoadOp* mpLoadOp = nullptr;
    char mSwapFileNames[kNumSwapBanks][tSwapBankInfo::kMaxSlots][kSwapNameLength];
    tSwapBankInfo mSwapBanks[kNumSwapBanks];
    bool bDisableAsyncs = false;
};

}  // namespace Vyk::Audio
