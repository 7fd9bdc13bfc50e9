// The save data on the real clock: milliseconds from posting SaveProfiles (and SaveSettings) to
// their completion through the save thread and the flash layer, against writing and syncing the
// profiles file's 618,996 bytes with plain host calls; and from posting SaveReplay of 1,000
// recorded frames to its completion, against writing and syncing the stream's bytes plainly.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "code/pres/Presentation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/dataman/tests/DataManTestSupport.h"
#include "dizov/XAllocator.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvalo-savebench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

double PlainWriteMs(const std::string& folder, size_t size = Vyk::MemCard::FileProfiles::kUsedBytes) {
    std::vector<uint8_t> bytes(size, 0x5A);
    const std::string path = folder + "/plain.bin";
    const auto start = Clock::now();
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

enum class Save { kProfiles, kSettings, kReplay };

double PostAndWait(Vyk::GameMemCardMan& cards, Save what, bool* posted = nullptr) {
    const auto start = Clock::now();
    bool ok = false;
    switch (what) {
    case Save::kProfiles: ok = cards.SaveProfiles(); break;
    case Save::kSettings: ok = cards.SaveSettings(); break;
    case Save::kReplay: ok = cards.SaveReplay(0); break;
    }
    while (cards.GetPendingCount() > 0) OSSleepTicks(OSMicrosecondsToTicks(50));
    const bool completed = cards.GetAndResetOPStatus() == Vyk::MCOP_COMPLETED;  // also gives a replay's pin back
    if (posted) *posted = ok && completed;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A mounted flash folder and a booted manager, torn down in reverse.
struct Booted {
    std::string folder;
    Vyk::GameMemCardMan* cards = nullptr;
    const char* error = nullptr;
    Booted() {
        folder = TempFolder();
        if (folder.empty() || !platform::nand::Mount(folder)) {
            error = "no flash folder";
            return;
        }
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        cards = new (dizov::kMemCategory_Memcard, "bench", 0) Vyk::GameMemCardMan();
        cards->Init();
        while (cards->GetPendingCount() > 0) OSSleepTicks(OSMillisecondsToTicks(1));
        if (cards->GetLastMCOPResult() != 0) error = "the boot check failed";
        cards->GetAndResetOPStatus();
    }
    ~Booted() {
        if (cards) dizov::Delete(cards);
        platform::nand::Unmount();
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

void BM_Save(benchmark::State& state) {
    const Save what = state.range(0) == 1 ? Save::kSettings : Save::kProfiles;
    Booted booted;
    if (booted.error) {
        state.SkipWithError(booted.error);
        return;
    }
    Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>()->SetProfileName("BENCH", 0);
    double saveMs = 0, plainMs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        saveMs += PostAndWait(*booted.cards, what);
        plainMs += PlainWriteMs(booted.folder);
        ++runs;
    }
    state.counters["save_ms"] = saveMs / double(runs);
    state.counters["plain_ms"] = plainMs / double(runs);
    state.counters["ratio"] = plainMs > 0 ? saveMs / plainMs : 0;
}
BENCHMARK(BM_Save)->Arg(0)->ArgName("settings")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// A replay of the last 1,000 frames, each a 1 KiB record, from the presentation's frame store.
void BM_SaveReplay(benchmark::State& state) {
    constexpr uint32_t kFrames = 1000, kRecordBytes = 1024, kProvider = 2;
    Booted booted;
    if (booted.error) {
        state.SkipWithError(booted.error);
        return;
    }
    DataSystem::test::UseDataManCategory();
    DataSystem::DataManInitialization init;
    init.desiredsize = 0x400000;
    DataSystem::DataMan store(init);
    store.Ready();
    DataSystem::test::SizedProvideable provider(store, kProvider, kRecordBytes, init.tempbufsize - 64);
    for (uint32_t i = 0; i < kFrames; ++i) store.GatherAllData();
    Vyk::Presentation* presentation = dizov::SingletonHolder<Vyk::Presentation>::Create(dizov::kMemCategory_System);
    presentation->Init(&store, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
    Vyk::BE::BackEndManager::Get<Vyk::BE::ReplayBackEnd>()->SaveReplayContextData(0, "BENCH", 0, 0, 0, int32_t(kFrames - 1));
    double saveMs = 0, plainMs = 0;
    int64_t runs = 0;
    bool allSaved = true;
    for (auto _ : state) {
        bool saved = false;
        saveMs += PostAndWait(*booted.cards, Save::kReplay, &saved);
        allSaved = allSaved && saved;
        plainMs += PlainWriteMs(booted.folder, kFrames * kRecordBytes);
        ++runs;
    }
    presentation->Purge();
    dizov::SingletonHolder<Vyk::Presentation>::Destroy();
    if (!allSaved) state.SkipWithError("a replay save did not complete");
    state.counters["save_ms"] = saveMs / double(runs);
    state.counters["plain_ms"] = plainMs / double(runs);
    state.counters["ratio"] = plainMs > 0 ? saveMs / plainMs : 0;
}
BENCHMARK(BM_SaveReplay)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
