#include "code/wii/memcard/GameMemCardMan.h"

#include <cstring>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "code/wii/memcard/MemCardMan.h"
#include "code/wii/memcard/SaveNotices.h"
#include "code/wii/memcard/SaveUI.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName = "Vyk::TheGameMemCardMan";

namespace Vyk {

using MemCard::FileProfiles;
using MemCard::FileReplay;
using MemCard::FileScreenshots;

namespace {

// Holds the manager's mutex for a scope.
class Locked {
public:
    explicit Locked(OSMutex* mutex) : mMutex(mutex) { OSLockMutex(mMutex); }
    ~Locked() { OSUnlockMutex(mMutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    OSMutex* mMutex;
};

FileProfiles::Snapshot& AsSnapshot(void* p) { return *static_cast<FileProfiles::Snapshot*>(p); }
FileReplay::Snapshot& AsReplaySnapshot(void* p) { return *static_cast<FileReplay::Snapshot*>(p); }
FileScreenshots::Snapshot& AsScreenshotSnapshot(void* p) { return *static_cast<FileScreenshots::Snapshot*>(p); }

}  // namespace

GameMemCardMan::GameMemCardMan() {
    mProfiles = new (dizov::kMemCategory_Memcard, "FileProfiles", 0) FileProfiles();
    mRegistry = new (dizov::kMemCategory_Memcard, "MemCardMan", 0) MemCard::MemCardMan();
    for (void*& snapshot : mSnapshots) snapshot = new (dizov::kMemCategory_Memcard, "Snapshot", 0) FileProfiles::Snapshot();
    mRegistry->AddFileHandle(mProfiles);
    mReplays = new (dizov::kMemCategory_Memcard, "FileReplay", 0) FileReplay();
    for (ReplaySave& save : mReplaySaves)
        save.snapshot = new (dizov::kMemCategory_Memcard, "ReplaySnapshot", 0) FileReplay::Snapshot();
    mRegistry->AddFileHandle(mReplays);
    mScreenshots = new (dizov::kMemCategory_Memcard, "FileScreenshots", 0) FileScreenshots();
    for (void*& snapshot : mScreenshotSnapshots)
        snapshot = new (dizov::kMemCategory_Memcard, "ScreenshotSnapshot", 0) FileScreenshots::Snapshot();
    mRegistry->AddFileHandle(mScreenshots);
    OSInitMutex(&mMemCardMutex);
    OSInitCond(&mMemCardCond);
    Qe::Thread::ThreadParameters parameters;
    parameters.mpStack = mMemCardThreadStack;
    parameters.mnStackSize = kThreadStackSize;
    parameters.mnPriority = 16 - kThreadOSPriority;
    parameters.mpName = "MemCardThread";
    mMemCardThread.Begin(&GameMemCardMan::RunThread, this, &parameters);
}

GameMemCardMan::~GameMemCardMan() {
    {
        Locked lock(&mMemCardMutex);
        mStop = true;
        OSSignalCond(&mMemCardCond);
    }
    if (mMemCardThread.GetId()) mMemCardThread.WaitForEnd();
    mIsBusy = false;
    for (ReplaySave& save : mReplaySaves) {
        UnpinReplaySave(save);
        dizov::Delete(static_cast<FileReplay::Snapshot*>(save.snapshot));
    }
    dizov::Delete(mReplays);
    for (void* snapshot : mSnapshots) dizov::Delete(static_cast<FileProfiles::Snapshot*>(snapshot));
    for (void* snapshot : mScreenshotSnapshots) dizov::Delete(static_cast<FileScreenshots::Snapshot*>(snapshot));
    dizov::Delete(mScreenshots);
    dizov::Delete(mRegistry);
    dizov::Delete(mProfiles);
}

bool GameMemCardMan::TakesSnapshot(threadCommand cmd) {
    return cmd == GMCT_SaveProfiles || cmd == GMCT_SaveSettings || cmd == GMCT_SaveCAC;
}

bool GameMemCardMan::IsWrite(threadCommand cmd) {
    return cmd == GMCT_SaveReplay || cmd == GMCT_SaveScreenshot || cmd == GMCT_SaveProfiles || cmd == GMCT_SaveSettings ||
           cmd == GMCT_SaveCAC;
}

const char* GameMemCardMan::GetRefusedFileName() const {
    const MemCard::FileNand* file = mRefusedFile.load();
    return file ? file->GetFileName() : "";
}

bool GameMemCardMan::ResetCovers(int32_t profile) { return Post(GMCT_ResetCovers, profile); }

std::vector<GameMemCardMan::Posted> GameMemCardMan::GetPosted() {
    OSLockMutex(&mMemCardMutex);
    std::vector<Posted> posted = mPosted;
    OSUnlockMutex(&mMemCardMutex);
    return posted;
}

void GameMemCardMan::ClearPosted() {
    OSLockMutex(&mMemCardMutex);
    mPosted.clear();
    OSUnlockMutex(&mMemCardMutex);
}

bool GameMemCardMan::Post(threadCommand cmd, int32_t slot, bool tryLock) {
    if (tryLock) {
        if (!OSTryLockMutex(&mMemCardMutex)) return false;
    } else {
        OSLockMutex(&mMemCardMutex);
    }
    bool queued = false;
    // The same command for the same slot still waiting: it takes the newer state instead.
    for (int32_t i = 0; i < mQueueCount && !queued; ++i) {
        Entry& waiting = mQueue[(mQueueHead + i) % kQueueCapacity];
        if (waiting.cmd != cmd || waiting.slot != slot) continue;
        if (waiting.snapshot >= 0 && !RetakeSnapshot(waiting)) break;
        if (TakesSnapshot(cmd)) JudgeProfileSave(waiting);
        queued = true;
    }
    if (!queued && mQueueCount < kQueueCapacity) {
        Entry entry{cmd, slot, -1};
        if (TakeSnapshotFor(entry)) {
            if (TakesSnapshot(cmd)) JudgeProfileSave(entry);
            mQueue[(mQueueHead + mQueueCount) % kQueueCapacity] = entry;
            ++mQueueCount;
            queued = true;
        }
    }
    if (queued) mPosted.push_back({cmd, slot});
    OSSignalCond(&mMemCardCond);
    OSUnlockMutex(&mMemCardMutex);
    return queued;
}

bool GameMemCardMan::TakeSnapshotFor(Entry& entry) {
    if (entry.cmd == GMCT_SaveReplay) return TakeReplaySnapshot(entry);
    if (entry.cmd == GMCT_SaveScreenshot) return AcquireScreenshotSnapshot(entry);
    if (!TakesSnapshot(entry.cmd)) return true;
    for (int32_t i = 0; i < kSnapshotCount && entry.snapshot < 0; ++i)
        if (!mSnapshotUsed[i]) entry.snapshot = i;
    if (entry.snapshot < 0 || !FileProfiles::TakeSnapshot(AsSnapshot(mSnapshots[entry.snapshot]))) return false;
    mSnapshotUsed[entry.snapshot] = true;
    return true;
}

void GameMemCardMan::JudgeProfileSave(Entry& entry) {
    const int32_t slot = AsSnapshot(mSnapshots[entry.snapshot]).profile;
    entry.notHeld = slot < 0 || slot >= FileProfiles::kNumSlots || (mHeldSlots.load() & (1u << slot)) == 0;
}

bool GameMemCardMan::RetakeSnapshot(Entry& entry) {
    if (entry.cmd == GMCT_SaveReplay) return RetakeReplaySnapshot(entry);
    if (entry.cmd == GMCT_SaveScreenshot) return RetakeScreenshotSnapshot(entry);
    return FileProfiles::TakeSnapshot(AsSnapshot(mSnapshots[entry.snapshot]));
}

void GameMemCardMan::ReleaseSnapshot(const Entry& entry) {
    if (entry.snapshot < 0) return;
    Locked lock(&mMemCardMutex);
    // A replay save's pin goes back on the main thread: the store is recorded there.
    if (entry.cmd == GMCT_SaveReplay) mReplaySaves[entry.snapshot].state = ReplaySave::kDone;
    else if (entry.cmd == GMCT_SaveScreenshot) mScreenshotSnapshotUsed[entry.snapshot] = false;
    else mSnapshotUsed[entry.snapshot] = false;
}

bool GameMemCardMan::Init() {
    mBootCheckComplete = false;
    return Post(GMCT_BootCheck, 0);
}

bool GameMemCardMan::BootCheckResetSaveFile() {
    mBootCheckComplete = false;
    ShowMemcardIcon();
    return Post(GMCT_BootCheckResetSaveFile, 0);
}

bool GameMemCardMan::LoadProfiles() { return Post(GMCT_LoadProfiles, 0); }
bool GameMemCardMan::LoadSettings() { return Post(GMCT_LoadSettings, 0); }
bool GameMemCardMan::ResetProfile() { return Post(GMCT_ResetProfile, 0); }

bool GameMemCardMan::SaveProfiles() {
    if (mRegistry->mCanSave) ShowMemcardIcon();
    return Post(GMCT_SaveProfiles, 0);
}

bool GameMemCardMan::SaveSettings() {
    if (mRegistry->mCanSave) ShowMemcardIcon();
    return Post(GMCT_SaveSettings, 0);
}

bool GameMemCardMan::SaveCAC() {
    if (mRegistry->mCanSave) ShowMemcardIcon();
    return Post(GMCT_SaveCAC, 0);
}

bool GameMemCardMan::LoadCACNumber(int32_t profile) {
    CallTrace("GameMemCardMan::LoadCACNumber");
    mRequestedCAC = profile;
    ++mCACRequests;
    return Post(GMCT_LoadCACNumber, profile);
}

bool GameMemCardMan::LoadReplayCACData(int32_t replayNumber) { return Post(GMCT_LoadReplayCACData, replayNumber); }
bool GameMemCardMan::LoadReplayContextData() { return Post(GMCT_LoadReplayContextData, 0); }
bool GameMemCardMan::LoadReplayThumbnailData() { return Post(GMCT_LoadReplayThumbnailData, 0); }

bool GameMemCardMan::LoadReplayFrameData(int32_t replayNumber) {
    CallTrace("GameMemCardMan::LoadReplayFrameData");
    return Post(GMCT_LoadReplayFrameData, replayNumber);
}

bool GameMemCardMan::SaveReplay(int32_t replayNumber) {
    {
        Locked lock(&mMemCardMutex);
        ReleaseFinishedReplaySaves();
    }
    if (mRegistry->mCanSave) ShowMemcardIcon();
    return Post(GMCT_SaveReplay, replayNumber);
}

eMCOPStatus GameMemCardMan::GetAndResetOPStatus() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    ReleaseFinishedReplaySaves();
    const eMCOPStatus status = mOpStatus;
    mOpStatus = MCOP_NONE;
    return status;
}

void GameMemCardMan::MCOpComplete() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    mOpStatus = MCOP_COMPLETED;
}

void GameMemCardMan::MCOpCancel() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    mOpStatus = MCOP_CANCELLED;
}

