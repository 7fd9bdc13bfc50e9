#include "audioassetmanager/AudioAssetManager.h"

#include <cstdio>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "platform/os/OSReport.h"
#include "rod9/Mivo.h"
#include "thread/ThreadTypes.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace Vyk::Audio {

namespace {

// Banks stay where they were loaded; the load-time tables behind them stay too.
void* BankMallocStayInPlace(void* image, uint32_t, uint32_t) { return image; }

void CopyName(char* out, size_t capacity, const char* name) { std::snprintf(out, capacity, "%s", name ? name : ""); }

// Names come from the game's data: relative, below the disc's folders.
bool SafeName(const char* name) {
    return name && name[0] && std::strlen(name) < sizeof(tAsyncInfo::filename) && zt::audio::core::SndPlayer1::IsSafeStreamName(name);
}

bool IsBank(eAssetType type) { return type == eAssetType_MIVOBank || type == eAssetType_MIVOStream; }

}  // namespace

void tAudioAssetInfo::Reset() {
    assetStatus = eAssetStatus_Empty;
    refCount = 0;
    pData = nullptr;
    dataSize = 0;
    preAllocated = false;
    unloadCount = 3;
    filename[0] = '\0';
}

void tAudioAssetInfo::ResetAssetType() {
    assetType = eAssetType_Max;
    resolved = false;
    assetHandle = 0;
}

void tSwapBankInfo::Reset() { *this = tSwapBankInfo{}; }

AudioAssetManager::AudioAssetManager() {
    for (auto& row : mAssetInfo)
        for (tAudioAssetInfo& a : row) a.Reset(), a.ResetAssetType();
    std::memset(mSwapFileNames, 0, sizeof(mSwapFileNames));
    for (tSwapBankInfo& s : mSwapBanks) s.Reset();
}

AudioAssetManager::~AudioAssetManager() {
    // A load in flight gives its buffer back to the loader.
    if (mpLoadOp) mpLoadOp->Release(nullptr, nullptr);
    mpLoadOp = nullptr;
}

tAudioAssetInfo* AudioAssetManager::Asset(int32_t bankID, int32_t sfxID) {
    if (bankID < 0 || bankID >= kNumBanks || sfxID < 0 || sfxID >= kNumSounds) return nullptr;
    return &mAssetInfo[bankID][sfxID];
}

const tAudioAssetInfo* AudioAssetManager::GetAssetInfo(int32_t bankID, int32_t sfxID) const {
    return const_cast<AudioAssetManager*>(this)->Asset(bankID, sfxID);
}

const tSwapBankInfo* AudioAssetManager::GetSwapBank(int32_t swapBank) const {
    return swapBank >= 0 && swapBank < kNumSwapBanks ? &mSwapBanks[swapBank] : nullptr;
}

bool AudioAssetManager::ValidSlot(int32_t swapBank, int32_t slot) const {
    return swapBank >= 0 && swapBank < kNumSwapBanks && mSwapBanks[swapBank].status == eSwapBankStatus_Used && slot >= 0 &&
           slot < mSwapBanks[swapBank].numSwapSlots;
}

void AudioAssetManager::FreeData(void* data) {
    if (data && mAllocator) mAllocator->Free(data, 0);
}

bool AudioAssetManager::Resolve(tAudioAssetInfo& a, int32_t) {
    if (!IsBank(a.assetType)) return true;
    char stream[sizeof(a.filename)] = "";
    if (a.assetType == eAssetType_MIVOStream) {
        // The stream file is the bank's name with ".abk" made ".ast".
        CopyName(stream, sizeof(stream), a.filename);
        char* ext = std::strstr(stream, ".abk");
        if (!ext) return false;
        std::memcpy(ext, ".ast", 4);
    }
    const int32_t handle = SNDMIVO_addmodulebank(a.pData, a.dataSize, a.assetType == eAssetType_MIVOStream ? stream : nullptr, 0,
                                                 &BankMallocStayInPlace);
    if (handle <= 0) return false;
    a.assetHandle = handle;
    a.resolved = true;
    return true;
}

