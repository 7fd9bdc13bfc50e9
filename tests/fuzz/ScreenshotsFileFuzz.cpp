// The screenshots file as the flash holds it. The file is 3 MB, so an input describes it as
// changes to a valid file the game writes (two pictures saved): byte 0 holds flags (bit 0: every
// record re-signed after the changes, so that damage gets past the CRCs; bit 1: the file cut to
// the length in bytes 1-4), then patches {offset: 4 bytes, length: 2 bytes, bytes} to the end.
// Every reader runs over the result (names, three thumbnail pages, three pictures), then the
// boot check with its repairs and a slot reset. Nothing may crash, and whatever loads or is
// re-signed must be a record that passes its checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using Vyk::MemCard::FileScreenshots;
using FS = FileScreenshots;
using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "screenshots_file: %s\n", what);
    std::abort();
}

struct Setup {
    std::string hostFile;
    FileScreenshots* file = nullptr;
    Bytes base;
};

Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes b(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    return b;
}

Setup& Up() {
    static Setup setup = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        std::string folder = (std::filesystem::temp_directory_path() / "corvalo-fuzz-screenshots-XXXXXX").string();
        if (!mkdtemp(folder.data()) || !platform::nand::Mount(folder)) Fail("no flash folder");
        Setup s;
        s.hostFile = folder + std::string(platform::nand::kHomeDir) + "/screenshots";
        s.file = new FileScreenshots();
        auto* shots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>();
        if (!shots || !shots->GetCurrentTexture() || !s.file->Create() || !s.file->WriteDefaultDataToDisk()) Fail("no file");
        static FS::Snapshot snapshot;
        for (int32_t slot : {3, 41}) {
            uint8_t* pixels = shots->GetCurrentTexture()->GetPixelData();
            for (uint32_t i = 0; i < FS::kPicturePixels; ++i) pixels[i] = uint8_t(i * 13 + uint32_t(slot));
            std::snprintf(shots->mScreenshotContextData[slot].name, 24, "SEED %d", slot);
            if (!FS::TakeSnapshot(slot, snapshot) || !s.file->WriteToDisk(snapshot)) Fail("no picture");
        }
        s.base = Load(s.hostFile);
        return s;
    }();
    return setup;
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put32(Bytes& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
void Resign(Bytes& b, size_t at, uint32_t n) {
    if (at + 4 + n <= b.size()) Put32(b, at, Vyk::GetCRC(b.data() + at + 4, n));
}
bool Holds(const Bytes& b, size_t at, size_t n, bool (*check)(const uint8_t*)) { return at + n <= b.size() && check(b.data() + at); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = Up();
    if (size == 0) return 0;
    Bytes bytes = s.base;
    size_t at = 1;
    const uint8_t flags = data[0];
    if ((flags & 2) && size >= 5) {
        bytes.resize(Get32(data + 1) % (bytes.size() + 1));
        at = 5;
    }
    while (at + 6 <= size && !bytes.empty()) {
        const size_t offset = Get32(data + at) % bytes.size();
        const size_t length = size_t(data[at + 4]) << 8 | data[at + 5];
        at += 6;
        for (size_t i = 0; i < length && at < size && offset + i < bytes.size(); ++i, ++at) bytes[offset + i] = data[at];
    }
    if (flags & 1) {
        Resign(bytes, FS::kNamesCRCOffset, FS::kNamesSize);
        for (int32_t i = 0; i < FS::kNumSlots; ++i) {
            Resign(bytes, FS::ThumbnailOffset(i), FS::kThumbnailPixels);
            Resign(bytes, FS::PictureOffset(i), FS::kPicturePixels);
        }
    }
    {
        std::ofstream out(s.hostFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    FileScreenshots& file = *s.file;
    auto* shots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>();
    const bool headerHolds = Holds(bytes, 0, 8, FS::ValidateHeader);
    file.ClearError();
    if (file.ReadContextDataFromDisk() && !(headerHolds && Holds(bytes, FS::kNamesCRCOffset, 4 + FS::kNamesSize, FS::ValidateNames)))
        Fail("refused names loaded");
    for (int32_t i = 0; i < FS::kNumSlots; ++i)
        if (!std::memchr(shots->GetName(i), 0, 24)) Fail("a name left its field");
    const int32_t chosen = size > 1 ? int32_t(data[size - 1] % FS::kNumSlots) : 0;
    for (int32_t slot : {3, 75, chosen}) {
        shots->LockSwapTextures();
        file.ClearError();
        if (file.ReadPixelDataFromDisk(slot) && !(headerHolds && Holds(bytes, FS::PictureOffset(slot), FS::kPictureRecord, FS::ValidatePicture)))
            Fail("a refused picture loaded");
        shots->UnlockSwapTextures();
        shots->UpdateSwap();
    }
    for (int32_t first : {0, 68, chosen > 68 ? 68 : chosen}) {
        shots->LockSwapTextures();
        file.ClearError();
        if (file.ReadThumbnailDataFromDisk(first)) {
            for (int32_t i = first; i < first + FS::kPageSize; ++i)
                if (!Holds(bytes, FS::ThumbnailOffset(i), FS::kThumbnailRecord, FS::ValidateThumbnail)) Fail("a refused thumbnail loaded");
        } else if (file.LastReadWasRefused()) {
            bytes = Load(s.hostFile);  // the refused thumbnails were repaired
        }
        shots->UnlockSwapTextures();
        shots->UpdateSwap();
    }
    // The writers last: they change the file.
    const Bytes beforeWrites = Load(s.hostFile);
    file.ClearError();
    if (file.ResetScreenshot(chosen) && !Holds(beforeWrites, FS::kNamesCRCOffset, 4 + FS::kNamesSize, FS::ValidateNames))
        Fail("a refused names table was re-signed");
    file.ClearError();
    if (file.CheckAndRepair() == 0) {
        const Bytes after = Load(s.hostFile);
        if (!Holds(after, 0, 8, FS::ValidateHeader) || after.size() < FS::kUsedBytes) Fail("a refused header passed the boot check");
        if (!FS::ValidateNames(after.data() + FS::kNamesCRCOffset)) Fail("the boot check left bad names");
        for (int32_t i = 0; i < FS::kNumSlots; ++i)
            if (!FS::ValidateThumbnail(after.data() + FS::ThumbnailOffset(i)) || !FS::ValidatePicture(after.data() + FS::PictureOffset(i)))
                Fail("the boot check left a bad record");
    }
    return 0;
}
