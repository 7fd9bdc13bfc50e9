// Replay streams: the file reader of `corvalo-tool replay dump` (checksums, block heads), then
// the stream's blocks, taken unchecked so that damage reaches it, through the dumper and the
// frame store's reader. The store must end empty or whole: its chain of frames holds, a refused
// replay allows no restoring, and restoring and recording afterwards stay inside the store.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tools/replay/ReplayFile.h"

namespace replay = corvalo::tools::replay;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "replay: %s %s\n", what, detail.c_str());
    std::abort();
}

// The blocks after their heads, whatever their checksums say.
std::vector<replay::Block> Unchecked(const uint8_t* data, size_t size) {
    std::vector<replay::Block> out;
    size_t at = 0;
    while (size - at >= 8) {
        const uint32_t length = uint32_t(data[at + 4]) << 24 | uint32_t(data[at + 5]) << 16 | uint32_t(data[at + 6]) << 8 | data[at + 7];
        at += 8;
        if (length == 0 || length > size - at) break;
        out.push_back({0, std::vector<uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return out;
}

void CheckChain(DataSystem::DataMan& store, const char* when) {
    if (const char* fault = store.GetDataTracker()->CheckChain(); fault && *fault) Fail(when, fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    static std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    static corvalo::fuzz::ReplayStore store;

    std::vector<replay::Block> checked;
    std::string error;
    if (replay::UnpackFile({data, size}, checked, error)) (void)replay::Dump(checked, sink);

    const std::vector<replay::Block> blocks = Unchecked(data, size);
    (void)replay::Dump(blocks, sink);
    store.store().Reset();
    error = replay::ReadBlocks(store.store(), blocks);
    CheckChain(store.store(), "after reading:");
    if (!error.empty() && store.store().IsRestoreAllowed()) Fail("a refused replay allows restoring:", error);
    for (uint32_t f : {0u, 1u, 6u, 20u, 39u, 1000u}) store.Restore(f, 0.5f);
    store.Steps(1);
    CheckChain(store.store(), "after a step:");
    return 0;
}