bool GameMemCardMan::GetLastMCOPWasWrite() {
    Locked lock(&mMemCardMutex);
    return mLastMCOPWasWrite;
}

int32_t GameMemCardMan::GetPendingCount() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    return mQueueCount + (mRunning ? 1 : 0) + mDoneUnseen;
}

uint32_t GameMemCardMan::GetBootChecksDone() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    return mBootChecksDone;
}

int32_t GameMemCardMan::GetLastBootCheckResult() {
    Locked lock(&mMemCardMutex);
    SettleLocked();
    return mLastBootCheckResult;
}

void GameMemCardMan::SettleLocked() {
    if (mDoneUnseen == 0 || !mDone.IsHandedOver()) return;
    mOpStatus = mDoneStatus;
    if (mDoneBootChecks > 0) {
        mBootChecksDone += mDoneBootChecks;
        mLastBootCheckResult = mDoneBootCheckResult;
    }
    mDoneUnseen = 0;
    mDoneBootChecks = 0;
    mDone.Reset();
}

int32_t GameMemCardMan::GetQueuedCount() {
    Locked lock(&mMemCardMutex);
    return mQueueCount;
}

void GameMemCardMan::ShowMemcardIcon() { MemCard::CallSaveUI(MemCard::kSaveUI_DisplaySaveIcon); }
void GameMemCardMan::UpdateMCScreenMsg() { MemCard::CallSaveUI(MemCard::kSaveUI_UpdateMsg); }