bool AudioAssetManager::RemovalPending(int32_t bankID, int32_t sfxID) const {
    for (int32_t i = 0; i < mNumUnloads; ++i)
        if (mUnloads[i].bankID == bankID && mUnloads[i].sfxID == sfxID) return true;
    return false;
}

void* AudioAssetManager::SyncLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData,
                                  uint32_t memFlags) {
    tAudioAssetInfo* a = bankID < kFirstSwapRow ? Asset(bankID, sfxID) : nullptr;
    if (!a || !SafeName(filename) || type < eAssetType_Data || type >= eAssetType_Max ||
        (type == eAssetType_MIVOStream && !std::strstr(filename, ".abk"))) {
        OSReport("AudioAssetManager: %s (%d, %d) refused\n", filename ? filename : "(no name)", bankID, sfxID);
        return nullptr;
    }
    if (a->assetStatus == eAssetStatus_Loaded) {
        ++a->refCount;
        return a->pData;
    }
    // A background load still running finds the slot no longer loading and drops its data; a bank
    // still being removed keeps its own record of what to free.
    const int32_t users = a->assetStatus == eAssetStatus_Empty ? 0 : a->refCount;
    a->Reset();
    a->ResetAssetType();
    uint32_t size = 0;
    void* data = mFileLoader && mAllocator ? mFileLoader->SyncLoad(filename, &size, memFlags, IsBank(type) ? 32 : 16, mAllocator)
                                           : nullptr;
    if (!data) {
        OSReport("AudioAssetManager: %s could not be read\n", filename);
        return nullptr;
    }
    a->pData = data;
    a->dataSize = size;
    a->assetStatus = eAssetStatus_Loaded;
    a->refCount = users + 1;
    CopyName(a->filename, sizeof(a->filename), filename);
    a->assetType = type;
    if (!Resolve(*a, typeData)) {
        OSReport("AudioAssetManager: %s is not a bank the runtime takes\n", filename);
        FreeData(data);
        a->Reset();
        a->ResetAssetType();
        return nullptr;
    }
    return data;
}

void AudioAssetManager::UnLoad(int32_t bankID, int32_t sfxID) { UnLoadImp(bankID, sfxID, true); }

void AudioAssetManager::UnLoadImp(int32_t bankID, int32_t sfxID, bool defer) {
    tAudioAssetInfo* a = Asset(bankID, sfxID);
    if (!a || a->refCount == 0) return;
    if (--a->refCount > 0) return;
    if (a->assetStatus == eAssetStatus_Loading) {
        a->Reset();
        return;
    }
    if (a->assetStatus != eAssetStatus_Loaded) return;
    // Memory of the manager's own under a bank the runtime still has goes only once it let the
    // bank go, deferred or not; a swap slot's bank may stay added when not deferred, for the same
    // file to be picked up again.
    if (IsBank(a->assetType) && a->resolved && (defer || !a->preAllocated) && mNumUnloads < kMaxPendingUnloads) {
        a->assetStatus = eAssetStatus_Unloading;
        Rod9::Mivo::BeginRemoveModuleBank(a->assetHandle);
        mUnloads[mNumUnloads++] = {bankID, sfxID, a->pData, a->assetHandle, a->preAllocated};
        return;
    }
    if (!a->preAllocated) FreeData(a->pData);
    a->Reset();
}

void AudioAssetManager::Update() {
    UpdateUnloads();
    UpdateAsyncLoads();
    UpdateUnloadsFromSwapBank();
    UpdateFreeSwapBank();
}

