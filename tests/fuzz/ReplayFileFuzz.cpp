// The replay file as the flash holds it, from a compact input: byte 0 holds the flags (bit 0:
// re-sign every record and chunk first, so that damage gets past the CRCs; bits 1-3: the slot;
// bit 4: the file ends where the input does), then come the header and the five contexts (228
// bytes over an empty file), then the chosen slot's frame area. The input becomes "replay0" on a
// flash folder and every reader of the file runs over it: the contexts, the thumbnails, the slot's
// custom character, its frame check and its load into a frame store. Nothing may crash; a loaded
// context must pass its checks, a load must only succeed for a stream its check passes, a
// refused load leaves the store empty, and the walk save check makes in memory agrees with the
// check on the flash.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/pres/Presentation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/memcard/FileReplay.h"
#include "dataman/DataMan.h"
#include "dataman/DataSys.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using Vyk::MemCard::FileReplay;
using FR = FileReplay;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "replay_file: %s\n", what);
    std::abort();
}

struct Setup {
    std::string hostFile;
    FileReplay* file = nullptr;
    DataSystem::DataMan* store = nullptr;
    std::vector<uint8_t> empty;  // the records of an empty file, header included
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Sign(std::vector<uint8_t>& b, size_t at, uint32_t n) {
    if (at + 4 + n <= b.size()) Put32(b, at, Vyk::GetCRC(b.data() + at + 4, n));
}

Setup& Up() {
    static Setup setup = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        std::string folder = (std::filesystem::temp_directory_path() / "corvalo-fuzz-replay-XXXXXX").string();
        if (!mkdtemp(folder.data()) || !platform::nand::Mount(folder)) Fail("no flash folder");
        DataSystem::DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
        DataSystem::DataManInitialization init;
        init.numframes = 256;  // as the seeds were recorded
        Setup s;
        s.store = new DataSystem::DataMan(init);
        s.store->Ready();
        Vyk::Presentation* presentation = dizov::SingletonHolder<Vyk::Presentation>::Create(dizov::kMemCategory_System);
        presentation->Init(s.store, nullptr, 1.0f / 60.0f, nullptr, nullptr, nullptr);
        s.hostFile = folder + std::string(platform::nand::kHomeDir) + "/replay0";
        s.file = new FileReplay();
        if (!s.file->Create() || !s.file->WriteDefaultDataToDisk()) Fail("no empty replay file");
        std::ifstream in(s.hostFile, std::ios::binary);
        s.empty.resize(FR::kFramesOffset);
        in.read(reinterpret_cast<char*>(s.empty.data()), std::streamsize(s.empty.size()));
        return s;
    }();
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = Up();
    if (size == 0 || size > 1 + FR::kThumbnailOffset + FR::kFrameArea) return 0;
    const uint8_t flags = data[0];
    const int32_t slot = (flags >> 1 & 7) % FR::kNumSlots;
    const size_t head = std::min<size_t>(size - 1, FR::kThumbnailOffset);
    std::vector<uint8_t> records = s.empty;
    std::memcpy(records.data(), data + 1, head);
    std::vector<uint8_t> area(data + 1 + head, data + size);
    if (flags & 1) {
        for (int32_t i = 0; i < FR::kNumSlots; ++i) Sign(records, FR::ContextOffset(i), FR::kContextBytes);
        for (size_t at = 0; at + FR::kChunkHead <= area.size();) {
            const int32_t length = int32_t(Get32(area, at + 4));
            if (length <= 0 || uint32_t(length) > FR::kMaxChunk || at + FR::kChunkHead + uint32_t(length) > area.size()) break;
            Put32(area, at, Vyk::GetCRC(area.data() + at + FR::kChunkHead, uint32_t(length)));
            at += FR::kChunkHead + uint32_t(length);
        }
    }
    {
        std::ofstream out(s.hostFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
        out.seekp(std::streamoff(FR::FramesOffset(slot)));
        out.write(reinterpret_cast<const char*>(area.data()), std::streamsize(area.size()));
    }
    const uint64_t length = (flags & 0x10) ? FR::FramesOffset(slot) + area.size() : uint64_t(FR::kBlocks) * 16384;
    std::filesystem::resize_file(s.hostFile, length);

    FileReplay& file = *s.file;
    Vyk::BE::ReplayBackEnd* replays = Vyk::BE::BackEndManager::Get<Vyk::BE::ReplayBackEnd>();
    file.ClearError();
    file.ReadContextDataFromDisk();
    for (int32_t i = 0; i < FR::kNumSlots; ++i)
        if (!Vyk::BE::ReplayBackEnd::ContextIsValid(replays->mReplayContextData[i])) Fail("a refused context loaded");
    file.ReadThumbnailDataFromDisk();
    file.ReadCACDataFromDisk(slot);
    const bool valid = file.ValidateFrameData(slot);
    // save check walks the area in memory with the same rules: over a whole file it must agree.
    if (!(flags & 0x10)) {
        area.resize(FR::kFrameArea, 0);
        if (FR::FrameAreaIsValid(area.data()) != valid) Fail("the walk in memory and the walk on the flash differ");
    }
    s.store->Reset();
    const bool loaded = file.ReadFrameDataFromDisk(slot);
    if (loaded && !valid) Fail("a stream its check refuses loaded");
    if (!loaded && !s.store->GetDataTracker()->IsEmpty()) Fail("a refused load left frames in the store");
    return 0;
}
