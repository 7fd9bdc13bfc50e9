#pragma once
// The save-data manager: the profiles file, the save thread and its queue of posted commands.
// The main thread posts commands and polls their outcome; the save thread serves them one at a
// time, in the order posted.
//
// The queue is a bounded FIFO under a blocking lock, and the save thread waits on a condition,
// so no post is lost or replaces another: a post equal to one still waiting (the same command and
// slot) refreshes it instead of queueing twice, and a post that finds the queue full is refused.
// A command leaves the queue when it starts, before it completes, so a poller that sees it done
// may post again at once. A save takes what it writes when it is posted (a snapshot), so the
// main thread may go on changing the modules while it waits. A replay save also pins its frames
// in the frame store when it is posted (refused when no pin is free); the pin is given back on
// the main thread, at its next post or poll after the save.
//
// The thread is a platform thread in platform waits (the virtual clock sees it). It runs for
// the program's life; only a test's teardown ends it, by destroying the manager.
//
// What is never overwritten: a profile save (the whole profile, its settings or its created
// skater) is written only for a slot whose data the modules hold, one loaded or made new (the
// file created or reset, the profile reset) since the last boot check; it is judged when posted,
// since that is when its data is taken, and a refused one completes cancelled with
// kMCResult_NotLoaded, touching nothing. A boot check that does not pass holds every command but
// another boot check (cancelled with its result, touching nothing) until one passes: the player
// answers first, by resetting the files or by playing without saving.

#include <atomic>
#include <cstdint>
#include <vector>

#include "code/wii/memcard/MemCardMan.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/HandOver.h"
#include "platform/os/OSSync.h"
#include "thread/Thread.h"

namespace DataSystem {
class DataMan;
}

namespace Vyk::MemCard {
class FileNand;
class FileProfiles;
class FileReplay;
class FileScreenshots;
class MemCardMan;
}

namespace Vyk {

enum threadCommand : int32_t {
    GMCT_DoNothing = 0,
    GMCT_BootCheck = 1,
    GMCT_BootCheckResetSaveFile = 2,
    GMCT_LoadReplayCACData = 3,
    GMCT_LoadReplayContextData = 4,
    GMCT_LoadReplayFrameData = 5,
    GMCT_LoadReplayThumbnailData = 6,
    GMCT_SaveReplay = 7,
    GMCT_LoadScreenshotContextData = 8,
    GMCT_LoadScreenshotThumbnailData = 9,
    GMCT_LoadScreenshot = 10,
    GMCT_SaveScreenshot = 11,
    GMCT_LoadCACNumber = 12,
    GMCT_ResetCovers = 13,
    GMCT_LoadProfiles = 14,
    GMCT_SaveProfiles = 15,
    GMCT_LoadSettings = 16,
    GMCT_SaveSettings = 17,
    GMCT_SaveCAC = 18,
    GMCT_ResetProfile = 19,
};

enum eMCOPStatus : int32_t { MCOP_NONE = 0, MCOP_COMPLETED = 1, MCOP_CANCELLED = 2 };

class GameMemCardMan {
public:
    static constexpr int32_t kQueueCapacity = 8;
    static constexpr int32_t kSnapshotCount = 3;
    static constexpr int32_t kReplaySnapshotCount = 2;
    static constexpr int32_t kScreenshotSnapshotCount = 2;
    static constexpr uint32_t kThreadStackSize = 65536;
    static constexpr int32_t kThreadOSPriority = 15;

    GameMemCardMan();
    ~GameMemCardMan();  // ends and joins the save thread (tests)
    GameMemCardMan(const GameMemCardMan&) = delete;
    GameMemCardMan& operator=(const GameMemCardMan&) = delete;