void GameMemCardMan::CommandIsDone(threadCommand cmd, int32_t status, bool operationSucceded) {
    mRegistry->ProcessError(status);
    Locked lock(&mMemCardMutex);
    // Those handed over already are in; this joins those that are not yet.
    SettleLocked();
    mLastMCOPWasWrite = IsWrite(cmd);
    if (cmd == GMCT_BootCheck || cmd == GMCT_BootCheckResetSaveFile) {
        mBootCheckHold = status;  // the save thread's own rule for the commands after it
        mDoneBootCheckResult = status;
        ++mDoneBootChecks;
    }
    mRunning = false;
    mLastMCOPResult = status;
    mDoneStatus = operationSucceded && status == 0 ? MCOP_COMPLETED : MCOP_CANCELLED;
    mDone.Make();
    ++mDoneUnseen;
}

int32_t GameMemCardMan::RunThread(void* self) {
    static_cast<GameMemCardMan*>(self)->Loop();
    return 0;
}

void GameMemCardMan::Loop() {
    for (;;) {
        Entry entry;
        {
            Locked lock(&mMemCardMutex);
            while (mQueueCount == 0 && !mStop) OSWaitCond(&mMemCardCond, &mMemCardMutex);
            if (mStop) return;
            entry = mQueue[mQueueHead];
            mQueueHead = (mQueueHead + 1) % kQueueCapacity;
            --mQueueCount;
            mRunning = true;
        }
        if (!mRegistry->mCanSave && entry.cmd != GMCT_ResetProfile) {
            // Saving is off: done at once, touching nothing, and said so.
            mLastNotSaved = true;
            ReleaseSnapshot(entry);
            CommandIsDone(entry.cmd, 0, true);
            continue;
        }
        mLastNotSaved = false;
        const int32_t hold = mBootCheckHold.load();
        if (hold != 0 && entry.cmd != GMCT_BootCheck && entry.cmd != GMCT_BootCheckResetSaveFile) {
            // The last boot check did not pass: nothing is read or written until the player
            // has answered it.
            OSReport("GameMemCardMan: command %d held back by the failed boot check (%d)\n", int(entry.cmd), int(hold));
            ReleaseSnapshot(entry);
            CommandIsDone(entry.cmd, hold, false);
            continue;
        }
        Execute(entry);
        ReleaseSnapshot(entry);
    }
}

