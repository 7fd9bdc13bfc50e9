#pragma once
// A fresh back end and a fresh flash folder for each test, the save-data manager on it, and
// helpers that fill the saved modules with recognisable content.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/GameMemCardMan.h"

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

}  // namespace savetest
