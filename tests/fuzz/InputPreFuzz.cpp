// Input maps from disc: the input is parts as JoinParts writes them, the first becoming
// "data/config/input.cfg" and the others the files its includes may name (the demo disc's include
// names in order, then "part<N>.cfg"). The pre-processor merges them from the disc, the map parses
// and compiles every action the game binds. The merged text stays within the pre-processor's
// limit, every include that names a path out of the data folder is refused, and each action's
// program lies inside the compiled code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "input/InputStateNames.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "scaffold/InputMap.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tests/fuzz/ScratchDisc.h"
#include "ztfilesystem/FileSystem.h"

namespace {

constexpr const char* kIncludeNames[] = {"input_common.cfg", "input_skate.cfg", "input_board.cfg", "input_menu.cfg",
                                         "input_camera.cfg", "input_movable.cfg", "input_debug.cfg"};
constexpr size_t kMaxParts = 12;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "input pre-processor: %s\n", what);
    std::abort();
}

std::filesystem::path gDisc;

void Start() {
    static const bool up = [] {
        corvalo::fuzz::Platform();
        gDisc = corvalo::fuzz::ScratchDisc("inputpre", "data/config");
        return true;
    }();
    (void)up;
}

void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    const std::vector<std::span<const uint8_t>> parts = corvalo::fuzz::SplitParts({data, size});
    if (parts.empty() || parts.size() > kMaxParts) return 0;
    const std::filesystem::path folder = gDisc / "data" / "config";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry.path(), ec);
    Write(folder / "input.cfg", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string name = i - 1 < std::size(kIncludeNames) ? kIncludeNames[i - 1] : "part" + std::to_string(i) + ".cfg";
        Write(folder / name, parts[i]);
    }
    // A file outside the data folder that an include could reach by a path.
    Write(gDisc / "outside.cfg", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("leaked = 1;\n"), 12));
    // The drive's file table again, so that this input's files, their sizes and nothing of an
    // earlier input are on the disc: a run must not depend on the inputs before it.
    platform::dvd::SetDiscRoot(gDisc.string());

    // Diagnostics are expected by the thousand; they go nowhere.
    platform::os::SetReportSink([](std::string_view, void*) {}, nullptr);
    using namespace Vyk::Input;
    cInputPreProcessor pre;
    int merged = 0;
    char* text = pre.LoadFileSize("config/input.cfg", &merged);
    if (!text) Fail("no merged text");
    if (merged < 0 || size_t(merged) > cInputPreProcessor::kMaxOutput) Fail("the merged text passes its limit");
    // The outside file's text in the merge, when no part holds it, came through an include.
    const std::string_view kOutside = "leaked = 1;";
    bool ownText = false;
    for (const auto& part : parts)
        ownText |= std::string_view(reinterpret_cast<const char*>(part.data()), part.size()).find("leaked") != std::string_view::npos;
    if (!ownText && std::string_view(text, size_t(merged)).find(kOutside) != std::string_view::npos)
        Fail("an include reached a file outside the data folder");
    {
        cInputMap map;
        map.Init(kIS_Num);
        map.LoadMapFile(text, uint64_t(merged));
        for (int i = 0; i < kIS_Num; ++i) map.CompileMap(i, kInputStateNames[i]);
        map.PurgeMapFile();
        for (int i = 0; i < kIS_Num; ++i) {
            const int offset = map.MapOffset(i);
            if (offset < -1 || offset >= map.OpCodeTop()) Fail("an action outside the programs");
        }
    }
    delete[] text;
    platform::os::SetReportSink(nullptr, nullptr);
    return 0;
}