void GameMemCardMan::RunBootCheck(threadCommand cmd) {
    mIsBusy = true;
    // The boot check tells the UI what it does, so it waits until the UI can listen.
    while (!MemCard::IsSaveUIReady()) {
        mIsBusy = false;
        {
            Locked lock(&mMemCardMutex);
            if (mStop) return;
        }
        OSSleepTicks(OSMillisecondsToTicks(1));
        mIsBusy = true;
    }
    const bool reset = cmd == GMCT_BootCheckResetSaveFile;
    // The check puts the profile modules at their defaults: no slot's data is held any more.
    mHeldSlots = 0;
    if (reset && !mRegistry->DeleteAllFiles()) {
        mIsBusy = false;
        CommandIsDone(cmd, mRegistry->mLastError, false);
        return;
    }
    mRefusedFile = nullptr;
    mRegistry->BootCheck();
    mRefusedFile = mRegistry->RefusedFile();
    if (mRegistry->mLastError != 0) {
        mIsBusy = false;
        CommandIsDone(cmd, mRegistry->mLastError, false);
        return;
    }
    if (BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>()) profile->mSettingsData.mProfileNumber = 0;
    mProfiles->DefaultData();
    mProfiles->ClearError();
    // A file made just now holds six new profiles, which are the defaults the modules hold.
    if (mRegistry->WasCreated(mProfiles)) mHeldSlots = kAllSlots;
    if (reset || !mProfiles->ReadHeader()) {
        if (mProfiles->GetError() != 0) {  // a storage failure: nothing is repaired
            mIsBusy = false;
            CommandIsDone(cmd, mProfiles->GetError(), false);
            return;
        }
        if (!reset) {
            mIsBusy = false;
            mRefusedFile = mProfiles;
            CommandIsDone(cmd, MemCard::kMCResult_WrongVersion, false);
            return;
        }
        if (!mRegistry->WasCreated(mProfiles)) {
            UpdateMCScreenMsg();
            ShowMemcardIcon();
            if (!mProfiles->WriteDefaultDataToDisk()) {
                mIsBusy = false;
                const int32_t error = mProfiles->GetError();
                CommandIsDone(cmd, error != 0 ? error : MemCard::kMCResult_WrongVersion, false);
                return;
            }
        }
        mHeldSlots = kAllSlots;
        mProfiles->ReadHeader();
    }
    if (!BootCheckReplays(cmd)) return;
    if (!BootCheckScreenshots(cmd)) return;
    mBootCheckComplete = true;
    mIsBusy = false;
    CommandIsDone(cmd, 0, true);
}

