#pragma once
// The save-data manager singleton. Saving comes with the save data; until then it only exists.

#include <atomic>
#include <cstdint>
#include <deque>

#include "dizov/SingletonHolder.h"

namespace Vyk {

enum threadCommand : int32_t {
    GMCT_DoNothing = 0,
    GMCT_ResetCovers = 13,
    GMCT_SaveProfiles = 15,
};

// The save-data manager; the replay request of the game module and the posted commands so far.
class GameMemCardMan {
public:
    // Posts a command. The save thread comes with the save data; until then the posts wait in
    // order, and a post never replaces one still waiting.
    void SaveProfiles() { Post(GMCT_SaveProfiles, 0); }
    void ResetCovers(int32_t profile) { Post(GMCT_ResetCovers, profile); }
    struct Posted {
        threadCommand mCommand;
        int32_t mNumber;
    };
    const std::deque<Posted>& GetPosted() const { return mPosted; }  // oldest first
    void ClearPosted() { mPosted.clear(); }

    void LoadReplayFrameData(int32_t replayNumber);
    int32_t GetRequestedReplay() const { return mRequestedReplay; }
    // Asks for the created skater saved in profile `profile` to be read. Reading comes with the
    // save data; until then the request is kept.
    void LoadCACNumber(int32_t profile);
    int32_t GetRequestedCAC() const { return mRequestedCAC; }
    uint32_t GetCACRequestCount() const { return mCACRequests; }
    // A save-data write is in progress: the console's reset, power and HOME wait for it. Saving
    // comes with the save data; until then only tests set it.
    bool IsMemCardBusy() const { return mBusy.load(); }
    void SetMemCardBusy(bool busy) { mBusy = busy; }

private:
    void Post(threadCommand command, int32_t number) { mPosted.push_back({command, number}); }

    std::deque<Posted> mPosted;  // main thread
    int32_t mRequestedReplay = -1;
    int32_t mRequestedCAC = -1;
    uint32_t mCACRequests = 0;
    std::atomic<bool> mBusy{false};
};

// The storage layer below the save-data manager: a fatal storage error stops reset and power.
class MemCardMan {
public:
    static inline std::atomic<bool> mFatalError{false};
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName;
