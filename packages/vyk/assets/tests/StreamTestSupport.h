#pragma once
// What the streaming tests share: a disc with a file system and a whole-file loader, fixtures
// from our world-stream writer, a streamer and stream manager over the game asset manager, and
// simulation and presentation receivers that handle the collection messages as those threads do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "GameAssetTestSupport.h"
#include "assets/AssetStreamManager.h"
#include "assman/AssetStreamer.h"
#include "eventsys/Postrel.h"
#include "thread/ThreadTypes.h"
#include "tools/worldstream/WorldStreamWriter.h"
#include "vykgenerated/eventsys/Messages.h"

namespace dizov {
class FileLoader;
}

namespace assets::test {

namespace ws = corvalo::tools::worldstream;

// The disc, the file system and the loader, made once. Files go below "stream/" of the disc.
dizov::FileLoader& StreamDisc();
// Writes every file of `out` as "stream/<folder>/<name>"; returns the game path of the folder
// ending in '/'.
std::string PutOnDisc(const std::string& folder, const ws::Output& out);
void RemoveFromDisc(const std::string& gamePath);

// `size` bytes patterned by `seed`.
Bytes Pattern(uint32_t size, uint32_t seed);
// A plain asset of the test type, and an arena of one 32-byte texture object plus a payload.
ws::Asset PlainAsset(uint64_t id, uint32_t size);
ws::Asset ArenaAsset(uint64_t id, uint32_t arenaId, uint32_t payload);

// The plain test type: processed by a callback that records the thread it ran on.
inline constexpr assman::cAssetType kStreamTestType{"stream-test"};
inline constexpr assman::cAssetType kRefusedTestType{"stream-refused"};
// The threads that processed test-type assets since the fixture's SetUp.
std::set<Qe::Thread::ThreadId> ProcessThreads();

class Recorder : public assman::cAssetRequestCallback {
public:
    void OnComplete(assman::cAssetID id) override;
    void OnFail(assman::cAssetID id) override;
    std::atomic<int> completed{0}, failed{0};
    std::vector<uint64_t> order;  // ids as they end, completed and failed alike
    std::mutex lock;
};

// Handles queue 1 as the simulation does: a collection's arenas are registered or withdrawn, and
// the callback message calls its callback.
class TestSimulation {
public:
    TestSimulation(Events::Queues::ThreadSafeSinglePortBroadcaster& sim, cVykAssetManager* manager);
    ~TestSimulation();
    void OnReg(const cMsgAssetSimRegCollection& m);
    void OnDReg(const cMsgAssetSimDRegCollection& m);
    void OnCallback(const cMsgAssetSimCallback& m);
    std::vector<std::string> log;
    std::map<uint64_t, int> arenas;  // registered arenas and how many times

private:
    cVykAssetManager* mManager;
    std::vector<HHANDLER> mHandles;
};

// Handles queue 2 as the presentation does: arenas counted per id, its own collection message,
// then the callback message.
class TestPresentation {
public:
    TestPresentation(Events::Queues::ThreadSafeSinglePortBroadcaster& pres, cVykAssetManager* manager);
    ~TestPresentation();
    void OnCollection(const cMsgAssetPresCollection& m);
    void OnReg(const cMsgAssetPresRegCollection& m);
    void OnDReg(const cMsgAssetPresDRegCollection& m);
    void OnCallback(const cMsgAssetPresCallback& m);
    std::vector<std::string> log;
    std::map<uint64_t, int> arenas;

private:
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPres;
    cVykAssetManager* mManager;
    std::vector<HHANDLER> mHandles;
};

// A requester's callback for an announced collection: once the thread has let it go, the
// thread's reference goes back to the streamer.
class GiveBack : public assman::cAssetRequestCallback {
public:
    explicit GiveBack(assman::cAssetStreamer* streamer) : mStreamer(streamer) {}
    void OnComplete(assman::cAssetID id) override {
        ++calls;
        mStreamer->DownCollectionLoadedCount(id);
    }
    std::atomic<int> calls{0};

private:
    assman::cAssetStreamer* mStreamer;
};

class StreamTest : public GameAssetTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeStreamer(int32_t bufferSize, int32_t readSize);

    // Infos for every asset in the table of `stream`, and map infos for its collections with
    // data files in `folder` (as the stream manager would add them).
    void Register(const ws::Stream& stream, const std::string& folder);
    // Updates the streamer (sleeping between updates) until `done`; false when it never is.
    template <typename F> bool UpdateUntil(F done, int bound = 20000) {
        for (int i = 0; i < bound; ++i) {
            if (done()) return true;
            streamer->Update();
            Qe::Thread::ThreadSleep(1);
        }
        return done();
    }
    // Waits, without updating, until the active load has cut `n` records.
    bool WaitForCut(int32_t n);
    // Runs collector passes until every asset handed over is released.
    void Collect(int passes = 3);

    std::unique_ptr<assman::cAssetStreamer> streamer;
    size_t baseRegistryCount = 0;
};

}  // namespace assets::test
