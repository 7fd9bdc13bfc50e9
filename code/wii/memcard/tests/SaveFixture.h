#pragma once
// A fresh back end and a fresh flash folder for each test, the save-data manager on it, and
// helpers that fill the saved modules with recognisable content.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dataman/DataMan.h"

namespace DataSystem::test {
class SizedProvideable;
class RecordingRestoreable;
}

namespace savetest {

class SaveTest : public betest::BackEndTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh boot of the same flash: the manager (and its thread) ends, the flash mounts again.
    void Remount();
    Vyk::GameMemCardMan& StartManager();  // a new manager
    void StopManager();
    Vyk::GameMemCardMan& Cards() { return *mCards; }
    // Polls (moving console time) until the queue is empty and answers the status of the last command.
    Vyk::eMCOPStatus WaitDone();
    // A fresh manager, booted; answers the boot check's result.
    int32_t Boot();

    // Every saved module away from its defaults; `seed` varies the content.
    void FillModules(int32_t seed);
    // The block and header a save would write now.
    Vyk::MemCard::FileProfiles::Snapshot Snap();

    std::string HostFile(const char* name) const;
    std::vector<uint8_t> ReadFile(const char* name) const;
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes) const;
    bool FileExists(const char* name) const;

    std::string mFolder;
    Vyk::GameMemCardMan* mCards = nullptr;
};

// Re-signs block `slot` of a profiles image (its CRC), or the header for slot -1.
void Resign(std::vector<uint8_t>& image, int32_t slot);

// The presentation with a frame store of its own, recording one provider whose record size the
// test chooses step by step, so that replays can be saved from it and loaded back into it.
class ReplayStore {
public:
    static constexpr uint32_t kProvider = 2;
    explicit ReplayStore(const DataSystem::DataManInitialization& init = DataSystem::DataManInitialization{});
    ~ReplayStore();
    ReplayStore(const ReplayStore&) = delete;
    ReplayStore& operator=(const ReplayStore&) = delete;

    // `steps` more frames, each holding a record of `bytes` (the pattern of its step).
    void Record(uint32_t steps, uint32_t bytes);
    // Whether frame `frame` restores the record it was recorded with (`bytes` long).
    bool Restores(uint32_t frame, uint32_t bytes);
    DataSystem::DataMan& Store() { return *mStore; }

private:
    std::unique_ptr<DataSystem::DataMan> mStore;
    std::unique_ptr<DataSystem::test::SizedProvideable> mProvider;
    std::unique_ptr<DataSystem::test::RecordingRestoreable> mRestored;
};

// Writes `value` big-endian at `at`.
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t GetBE32(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace savetest