void GameMemCardMan::Execute(const Entry& entry) {
    const threadCommand cmd = entry.cmd;
    if (cmd == GMCT_BootCheck || cmd == GMCT_BootCheckResetSaveFile) {
        RunBootCheck(cmd);
        return;
    }
    if (IsReplayCommand(cmd)) {
        RunReplayCommand(entry);
        return;
    }
    if (IsScreenshotCommand(cmd)) {
        RunScreenshotCommand(entry);
        return;
    }
    FileProfiles& profiles = *mProfiles;
    profiles.ClearError();
    if (entry.notHeld) {
        const int32_t slot = AsSnapshot(mSnapshots[entry.snapshot]).profile;
        OSReport("profiles: slot %d was neither loaded nor made new since the boot check; its save is refused\n", int(slot));
        CommandIsDone(cmd, MemCard::kMCResult_NotLoaded, false);
        return;
    }
    mIsBusy = true;
    bool ok = false;
    switch (cmd) {
    case GMCT_LoadProfiles: {
        ok = profiles.ReadFromDisk();
        // A load that failed left the defaults in the modules, which no slot holds.
        const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
        const int32_t slot = profile ? int32_t(profile->mSettingsData.mProfileNumber) : -1;
        mHeldSlots = ok && slot >= 0 && slot < FileProfiles::kNumSlots ? 1u << slot : 0u;
        break;
    }
    case GMCT_SaveProfiles:
        ok = profiles.WriteToDisk(AsSnapshot(mSnapshots[entry.snapshot]));
        if (ok) OSReport("profiles: slot %d saved\n", int(AsSnapshot(mSnapshots[entry.snapshot]).profile));
        break;
    case GMCT_LoadSettings: ok = profiles.ReadSettingsFromDisk(); break;
    case GMCT_SaveSettings: ok = profiles.WriteSettingsToDisk(AsSnapshot(mSnapshots[entry.snapshot])); break;
    case GMCT_SaveCAC: ok = profiles.WriteCACToDisk(AsSnapshot(mSnapshots[entry.snapshot])); break;
    case GMCT_LoadCACNumber:
        ok = profiles.ReadCACFromDisk(entry.slot);
        if (!ok)
            if (BE::CACBackEnd* cac = BE::BackEndManager::Get<BE::CACBackEnd>()) cac->DefaultData();
        MemCard::AnnounceCACLoaded();
        break;
    case GMCT_ResetProfile: {
        BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
        if (!profile) break;
        const int32_t slot = profile->mSettingsData.mProfileNumber;
        profiles.DefaultData();
        profile->mSettingsData.mProfileNumber = slot;
        profile->SetProfileName("", BE::kCurrentProfile);
        profile->SetAvatar(0, BE::kCurrentProfile);
        ok = profiles.WriteToDisk();
        mHeldSlots = ok && slot >= 0 && slot < FileProfiles::kNumSlots ? 1u << slot : 0u;
        break;
    }
    default:
        // Screenshots are not stored yet: refused without a storage call.
        break;
    }
    mIsBusy = false;
    CommandIsDone(cmd, profiles.GetError(), ok);
}