    // Posting. Each answers whether the command was queued (false: the queue was full, or a
    // save found no free snapshot; nothing then changes).
    bool Init();  // the boot check
    bool BootCheckResetSaveFile();
    bool LoadProfiles();
    bool SaveProfiles();
    bool LoadSettings();
    bool SaveSettings();
    bool SaveCAC();
    bool ResetProfile();
    bool ResetCovers(int32_t profile);  // the six covers of the profile emptied
    // Screenshots: the names, a page of 8 thumbnails from `first` (0-68), one picture (0-75), and
    // a save of the screenshot back end's current picture into `slot`, taken at the post.
    bool LoadScreenshotContextData();
    bool LoadScreenshotThumbnailData(int32_t first);
    bool LoadScreenshot(int32_t slot);
    bool SaveScreenshot(int32_t slot);
    // Every post accepted so far (a refreshed one again), oldest first, for the callers' checks.
    struct Posted {
        threadCommand mCommand;
        int32_t mNumber;
    };
    std::vector<Posted> GetPosted();
    void ClearPosted();
    // Reads the created skater saved in profile `profile`.
    bool LoadCACNumber(int32_t profile);
    int32_t GetRequestedCAC() const { return mRequestedCAC; }
    uint32_t GetCACRequestCount() const { return mCACRequests; }
    // Replays (slots 0-4; a command for another slot is cancelled without a storage call).
    bool LoadReplayCACData(int32_t replayNumber);
    bool LoadReplayContextData();
    bool LoadReplayFrameData(int32_t replayNumber);
    bool LoadReplayThumbnailData();
    bool SaveReplay(int32_t replayNumber);  // false also when its frames cannot be pinned

    // A command is running: the console's reset, power and HOME wait for it.
    static bool IsMemCardBusy() { return mIsBusy.load(); }
    static void SetMemCardBusy(bool busy) { mIsBusy = busy; }  // tests
    eMCOPStatus GetAndResetOPStatus();
    void MCOpComplete();
    void MCOpCancel();
    int32_t GetLastMCOPResult() const { return mLastMCOPResult.load(); }
    bool GetLastMCOPWasWrite();
    // The last command completed without touching storage because saving is disabled.
    bool LastMCOPWasNotSaved() const { return mLastNotSaved.load(); }
    bool IsBootCheckComplete() const { return mBootCheckComplete.load(); }
    // Boot checks completed since the start, and the last one's result (-99 before the first);
    // a boot check's completion is counted before it stops being pending.
    uint32_t GetBootChecksDone();
    int32_t GetLastBootCheckResult();
    // The result of the failed boot check that holds the commands; 0 when none holds them.
    int32_t GetBootCheckHold() const { return mBootCheckHold.load(); }
    // The name of the file the last boot check refused ("" when it refused none).
    const char* GetRefusedFileName() const;
    // The profile slots a save may write now, one bit each (bit s: slot s).
    uint32_t GetHeldSlots() const { return mHeldSlots.load(); }
    static constexpr uint32_t kAllSlots = 0x3F;
    // Commands queued or running. A command's completion (this, the boot checks done and the
    // operation status) reaches the other threads as a hand-over (platform::os::HandOver):
    // a poll just after the post finds it pending, the first after the main thread's next wait
    // done, however the host ran the two threads.
    int32_t GetPendingCount();
    int32_t GetQueuedCount();  // waiting only
    void ShowMemcardIcon();
    void UpdateMCScreenMsg();

    MemCard::MemCardMan& Registry() { return *mRegistry; }
    MemCard::FileProfiles& Profiles() { return *mProfiles; }
    MemCard::FileReplay& Replays() { return *mReplays; }
    MemCard::FileScreenshots& Screenshots() { return *mScreenshots; }

private:
    struct Entry {
        threadCommand cmd = GMCT_DoNothing;
        int32_t slot = 0;
        int32_t snapshot = -1;  // index into the snapshot pool, or -1
        bool notHeld = false;   // a profile save whose slot the modules did not hold when posted
    };

    bool Post(threadCommand cmd, int32_t slot, bool tryLock = false);
    bool TakeSnapshotFor(Entry& entry);      // mMemCardMutex held
    bool RetakeSnapshot(Entry& entry);  // mMemCardMutex held
    void JudgeProfileSave(Entry& entry);  // mMemCardMutex held, the snapshot just taken
    static bool TakesSnapshot(threadCommand cmd);
    static bool IsWrite(threadCommand cmd);
    static int32_t RunThread(void* self);
    void Loop();
    void Execute(const Entry& entry);
    void RunBootCheck(threadCommand cmd);
    void CommandIsDone(threadCommand cmd, int32_t status, bool operationSucceded);
    void SettleLocked();  // mMemCardMutex held: takes in the completions handed over by now
    void ReleaseSnapshot(const Entry& entry);