void AudioAssetManager::ForceBanksUnload(void (*walk)()) {
    for (int i = 0; i < 2000 && mNumUnloads > 0; ++i) {
        if (walk) walk();
        Update();
        if (mNumUnloads > 0) Qe::Thread::ThreadSleep(1);
    }
    if (mNumUnloads > 0) OSReport("AudioAssetManager: %d bank(s) not let go (the first in (%d, %d))\n", int(mNumUnloads), int(mUnloads[0].bankID), int(mUnloads[0].sfxID));
}

void AudioAssetManager::UpdateUnloads() {
    for (int32_t i = 0; i < mNumUnloads;) {
        const PendingUnload u = mUnloads[i];
        if (Rod9::Mivo::IsModuleBankRemoved(u.assetHandle) != 1) {
            ++i;
            continue;
        }
        mUnloads[i] = mUnloads[--mNumUnloads];
        if (!u.preAllocated) FreeData(u.pData);
        tAudioAssetInfo& a = mAssetInfo[u.bankID][u.sfxID];
        if (a.assetStatus == eAssetStatus_Unloading && a.pData == u.pData) a.Reset(), a.ResetAssetType();
    }
}

void AudioAssetManager::DisableAysncLoads() {
    if (mAsyncStatus == eAsyncStatus_Idle) mAsyncStatus = eAsyncStatus_Disabled;
    else if (mAsyncStatus == eAsyncStatus_Loading) bDisableAsyncs = true;
}

void AudioAssetManager::EnableAsyncLoads() {
    mAsyncStatus = eAsyncStatus_Idle;
    bDisableAsyncs = false;
}

bool AudioAssetManager::QueueLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData,
                                  void* buffer, int32_t bufferSize) {
    tAudioAssetInfo* a = Asset(bankID, sfxID);
    if (!a || !SafeName(filename) || type < eAssetType_Data || type >= eAssetType_Max ||
        (type == eAssetType_MIVOStream && !std::strstr(filename, ".abk")) || mNumQueued == kNumAsyncRecords ||
        a->assetStatus == eAssetStatus_Loaded || a->assetStatus == eAssetStatus_Unloading) {
        OSReport("AudioAssetManager: background load of %s (%d, %d) refused\n", filename ? filename : "(no name)", bankID, sfxID);
        return false;
    }
    a->assetStatus = eAssetStatus_Loading;
    a->refCount = 1;
    a->preAllocated = buffer != nullptr;
    if (a->resolved) Rod9::Mivo::BeginRemoveModuleBank(a->assetHandle);
    // The free record: one not named by the queue.
    int32_t record = -1;
    for (int32_t r = 0; r < kNumAsyncRecords && record < 0; ++r) {
        bool used = false;
        for (int32_t k = 0; k < mNumQueued && !used; ++k) used = mQueue[(mQueueHead + k) % kNumAsyncRecords] == r;
        if (!used) record = r;
    }
    tAsyncInfo& info = mAsyncRecords[record];
    info = tAsyncInfo{bankID, sfxID, type, {}, typeData, buffer, bufferSize};
    CopyName(info.filename, sizeof(info.filename), filename);
    mQueue[(mQueueHead + mNumQueued++) % kNumAsyncRecords] = record;
    return true;
}

bool AudioAssetManager::AsyncLoad(const char* filename, int32_t bankID, int32_t sfxID, eAssetType type, int32_t typeData) {
    if (bankID >= kFirstSwapRow) return false;
    return QueueLoad(filename, bankID, sfxID, type, typeData, nullptr, 0);
}