// ---- Replays ------------------------------------------------------------------------------

bool GameMemCardMan::IsReplayCommand(threadCommand cmd) { return cmd >= GMCT_LoadReplayCACData && cmd <= GMCT_SaveReplay; }

bool GameMemCardMan::PinReplaySave(ReplaySave& save) {
    const FileReplay::Snapshot& snapshot = AsReplaySnapshot(save.snapshot);
    save.store = snapshot.store;
    save.pin = save.store->RequestPin(snapshot.start, snapshot.end, 0);
    return save.pin >= 0;
}

void GameMemCardMan::UnpinReplaySave(ReplaySave& save) {
    // A store that is no longer the presentation's went with its pins.
    if (save.pin >= 0 && save.store && save.store == FileReplay::FrameStore()) save.store->ReleasePin(save.pin);
    save.pin = -1;
    save.store = nullptr;
    save.state = ReplaySave::kFree;
}

void GameMemCardMan::ReleaseFinishedReplaySaves() {
    for (ReplaySave& save : mReplaySaves)
        if (save.state == ReplaySave::kDone) UnpinReplaySave(save);
}

bool GameMemCardMan::TakeReplaySnapshot(Entry& entry) {
    // A slot that is not there is queued without a snapshot and cancelled when it runs.
    if (entry.slot < 0 || entry.slot >= FileReplay::kNumSlots) return true;
    for (int32_t i = 0; i < kReplaySnapshotCount; ++i) {
        ReplaySave& save = mReplaySaves[i];
        if (save.state != ReplaySave::kFree) continue;
        if (!FileReplay::TakeSnapshot(entry.slot, AsReplaySnapshot(save.snapshot)) || !PinReplaySave(save)) {
            save.pin = -1;
            save.store = nullptr;
            return false;
        }
        save.state = ReplaySave::kPosted;
        entry.snapshot = i;
        return true;
    }
    return false;
}

bool GameMemCardMan::RetakeReplaySnapshot(const Entry& entry) {
    ReplaySave& save = mReplaySaves[entry.snapshot];
    static FileReplay::Snapshot fresh;  // main thread
    if (!FileReplay::TakeSnapshot(entry.slot, fresh)) return false;
    // Frames pinned already cannot be pinned again, so the old range goes first; nothing records
    // in between (both run here), and a refused new range gets the old one back.
    const bool sameStore = save.store == FileReplay::FrameStore();
    if (sameStore) save.store->ReleasePin(save.pin);
    ReplaySave pinned;
    pinned.snapshot = &fresh;
    if (!PinReplaySave(pinned)) {
        if (sameStore && !PinReplaySave(save)) save.store = nullptr;
        return false;
    }
    AsReplaySnapshot(save.snapshot) = fresh;
    save.store = pinned.store;
    save.pin = pinned.pin;
    return true;
}

void GameMemCardMan::RepairRefusedReplays() {
    FileReplay& replays = *mReplays;
    if (replays.HeaderWasRefused()) {
        replays.DefaultData();
        replays.WriteDefaultDataToDisk();
        return;
    }
    const uint32_t refused = replays.RefusedSlots();
    for (int32_t i = 0; i < FileReplay::kNumSlots; ++i)
        if ((refused & (1u << i)) && !replays.ResetReplay(i)) return;
}

