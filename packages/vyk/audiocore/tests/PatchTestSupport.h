#pragma once
// What the audio-core tests share: a counting allocator over console memory (patch images and
// instances link through console addresses) and the demo disc's voice patches written onto the
// test disc by our own writer.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/XAllocator.h"
#include "tests/support/ConsoleHeap.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/PtcWriter.h"

namespace corvalo::test {

class ConsoleCountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override {
        if (failAfter.load() == 0) return nullptr;
        if (failAfter.load() > 0) --failAfter;
        void* p = ConsoleHeap::Get().Alloc(size, name, flags, align, offset);
        if (p) ++live;
        return p;
    }
    void Free(void* block, size_t size) override {
        if (!block) return;
        --live;
        ConsoleHeap::Get().Free(block, size);
    }
    std::atomic<int> live{0};
    std::atomic<int> failAfter{-1};  // allocations still granted; -1 = all
};

inline std::string ReadSource(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds every "NAME.ptc.txt" of the demo disc's sources into `discFolder`/data/audio/VoiceBuilder;
// the number of files written.
inline int WriteDemoPatches(const std::string& discFolder) {
    int written = 0;
    const std::filesystem::path from = SourcePath("tools/disc/audio/VoiceBuilder");
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 8 || name.compare(name.size() - 8, 8, ".ptc.txt") != 0) continue;
        const tools::audio::Assembled a = tools::audio::BuildPtc(ReadSource(entry.path()));
        if (!a.error.empty()) continue;
        WriteDiscFile(discFolder + "/data/audio/VoiceBuilder/" + name.substr(0, name.size() - 4), a.image);
        ++written;
    }
    return written;
}

// The test disc "core" with the demo patches and the file loader, brought up once per binary.
inline bool MountPatchDisc() {
    static const bool mounted = [] {
        ConsoleHeap::Get();  // before the category heaps take the rest of the arenas
        dizov::XAllocator::Instance();
        return WriteDemoPatches("core") == 13 && MountTestDisc("core");
    }();
    return mounted;
}

}  // namespace corvalo::test
