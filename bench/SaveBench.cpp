// The save data on the real clock: milliseconds from posting SaveProfiles (and SaveSettings) to
// their completion through the save thread and the flash layer, against writing and syncing the
// profiles file's 618,996 bytes with plain host calls.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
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

double PlainWriteMs(const std::string& folder) {
    static std::vector<uint8_t> bytes(Vyk::MemCard::FileProfiles::kUsedBytes, 0x5A);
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

double PostAndWait(Vyk::GameMemCardMan& cards, bool settings) {
    const auto start = Clock::now();
    if (settings) cards.SaveSettings();
    else cards.SaveProfiles();
    while (cards.GetPendingCount() > 0) OSSleepTicks(OSMicrosecondsToTicks(50));
    cards.GetAndResetOPStatus();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_Save(benchmark::State& state) {
    const bool settings = state.range(0) == 1;
    const std::string folder = TempFolder();
    if (folder.empty() || !platform::nand::Mount(folder)) {
        state.SkipWithError("no flash folder");
        return;
    }
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    auto* cards = new (dizov::kMemCategory_Memcard, "bench", 0) Vyk::GameMemCardMan();
    cards->Init();
    while (cards->GetPendingCount() > 0) OSSleepTicks(OSMillisecondsToTicks(1));
    if (cards->GetLastMCOPResult() != 0) {
        state.SkipWithError("the boot check failed");
        dizov::Delete(cards);
        return;
    }
    Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>()->SetProfileName("BENCH", 0);
    double saveMs = 0, plainMs = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        saveMs += PostAndWait(*cards, settings);
        plainMs += PlainWriteMs(folder);
        ++runs;
    }
    dizov::Delete(cards);
    platform::nand::Unmount();
    std::error_code ec;
    fs::remove_all(folder, ec);
    state.counters["save_ms"] = saveMs / double(runs);
    state.counters["plain_ms"] = plainMs / double(runs);
    state.counters["ratio"] = plainMs > 0 ? saveMs / plainMs : 0;
}
BENCHMARK(BM_Save)->Arg(0)->ArgName("settings")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