void AudioAssetManager::UpdateAsyncLoads() {
    if (mAsyncStatus == eAsyncStatus_Loading) {
        if (!mpLoadOp || mpLoadOp->GetStatus() == dizov::kASyncLoadStatus_Busy) return;
        const tAsyncInfo& info = mAsyncRecords[mQueue[mQueueHead]];
        mQueueHead = (mQueueHead + 1) % kNumAsyncRecords;
        --mNumQueued;
        tAudioAssetInfo& a = mAssetInfo[info.bankID][info.sfxID];
        const bool read = mpLoadOp->GetStatus() == dizov::kASyncLoadStatus_Complete;
        if (a.assetStatus == eAssetStatus_Loading && read) {
            void* data = nullptr;
            uint32_t size = 0;
            mpLoadOp->Release(&data, &size);
            a.pData = data;
            a.dataSize = size;
            a.assetStatus = eAssetStatus_Loaded;
            a.assetType = info.assetType;
            CopyName(a.filename, sizeof(a.filename), info.filename);
            if (!Resolve(a, info.typeData)) {
                OSReport("AudioAssetManager: %s is not a bank the runtime takes\n", info.filename);
                if (!a.preAllocated) FreeData(data);
                a.Reset();
                a.ResetAssetType();
            }
        } else {
            if (a.assetStatus == eAssetStatus_Loading) {
                OSReport("AudioAssetManager: %s could not be read\n", info.filename);
                a.Reset();
                a.ResetAssetType();
            }
            mpLoadOp->Release(nullptr, nullptr);  // the loader frees a buffer it made
        }
        mpLoadOp = nullptr;
        mAsyncStatus = bDisableAsyncs ? eAsyncStatus_Disabled : eAsyncStatus_Idle;
        bDisableAsyncs = false;
        return;
    }
    if (mAsyncStatus != eAsyncStatus_Idle || mNumQueued == 0) return;
    const tAsyncInfo& info = mAsyncRecords[mQueue[mQueueHead]];
    tAudioAssetInfo& a = mAssetInfo[info.bankID][info.sfxID];
    if (a.resolved) {
        // Earlier contents of this memory: read over them only once the runtime has let them go.
        if (Rod9::Mivo::IsModuleBankRemoved(a.assetHandle) != 1) return;
        a.ResetAssetType();
    }
    if (!mFileLoader) return;
    mpLoadOp = info.pBuffer ? mFileLoader->ASyncLoadAt(info.filename, info.pBuffer, uint32_t(info.bufferSize), nullptr, -2000)
                            : mFileLoader->ASyncLoad(info.filename, 1, 16, nullptr, mAllocator, -2000);
    if (mpLoadOp) mAsyncStatus = eAsyncStatus_Loading;
}

int32_t AudioAssetManager::CreateSwapBank(void* buffer, int32_t, int32_t slotSize, int32_t numSlots, bool freeMem) {
    if (!buffer || slotSize <= 0 || numSlots <= 0 || numSlots > tSwapBankInfo::kMaxSlots) {
        OSReport("AudioAssetManager: a swap bank of %d slot(s) of %d bytes refused\n", int(numSlots), int(slotSize));
        return -1;
    }
    for (int32_t k = 0; k < kNumSwapBanks; ++k) {
        tSwapBankInfo& s = mSwapBanks[k];
        if (s.status != eSwapBankStatus_Empty) continue;
        s.status = eSwapBankStatus_Used;
        s.pBuffer = buffer;
        s.slotSize = slotSize;
        s.numSwapSlots = numSlots;
        s.freeMem = freeMem;
        for (bool& loaded : s.slotLoaded) loaded = false;
        std::memset(mSwapFileNames[k], 0, sizeof(mSwapFileNames[k]));
        return k;
    }
    OSReport("AudioAssetManager: no swap bank free\n");
    return -1;
}