void GameMemCardMan::RunReplayCommand(const Entry& entry) {
    mIsBusy = true;
    FileReplay& replays = *mReplays;
    replays.ClearError();
    const threadCommand cmd = entry.cmd;
    const bool slotted = cmd == GMCT_LoadReplayCACData || cmd == GMCT_LoadReplayFrameData || cmd == GMCT_SaveReplay;
    const bool slotExists = entry.slot >= 0 && entry.slot < FileReplay::kNumSlots;
    bool ok = false;
    if (!slotted || slotExists) {
        switch (cmd) {
        case GMCT_LoadReplayCACData: ok = replays.ReadCACDataFromDisk(entry.slot); break;
        case GMCT_LoadReplayContextData: ok = replays.ReadContextDataFromDisk(); break;
        case GMCT_LoadReplayFrameData:
            ok = replays.ReadFrameDataFromDisk(entry.slot);
            if (ok) MemCard::AnnounceReplayLoaded();
            break;
        case GMCT_LoadReplayThumbnailData: ok = replays.ReadThumbnailDataFromDisk(); break;
        case GMCT_SaveReplay: ok = entry.snapshot >= 0 && replays.WriteToDisk(AsReplaySnapshot(mReplaySaves[entry.snapshot].snapshot)); break;
        default: break;
        }
        // What was refused is repaired, and only that; a storage failure repairs nothing.
        if (!ok && cmd != GMCT_SaveReplay && replays.GetError() == 0) {
            if (cmd == GMCT_LoadReplayThumbnailData && !replays.HeaderWasRefused()) replays.ResetThumbnails(replays.RefusedSlots());
            else RepairRefusedReplays();
        }
    }
    mIsBusy = false;
    CommandIsDone(cmd, replays.GetError(), ok);
}

bool GameMemCardMan::BootCheckReplays(threadCommand cmd) {
    FileReplay& replays = *mReplays;
    replays.DefaultData();
    replays.ClearError();
    auto fail = [&](int32_t error) {
        mIsBusy = false;
        CommandIsDone(cmd, error != 0 ? error : MemCard::kMCResult_WrongVersion, false);
        return false;
    };
    if (cmd == GMCT_BootCheckResetSaveFile) {
        if (mRegistry->WasCreated(mReplays)) return true;
        UpdateMCScreenMsg();
        ShowMemcardIcon();
        return replays.WriteDefaultDataToDisk() || fail(replays.GetError());
    }
    if (replays.ReadContextDataFromDisk()) return true;
    if (replays.GetError() != 0) return fail(replays.GetError());  // a storage failure: nothing is repaired
    if (replays.HeaderWasRefused()) {
        mRefusedFile = mReplays;
        return fail(MemCard::kMCResult_WrongVersion);
    }
    // A file that ends before its contexts holds no replay to keep: it is made again at its full
    // size, as a missing one is.
    if (replays.WasCutShort()) {
        replays.ClearError();
        UpdateMCScreenMsg();
        ShowMemcardIcon();
        if (!replays.Delete() && replays.GetError() != 0) return fail(replays.GetError());
        return (replays.Create() && replays.WriteDefaultDataToDisk()) || fail(replays.GetError());
    }
    // Damaged contexts empty their own slots; the other replays stay.
    const uint32_t refused = replays.RefusedSlots();
    for (int32_t i = 0; i < FileReplay::kNumSlots; ++i)
        if ((refused & (1u << i)) && !replays.ResetReplay(i)) return fail(replays.GetError());
    return true;
}

// ---- Screenshots -------------------------------------------------------------------------

bool GameMemCardMan::LoadScreenshotContextData() { return Post(GMCT_LoadScreenshotContextData, 0); }
bool GameMemCardMan::LoadScreenshotThumbnailData(int32_t first) { return Post(GMCT_LoadScreenshotThumbnailData, first); }
bool GameMemCardMan::LoadScreenshot(int32_t slot) { return Post(GMCT_LoadScreenshot, slot); }

bool GameMemCardMan::SaveScreenshot(int32_t slot) {
    if (mRegistry->mCanSave) ShowMemcardIcon();
    return Post(GMCT_SaveScreenshot, slot);
}

