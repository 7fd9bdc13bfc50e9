// The save files at boot. The files are megabytes, so the input describes them against the ones
// the game writes on an empty flash: four parts as JoinParts writes them, one for each of
// "profiles", "replay0", "screenshots" and "banner.bin", each {be32 length (0xFFFFFFFF: the fresh
// file's), then patches {be32 offset, be16 count, count bytes}} applied to the fresh file cut or
// zero-extended to that length. The save-data manager boots on them (the boot check on its
// thread) and, when the check passes, runs every load the front end posts: profiles, settings, a
// created skater, the replay contexts, thumbnails and custom characters, the screenshot names, a
// page of thumbnails and two pictures. The result is 0 or a documented code, never a byte count;
// and a file left equal to the fresh one (undamaged) is byte-equal afterwards, whatever the other
// files held.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "code/wii/memcard/MemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSTime.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr const char* kFiles[] = {"profiles", "replay0", "screenshots", "banner.bin"};
constexpr size_t kMaxFile = 16u << 20;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The file a part describes over `fresh`; false for a length beyond kMaxFile.
bool Describe(std::span<const uint8_t> part, const Bytes& fresh, Bytes& out) {
    out = fresh;
    if (part.size() < 4) return true;
    const uint32_t length = Be32(part.data());
    if (length != 0xFFFFFFFFu) {
        if (length > kMaxFile) return false;
        out.resize(length, 0);
    }
    for (size_t at = 4; at + 6 <= part.size();) {
        const uint32_t offset = Be32(part.data() + at);
        const size_t count = std::min<size_t>(size_t(part[at + 4]) << 8 | part[at + 5], part.size() - at - 6);
        for (size_t i = 0; i < count && uint64_t(offset) + i < out.size(); ++i) out[offset + i] = part[at + 6 + i];
        at += 6 + count;
    }
    return true;
}

[[noreturn]] void Fail(const char* what, const char* file = "") {
    std::fprintf(stderr, "save_boot: %s %s\n", what, file);
    std::abort();
}

struct Setup {
    std::string folder;
    Bytes fresh[4];  // what the game writes on an empty flash
};

std::string HostFile(const Setup& s, const char* name) { return s.folder + std::string(platform::nand::kHomeDir) + "/" + name; }

// In one read: the files are megabytes, and a byte-wise stream copy under the fuzzer's hooks took
// most of the target's time.
Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes b(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    return in ? b : Bytes{};
}

// Posts through `post` and waits for the save thread; false when the post was refused.
template <typename Post> bool Run(Vyk::GameMemCardMan& cards, Post post) {
    if (!post()) return false;
    for (int i = 0; i < 2000000 && cards.GetPendingCount() > 0; ++i) {
        if (i % 32 == 31) OSSleepTicks(OSMillisecondsToTicks(1));
        else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (cards.GetPendingCount() > 0) Fail("the save thread did not finish");
    cards.GetAndResetOPStatus();
    return true;
}

int32_t Boot(Setup& s) {
    if (!platform::nand::Mount(s.folder)) Fail("the flash folder does not mount");
    Vyk::MemCard::MemCardMan::mFatalError = false;
    auto* cards = dizov::SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_Memcard);
    if (!cards) Fail("no save-data manager");
    Run(*cards, [&] { return cards->Init(); });
    const int32_t result = cards->GetLastMCOPResult();
    if (result == 0) {
        Run(*cards, [&] { return cards->LoadProfiles(); });
        Run(*cards, [&] { return cards->LoadSettings(); });
        Run(*cards, [&] { return cards->LoadCACNumber(0); });
        Run(*cards, [&] { return cards->LoadReplayContextData(); });
        Run(*cards, [&] { return cards->LoadReplayThumbnailData(); });
        for (int32_t slot = 0; slot < 5; ++slot) Run(*cards, [&] { return cards->LoadReplayCACData(slot); });
        Run(*cards, [&] { return cards->LoadScreenshotContextData(); });
        Run(*cards, [&] { return cards->LoadScreenshotThumbnailData(0); });
        Run(*cards, [&] { return cards->LoadScreenshot(0); });
        Run(*cards, [&] { return cards->LoadScreenshot(75); });
    }
    dizov::SingletonHolder<Vyk::GameMemCardMan>::Destroy();
    return result;
}

Setup& Up() {
    static Setup* setup = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        auto* s = new Setup;
        std::string folder = (fs::temp_directory_path() / "corvalo-fuzz-saveboot-XXXXXX").string();
        if (!mkdtemp(folder.data())) Fail("no flash folder");
        s->folder = folder;
        if (Boot(*s) != 0) Fail("an empty flash does not boot");
        for (int i = 0; i < 4; ++i) s->fresh[i] = Read(HostFile(*s, kFiles[i]));
        std::atexit([] {
            platform::nand::Unmount();
            std::error_code ec;
            fs::remove_all(setup->folder, ec);
        });
        return s;
    }();
    return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = Up();
    const std::vector<std::span<const uint8_t>> parts = corvalo::fuzz::SplitParts({data, size});
    if (parts.size() != 4) return 0;
    Bytes files[4];
    for (int i = 0; i < 4; ++i)
        if (!Describe(parts[size_t(i)], s.fresh[i], files[i])) return 0;
    platform::nand::Unmount();
    std::error_code ec;
    fs::remove_all(s.folder, ec);
    fs::create_directories(s.folder + std::string(platform::nand::kHomeDir), ec);
    bool sound[4];
    for (int i = 0; i < 4; ++i) {
        std::ofstream out(HostFile(s, kFiles[i]), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(files[i].data()), std::streamsize(files[i].size()));
        sound[i] = files[i] == s.fresh[i];
    }
    const int32_t result = Boot(s);
    // Documented codes are negative (-43 refused, -40/-41 no room, storage results); a count is not.
    if (result > 0) Fail("the boot check answered a count");
    for (int i = 0; i < 4; ++i)
        if (sound[i] && Read(HostFile(s, kFiles[i])) != s.fresh[i]) Fail("an undamaged file changed:", kFiles[i]);
    return 0;
}