int32_t AudioAssetManager::FindFreeSlot(int32_t swapBank, eSearchDirection direction, const char* filename) {
    if (swapBank < 0 || swapBank >= kNumSwapBanks || mSwapBanks[swapBank].status != eSwapBankStatus_Used) return -1;
    const tSwapBankInfo& s = mSwapBanks[swapBank];
    auto queued = [&](int32_t slot) {
        for (int32_t k = 0; k < mNumQueued; ++k) {
            const tAsyncInfo& info = mAsyncRecords[mQueue[(mQueueHead + k) % kNumAsyncRecords]];
            if (info.bankID == kFirstSwapRow + swapBank && info.sfxID == slot) return true;
        }
        return false;
    };
    int32_t found = -1;
    if (filename)
        for (int32_t i = 0; i < s.numSwapSlots && found < 0; ++i)
            if (!s.slotLoaded[i] && std::strncmp(mSwapFileNames[swapBank][i], filename, kSwapNameLength - 1) == 0) found = i;
    if (found < 0) {
        for (int32_t k = 0; k < s.numSwapSlots && found < 0; ++k) {
            const int32_t i = direction == eSearchDirection_Backwards ? s.numSwapSlots - 1 - k : k;
            if (!s.slotLoaded[i]) found = i;
        }
    }
    return found >= 0 && queued(found) ? -1 : found;
}

bool AudioAssetManager::AsyncLoadToSwapSlot(const char* filename, int32_t swapBank, int32_t slot, eAssetType type, int32_t typeData) {
    if (!ValidSlot(swapBank, slot) || !SafeName(filename) || mSwapBanks[swapBank].slotLoaded[slot]) {
        OSReport("AudioAssetManager: %s into swap slot (%d, %d) refused\n", filename ? filename : "(no name)", int(swapBank), int(slot));
        return false;
    }
    tSwapBankInfo& s = mSwapBanks[swapBank];
    tAudioAssetInfo& a = mAssetInfo[kFirstSwapRow + swapBank][slot];
    if (a.assetStatus != eAssetStatus_Empty || RemovalPending(kFirstSwapRow + swapBank, slot)) return false;
    uint8_t* memory = static_cast<uint8_t*>(s.pBuffer) + size_t(slot) * size_t(s.slotSize);
    if (a.resolved && std::strncmp(mSwapFileNames[swapBank][slot], filename, kSwapNameLength - 1) == 0 && a.assetType == type) {
        // The slot still holds this file, still added to the runtime: used again without a read.
        s.slotLoaded[slot] = true;
        a.preAllocated = true;
        a.pData = memory;
        a.assetStatus = eAssetStatus_Loaded;
        a.refCount = 1;
        CopyName(a.filename, sizeof(a.filename), filename);
        return true;
    }
    if (!QueueLoad(filename, kFirstSwapRow + swapBank, slot, type, typeData, memory, s.slotSize)) return false;
    s.slotLoaded[slot] = true;
    CopyName(mSwapFileNames[swapBank][slot], kSwapNameLength, filename);
    return true;
}

eAssetStatus AudioAssetManager::AsyncToSwapSlotStatus(int32_t swapBank, int32_t slot) const {
    if (swapBank < 0 || swapBank >= kNumSwapBanks || slot < 0 || slot >= tSwapBankInfo::kMaxSlots) return eAssetStatus_Empty;
    return mAssetInfo[kFirstSwapRow + swapBank][slot].assetStatus;
}

void AudioAssetManager::UnloadFromSwapSlot(int32_t swapBank, int32_t slot, bool defer) {
    if (!ValidSlot(swapBank, slot) || !mSwapBanks[swapBank].slotLoaded[slot]) return;
    UnLoadImp(kFirstSwapRow + swapBank, slot, defer);
    if (mAssetInfo[kFirstSwapRow + swapBank][slot].assetStatus == eAssetStatus_Empty) mSwapBanks[swapBank].slotLoaded[slot] = false;
}

void AudioAssetManager::UnloadAllSwapSlots(int32_t swapBank) {
    if (swapBank < 0 || swapBank >= kNumSwapBanks) return;
    for (int32_t i = 0; i < mSwapBanks[swapBank].numSwapSlots; ++i)
        if (mSwapBanks[swapBank].slotLoaded[i]) UnloadFromSwapSlot(swapBank, i, true);
}

bool AudioAssetManager::AllSwapSlotsUnloaded(int32_t swapBank) const {
    if (swapBank < 0 || swapBank >= kNumSwapBanks) return true;
    for (bool loaded : mSwapBanks[swapBank].slotLoaded)
        if (loaded) return false;
    return true;
}