bool GameMemCardMan::AcquireScreenshotSnapshot(Entry& entry) {
    entry.snapshot = -1;
    if (!FileScreenshots::IsSlot(entry.slot)) return true;  // queued, and cancelled when it runs
    for (int32_t i = 0; i < kScreenshotSnapshotCount && entry.snapshot < 0; ++i)
        if (!mScreenshotSnapshotUsed[i]) entry.snapshot = i;
    if (entry.snapshot < 0) return false;
    if (!FileScreenshots::TakeSnapshot(entry.slot, AsScreenshotSnapshot(mScreenshotSnapshots[entry.snapshot]))) {
        entry.snapshot = -1;
        return false;
    }
    mScreenshotSnapshotUsed[entry.snapshot] = true;
    return true;
}

bool GameMemCardMan::RetakeScreenshotSnapshot(const Entry& entry) {
    if (entry.snapshot < 0) return true;
    return FileScreenshots::TakeSnapshot(entry.slot, AsScreenshotSnapshot(mScreenshotSnapshots[entry.snapshot]));
}

bool GameMemCardMan::IsScreenshotCommand(threadCommand cmd) {
    return cmd == GMCT_LoadScreenshotContextData || cmd == GMCT_LoadScreenshotThumbnailData || cmd == GMCT_LoadScreenshot ||
           cmd == GMCT_SaveScreenshot || cmd == GMCT_ResetCovers;
}

void GameMemCardMan::RunScreenshotCommand(const Entry& entry) {
    mIsBusy = true;
    FileScreenshots& file = *mScreenshots;
    file.ClearError();
    bool ok = false;
    switch (entry.cmd) {
    case GMCT_LoadScreenshotContextData:
        ok = file.ReadContextDataFromDisk();
        // A names table that does not hold is emptied alone; a storage failure repairs nothing.
        if (!ok && file.LastReadWasRefused()) file.RepairNames();
        break;
    case GMCT_LoadScreenshotThumbnailData:
        ok = file.ReadThumbnailDataFromDisk(entry.slot);  // repairs the refused thumbnails itself
        break;
    case GMCT_LoadScreenshot:
        ok = file.ReadPixelDataFromDisk(entry.slot);
        if (!ok && file.LastReadWasRefused() && FileScreenshots::IsSlot(entry.slot)) {
            const int32_t kept = file.GetError();
            file.ResetScreenshot(entry.slot);
            if (file.GetError() == 0) file.SetError(kept);
        }
        break;
    case GMCT_SaveScreenshot:
        ok = entry.snapshot >= 0 && file.WriteToDisk(AsScreenshotSnapshot(mScreenshotSnapshots[entry.snapshot]));
        break;
    case GMCT_ResetCovers: {
        const int32_t p = entry.slot;
        if (p < 0 || p >= BE::ScreenshotBackEnd::kNumProfiles) break;
        int32_t covers[BE::ScreenshotBackEnd::kCoversPerProfile];
        for (int32_t c = 0; c < BE::ScreenshotBackEnd::kCoversPerProfile; ++c)
            covers[c] = BE::ScreenshotBackEnd::kNumScreenshots + BE::ScreenshotBackEnd::kCoversPerProfile * p + c;
        ok = file.ResetScreenshots(covers, BE::ScreenshotBackEnd::kCoversPerProfile);
        break;
    }
    default:
        break;
    }
    mIsBusy = false;
    CommandIsDone(entry.cmd, file.GetError(), ok);
}

bool GameMemCardMan::BootCheckScreenshots(threadCommand cmd) {
    FileScreenshots& file = *mScreenshots;
    file.DefaultData();
    file.ClearError();
    int32_t result = 0;
    if (mRegistry->WasCreated(&file)) {
        // Made empty by the registry just now: nothing to check.
    } else if (cmd == GMCT_BootCheckResetSaveFile) {
        UpdateMCScreenMsg();
        ShowMemcardIcon();
        if (!file.WriteDefaultDataToDisk()) result = file.GetError() != 0 ? file.GetError() : MemCard::kMCResult_WrongVersion;
    } else {
        result = file.CheckAndRepair();
    }
    if (result == 0) return true;
    if (result == MemCard::kMCResult_WrongVersion) mRefusedFile = &file;
    mIsBusy = false;
    CommandIsDone(cmd, result, false);
    return false;
}

}  // namespace Vyk
