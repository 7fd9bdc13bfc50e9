// The profiles file as the flash holds it: the input becomes "profiles" on a flash folder and
// every reader of the file runs over it (the header, each slot's whole load, the settings and the
// custom-character reads, and a settings save, which must refuse any block whose CRC fails).
// The first byte chooses whether the header and blocks are re-signed first, so that damage gets
// past the CRCs to the loaders behind them. Nothing may crash; a slot that loads must be one
// whose block matches its CRC, and what it loads is repaired where it is used unsafely.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "dizov/MemCategoryMap.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using Vyk::MemCard::FileProfiles;
using FP = FileProfiles;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "profiles_file: %s\n", what);
    std::abort();
}

struct Setup {
    std::string hostFile;
    FileProfiles* file = nullptr;
};

Setup& Up() {
    static Setup setup = [] {
        corvalo::fuzz::Platform();
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        std::string folder = (std::filesystem::temp_directory_path() / "corvalo-fuzz-profiles-XXXXXX").string();
        if (!mkdtemp(folder.data()) || !platform::nand::Mount(folder)) Fail("no flash folder");
        Setup s;
        s.hostFile = folder + std::string(platform::nand::kHomeDir) + "/profiles";
        s.file = new FileProfiles();
        return s;
    }();
    return setup;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = Up();
    if (size == 0 || size > 2 * FP::kUsedBytes) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        if (bytes.size() >= FP::kHeaderSize) Put32(bytes, 8, Vyk::GetCRC(bytes.data() + 12, FP::kHeaderTablesSize));
        for (int32_t slot = 0; slot < FP::kNumSlots; ++slot) {
            const size_t at = FP::BlockOffset(slot);
            if (at + FP::kBlockSize <= bytes.size()) Put32(bytes, at, Vyk::GetCRC(bytes.data() + at + 4, FP::kBlockSize - 4));
        }
    }
    {
        std::ofstream out(s.hostFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    FileProfiles& file = *s.file;
    Vyk::BE::ProfileBackEnd* profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
    file.ClearError();
    file.ReadHeader();
    for (int32_t slot = 0; slot < FP::kNumSlots; ++slot) {
        profile->mSettingsData.mProfileNumber = slot;
        file.ClearError();
        const bool headerHolds = bytes.size() >= FP::kHeaderSize && FP::ValidateHeader(bytes.data());
        const bool empty = headerHolds && FP::SlotIsEmpty(bytes.data(), slot);
        if (file.ReadFromDisk() && !empty) {
            const size_t at = FP::BlockOffset(slot);
            if (at + FP::kBlockSize > bytes.size() || !FP::ValidateBlock(bytes.data() + at)) Fail("a refused block loaded");
            const Vyk::BE::tSettingsData& settings = profile->mSettingsData;
            if (settings.mProfileNumber != slot) Fail("a profile loaded under another slot's number");
            for (float v : {float(settings.mSFXVolume), float(settings.mMusicVolume), float(settings.mTruckTightness)})
                if (!(v >= 0.0f && v <= 1.0f)) Fail("a settings fraction out of range loaded");
        }
        profile->mSettingsData.mProfileNumber = slot;
        file.ReadSettingsFromDisk();
        file.ReadCACFromDisk(slot);
    }
    static FP::Snapshot snapshot;
    profile->mSettingsData.mProfileNumber = 1;
    if (FP::TakeSnapshot(snapshot) && file.WriteSettingsToDisk(snapshot)) {
        const size_t at = FP::BlockOffset(1);
        if (at + FP::kBlockSize > bytes.size() || !FP::ValidateBlock(bytes.data() + at)) Fail("a block failing its CRC was re-signed");
    }
    return 0;
}