bool AudioAssetManager::SafeToFree(int32_t swapBank) const {
    for (int32_t i = 0; i < tSwapBankInfo::kMaxSlots; ++i) {
        const tAudioAssetInfo& a = mAssetInfo[kFirstSwapRow + swapBank][i];
        if (a.assetStatus == eAssetStatus_Unloading || a.assetStatus == eAssetStatus_Loading ||
            RemovalPending(kFirstSwapRow + swapBank, i))
            return false;
        // Contents still added to the runtime live in this buffer.
        if (a.resolved && Rod9::Mivo::IsModuleBankRemoved(a.assetHandle) != 1) return false;
    }
    return true;
}

void AudioAssetManager::FreeSwapBankNow(int32_t swapBank) {
    tSwapBankInfo& s = mSwapBanks[swapBank];
    if (s.freeMem) FreeData(s.pBuffer);
    for (int32_t i = 0; i < tSwapBankInfo::kMaxSlots; ++i) {
        tAudioAssetInfo& a = mAssetInfo[kFirstSwapRow + swapBank][i];
        a.Reset();
        a.ResetAssetType();
    }
    std::memset(mSwapFileNames[swapBank], 0, sizeof(mSwapFileNames[swapBank]));
    s.Reset();
}

void AudioAssetManager::FreeSwapBank(int32_t swapBank) {
    if (swapBank < 0 || swapBank >= kNumSwapBanks || mSwapBanks[swapBank].status != eSwapBankStatus_Used) return;
    for (int32_t k = 0; k < mNumFreeSwaps; ++k)
        if (mFreeSwapList[k] == swapBank) return;
    if (SafeToFree(swapBank)) FreeSwapBankNow(swapBank);
    else mFreeSwapList[mNumFreeSwaps++] = swapBank;
}

void AudioAssetManager::UpdateUnloadsFromSwapBank() {
    for (int32_t k = 0; k < kNumSwapBanks; ++k)
        for (int32_t i = 0; i < tSwapBankInfo::kMaxSlots; ++i)
            if (mSwapBanks[k].slotLoaded[i] && mAssetInfo[kFirstSwapRow + k][i].assetStatus == eAssetStatus_Empty)
                mSwapBanks[k].slotLoaded[i] = false;
}

void AudioAssetManager::UpdateFreeSwapBank() {
    for (int32_t k = 0; k < mNumFreeSwaps;) {
        const int32_t bank = mFreeSwapList[k];
        if (!SafeToFree(bank)) {
            ++k;
            continue;
        }
        mFreeSwapList[k] = mFreeSwapList[--mNumFreeSwaps];
        FreeSwapBankNow(bank);
    }
}

void AudioAssetManager::UnresolveAllSwapSlots(int32_t swapBank) {
    if (swapBank < 0 || swapBank >= kNumSwapBanks) return;
    for (int32_t i = 0; i < tSwapBankInfo::kMaxSlots; ++i) {
        const tAudioAssetInfo& a = mAssetInfo[kFirstSwapRow + swapBank][i];
        if (a.resolved) Rod9::Mivo::BeginRemoveModuleBank(a.assetHandle);
    }
}

bool AudioAssetManager::AreAllSwapSlotsUnresolved(int32_t swapBank) {
    if (swapBank < 0 || swapBank >= kNumSwapBanks) return true;
    bool all = true;
    for (int32_t i = 0; i < tSwapBankInfo::kMaxSlots; ++i) {
        tAudioAssetInfo& a = mAssetInfo[kFirstSwapRow + swapBank][i];
        if (!a.resolved) continue;
        if (Rod9::Mivo::IsModuleBankRemoved(a.assetHandle) == 1) a.ResetAssetType();
        else all = false;
    }
    return all;
}

}  // namespace Vyk::Audio