    // Replays: the snapshots of the posted saves and the pins that keep their frames.
    struct ReplaySave {
        enum State { kFree, kPosted, kDone };
        void* snapshot = nullptr;  // FileReplay::Snapshot
        int32_t pin = -1;
        DataSystem::DataMan* store = nullptr;
        State state = kFree;
    };
    static bool IsReplayCommand(threadCommand cmd);
    bool TakeReplaySnapshot(Entry& entry);     // mMemCardMutex held
    bool RetakeReplaySnapshot(const Entry& entry);  // mMemCardMutex held
    bool PinReplaySave(ReplaySave& save);      // mMemCardMutex held
    void UnpinReplaySave(ReplaySave& save);    // main thread, mMemCardMutex held
    void ReleaseFinishedReplaySaves();         // main thread, mMemCardMutex held
    void RunReplayCommand(const Entry& entry);
    void RepairRefusedReplays();
    bool BootCheckReplays(threadCommand cmd);  // false when it completed the command
    // The snapshot of a screenshot save: taken, retaken for a refreshed post, released.
    bool AcquireScreenshotSnapshot(Entry& entry);   // under mMemCardMutex
    bool RetakeScreenshotSnapshot(const Entry& entry);  // under mMemCardMutex
    static bool IsScreenshotCommand(threadCommand cmd);
    void RunScreenshotCommand(const Entry& entry);
    // The screenshots file's part of the boot check; false when it ended the check (completed).
    bool BootCheckScreenshots(threadCommand cmd);

    MemCard::FileProfiles* mProfiles = nullptr;
    MemCard::FileReplay* mReplays = nullptr;
    ReplaySave mReplaySaves[kReplaySnapshotCount];  // state and pin: mMemCardMutex
    MemCard::MemCardMan* mRegistry = nullptr;
    void* mSnapshots[kSnapshotCount] = {};  // FileProfiles::Snapshot
    bool mSnapshotUsed[kSnapshotCount] = {};  // mMemCardMutex
    MemCard::FileScreenshots* mScreenshots = nullptr;
    void* mScreenshotSnapshots[kScreenshotSnapshotCount] = {};  // FileScreenshots::Snapshot
    bool mScreenshotSnapshotUsed[kScreenshotSnapshotCount] = {};  // mMemCardMutex

    OSMutex mMemCardMutex;
    OSCond mMemCardCond;
    Entry mQueue[kQueueCapacity];  // mMemCardMutex
    std::vector<Posted> mPosted;   // mMemCardMutex
    int32_t mQueueHead = 0;        // mMemCardMutex
    int32_t mQueueCount = 0;       // mMemCardMutex
    bool mRunning = false;         // mMemCardMutex: a command left the queue and has not completed
    bool mStop = false;            // mMemCardMutex
    bool mLastMCOPWasWrite = false;       // mMemCardMutex
    eMCOPStatus mOpStatus = MCOP_NONE;    // mMemCardMutex
    // mMemCardMutex: the completions the save thread made that are not handed over yet (see
    // GetPendingCount): the last one's mark, how many, the status of the last, and the boot checks
    // among them with the last one's result.
    platform::os::HandOver mDone;
    int32_t mDoneUnseen = 0;
    eMCOPStatus mDoneStatus = MCOP_NONE;
    uint32_t mDoneBootChecks = 0;
    int32_t mDoneBootCheckResult = 0;

    std::atomic<bool> mBootCheckComplete{false};
    uint32_t mBootChecksDone = 0;         // mMemCardMutex
    int32_t mLastBootCheckResult = -99;   // mMemCardMutex
    std::atomic<int32_t> mBootCheckHold{0};
    std::atomic<uint32_t> mHeldSlots{0};  // written by the save thread, read at posts
    std::atomic<const MemCard::FileNand*> mRefusedFile{nullptr};
    std::atomic<int32_t> mLastMCOPResult{-99};
    std::atomic<bool> mLastNotSaved{false};
    int32_t mRequestedCAC = -1;     // main thread
    uint32_t mCACRequests = 0;      // main thread

    Qe::Thread::Thread mMemCardThread;
    alignas(16) uint8_t mMemCardThreadStack[kThreadStackSize];

    static inline std::atomic<bool> mIsBusy{false};
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName;
