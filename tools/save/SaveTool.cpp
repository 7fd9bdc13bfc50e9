#include "tools/save/SaveTool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "code/fe/globalcmdtranslators/OptionsCmdTranslator.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/MemCardBanner.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/Subcommands.h"
#include "tools/save/SaveBuilder.h"
#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::save {

namespace {

namespace fs = std::filesystem;
using Vyk::MemCard::FileBanner;
using Vyk::MemCard::FileProfiles;
using FP = FileProfiles;
using FS = Vyk::MemCard::FileScreenshots;
using FR = Vyk::MemCard::FileReplay;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    std::string out;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out = buffer;
    return out;
}

std::vector<uint8_t> Load(const fs::path& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = bool(in);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The banner's CRC as a game booted from `disc` writes it: built with that disc's icon and banner
// pictures (a picture the disc lacks is left out, as the boot does). Without a disc, with the
// pictures this process holds.
uint32_t ExpectedBannerCRC(const std::string& disc) {
    if (disc.empty()) return FileBanner::ExpectedCRC();
    namespace mc = Vyk::MemCard;
    bool found = false;
    std::vector<uint8_t> icon = Load(fs::path(disc) / mc::ICON_TPL_FILE, &found);
    std::vector<uint8_t> banner = Load(fs::path(disc) / mc::BANNER_TPL_FILE, &found);
    TPLPalette* const heldIcon = mc::gIconPalette;
    TPLPalette* const heldBanner = mc::gBannerPalette;
    const uint32_t heldIconSize = mc::gIconPaletteSize, heldBannerSize = mc::gBannerPaletteSize;
    mc::gIconPalette = icon.empty() ? nullptr : reinterpret_cast<TPLPalette*>(icon.data());
    mc::gIconPaletteSize = uint32_t(icon.size());
    mc::gBannerPalette = banner.empty() ? nullptr : reinterpret_cast<TPLPalette*>(banner.data());
    mc::gBannerPaletteSize = uint32_t(banner.size());
    const uint32_t crc = FileBanner::ExpectedCRC();
    mc::gIconPalette = heldIcon, mc::gIconPaletteSize = heldIconSize;
    mc::gBannerPalette = heldBanner, mc::gBannerPaletteSize = heldBannerSize;
    return crc;
}

uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3] : 0;
}

std::string Text(const std::vector<uint8_t>& b, size_t at, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && at + i < b.size() && b[at + i]; ++i) {
        const char c = char(b[at + i]);
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

std::string HomeOf(const std::string& folder) {
    const fs::path nested = fs::path(folder) / std::string(platform::nand::kHomeDir).substr(1);
    return fs::is_directory(nested) ? nested.string() : folder;
}

}  // namespace

namespace {

void CheckReplay(const std::string& homeFolder, std::vector<std::string>& faults) {
    bool found = false;
    const std::vector<uint8_t> b = Load(fs::path(homeFolder) / FR::kFileName, &found);
    if (!found) {
        faults.push_back("replay0: missing");
        return;
    }
    if (b.size() < FR::kTotalSize) {
        faults.push_back(Format("replay0: %zu bytes, fewer than %u", b.size(), FR::kTotalSize));
        return;
    }
    if (!FR::HeaderIsValid(b.data())) {
        faults.push_back(Format("replay0: header refused (version %u, size %u)", BE32(b, 0), BE32(b, 4)));
        return;
    }
    for (int32_t i = 0; i < FR::kNumSlots; ++i) {
        if (BE32(b, FR::ContextOffset(i)) != Vyk::GetCRC(b.data() + FR::ContextOffset(i) + 4, FR::kContextBytes))
            faults.push_back(Format("replay0: slot %d: context CRC does not match", i));
        else if (!FR::ContextRecordIsValid(b.data() + FR::ContextOffset(i)))
            faults.push_back(Format("replay0: slot %d: context refused by its checks", i));
        if (!FR::ThumbnailRecordIsValid(b.data() + FR::ThumbnailOffset(i)))
            faults.push_back(Format("replay0: slot %d: thumbnail CRC does not match", i));
        if (!FR::CACRecordIsValid(b.data() + FR::CACOffset(i)))
            faults.push_back(Format("replay0: slot %d: custom character refused (CRC or content)", i));
        uint32_t chunks = 0, bytes = 0;
        if (!FR::FrameAreaIsValid(b.data() + FR::FramesOffset(i), &chunks, &bytes))
            faults.push_back(Format("replay0: slot %d: frame stream refused after %u chunks (at byte %u)", i, chunks, bytes));
    }
}

void DumpReplay(const std::vector<uint8_t>& b, std::string& out) {
    if (b.size() < FR::kTotalSize) return;
    int32_t used = 0;
    for (int32_t i = 0; i < FR::kNumSlots; ++i) {
        const size_t at = FR::ContextOffset(i) + 4;
        const bool context = FR::ContextRecordIsValid(b.data() + FR::ContextOffset(i));
        const bool thumbnail = FR::ThumbnailRecordIsValid(b.data() + FR::ThumbnailOffset(i));
        const bool cac = FR::CACRecordIsValid(b.data() + FR::CACOffset(i));
        uint32_t chunks = 0, bytes = 0;
        const bool frames = FR::FrameAreaIsValid(b.data() + FR::FramesOffset(i), &chunks, &bytes);
        const std::string name = Text(b, at, 24);
        if (name.empty() && context && thumbnail && cac && frames && chunks == 0) continue;
        ++used;
        Appendf(out, "  slot %d: \"%s\", level %d, character %d, frames %d-%d, context %s, thumbnail CRC %s, custom character CRC %s\n", i,
                name.c_str(), int32_t(BE32(b, at + 24)), int32_t(BE32(b, at + 28)), int32_t(BE32(b, at + 32)), int32_t(BE32(b, at + 36)),
                context ? "ok" : "refused", thumbnail ? "ok" : "bad", cac ? "ok" : "bad");
        Appendf(out, "    frame stream: %u chunks, %u bytes, %s\n", chunks, bytes, frames ? "ended" : "refused");
    }
    Appendf(out, "  saved or damaged replays: %d of %d\n", used, FR::kNumSlots);
}

void CheckScreenshots(const std::string& homeFolder, std::vector<std::string>& faults) {
    bool found = false;
    const std::vector<uint8_t> b = Load(fs::path(homeFolder) / FS::kFileName, &found);
    if (!found) {
        faults.push_back("screenshots: missing");
        return;
    }
    if (b.size() < FS::kUsedBytes) {
        faults.push_back(Format("screenshots: %zu bytes, fewer than %u", b.size(), FS::kUsedBytes));
        return;
    }
    if (!FS::ValidateHeader(b.data())) {
        faults.push_back(Format("screenshots: header refused (version %u, size %u)", BE32(b, 0), BE32(b, 4)));
        return;
    }
    if (!FS::ValidateNames(b.data() + FS::kNamesCRCOffset)) faults.push_back("screenshots: names refused by their checks");
    for (int32_t i = 0; i < FS::kNumSlots; ++i) {
        if (!FS::ValidateThumbnail(b.data() + FS::ThumbnailOffset(i))) faults.push_back(Format("screenshots: slot %d: thumbnail CRC does not match", i));
        if (!FS::ValidatePicture(b.data() + FS::PictureOffset(i))) faults.push_back(Format("screenshots: slot %d: picture CRC does not match", i));
    }
}

// A slot's picture and thumbnail (CMPR, after their CRC words) as PNG files in `pngFolder`:
// slotNN.png and slotNN_thumbnail.png.
void WritePictures(const std::vector<uint8_t>& b, int32_t slot, const std::string& pngFolder, std::string& out) {
    struct Part {
        uint32_t offset, width, height;
        const char* suffix;
    };
    const Part parts[] = {{FS::PictureOffset(slot) + 4, 320, 240, ""}, {FS::ThumbnailOffset(slot) + 4, 96, 72, "_thumbnail"}};
    for (const Part& part : parts) {
        corvalo::tools::tpl::Image image;
        image.width = part.width;
        image.height = part.height;
        image.rgba.resize(size_t(part.width) * part.height);
        const size_t bytes = size_t(part.width) * part.height / 2;
        if (!platform::gx::DecodeTexture(GX_TF_CMPR, {b.data() + part.offset, bytes}, part.width, part.height, {}, 0, image.rgba))
            continue;
        // Saved pictures carry no alpha of their own worth showing.
        for (uint32_t& pixel : image.rgba) pixel |= 0xFFu;
        const std::string path = (fs::path(pngFolder) / Format("slot%02d%s.png", int(slot), part.suffix)).string();
        std::string error;
        if (corvalo::tools::tpl::WritePng(path, image, error)) Appendf(out, "    wrote %s\n", path.c_str());
        else Appendf(out, "    %s: %s\n", path.c_str(), error.c_str());
    }
}

void DumpScreenshots(const std::vector<uint8_t>& b, const std::string& pngFolder, std::string& out) {
    if (b.size() < FS::kUsedBytes) return;
    Appendf(out, "  names CRC 0x%08X, computed 0x%08X\n", BE32(b, FS::kNamesCRCOffset), Vyk::GetCRC(b.data() + FS::kNamesOffset, FS::kNamesSize));
    int32_t used = 0;
    for (int32_t i = 0; i < FS::kNumSlots; ++i) {
        const std::string name = Text(b, FS::kNamesOffset + size_t(i) * FS::kNameSize, FS::kNameSize);
        const bool thumbnail = FS::ValidateThumbnail(b.data() + FS::ThumbnailOffset(i)), picture = FS::ValidatePicture(b.data() + FS::PictureOffset(i));
        if (name.empty() && thumbnail && picture) continue;
        ++used;
        Appendf(out, "  slot %d: \"%s\"%s, thumbnail CRC %s, picture CRC %s\n", i, name.c_str(),
                i >= FS::kNumSlots - 36 ? " (cover)" : "", thumbnail ? "ok" : "bad", picture ? "ok" : "bad");
        if (!pngFolder.empty() && !name.empty() && picture) WritePictures(b, i, pngFolder, out);
    }
    Appendf(out, "  named or damaged slots: %d of %d\n", used, FS::kNumSlots);
}

std::vector<std::string> CheckBannerAndProfiles(const std::string& homeFolder, const std::string& disc) {
    std::vector<std::string> faults;
    bool found = false;
    const std::vector<uint8_t> banner = Load(fs::path(homeFolder) / FileBanner::kFileName, &found);
    if (!found) {
        faults.push_back("banner.bin: missing");
    } else if (banner.size() < FileBanner::kUsedBytes) {
        faults.push_back(Format("banner.bin: %zu bytes, fewer than %u", banner.size(), FileBanner::kUsedBytes));
    } else if (const uint32_t expected = ExpectedBannerCRC(disc);
               Vyk::GetCRC(banner.data(), FileBanner::kUsedBytes) != expected) {
        faults.push_back(Format("banner.bin: CRC 0x%08X, expected 0x%08X", Vyk::GetCRC(banner.data(), FileBanner::kUsedBytes),
                                 expected));
    }
    const std::vector<uint8_t> profiles = Load(fs::path(homeFolder) / FP::kFileName, &found);
    if (!found) {
        faults.push_back("profiles: missing");
        return faults;
    }
    if (profiles.size() < FP::kUsedBytes) {
        faults.push_back(Format("profiles: %zu bytes, fewer than %u", profiles.size(), FP::kUsedBytes));
        return faults;
    }
    if (!FP::ValidateHeader(profiles.data())) {
        faults.push_back(Format("profiles: header refused (version %u, size %u)", BE32(profiles, 0), BE32(profiles, 4)));
        return faults;
    }
    for (int32_t s = 0; s < FP::kNumSlots; ++s) {
        if (FP::SlotIsEmpty(profiles.data(), s)) continue;
        const uint8_t* block = profiles.data() + FP::BlockOffset(s);
        const char* why = nullptr;
        if (!FP::ValidateBlock(block)) faults.push_back(Format("profiles: slot %d: block CRC does not match", s));
        else if (!FP::BlockContentIsValid(block, &why)) faults.push_back(Format("profiles: slot %d: created skater refused: %s", s, why));
    }
    return faults;
}

}  // namespace

std::vector<std::string> CheckSaveFolder(const std::string& homeFolder, const std::string& disc) {
    std::vector<std::string> faults = CheckBannerAndProfiles(homeFolder, disc);
    CheckReplay(homeFolder, faults);
    CheckScreenshots(homeFolder, faults);
    return faults;
}

// The options of a profile block's settings, as the options screens show them.
void DumpSettings(const std::vector<uint8_t>& b, size_t at, std::string& out) {
    Vyk::BE::tSettingsData s;
    std::memcpy(&s, b.data() + at, sizeof s);
    using Vyk::FE::OptionsCmdTranslator;
    Appendf(out,
            "    settings: music %d, sfx %d, dialogue %d, brightness %d, subtitles %d, compass %d, autosave %d, units %d, "
            "camera %d, truck %d, wheels %d, board %d\n",
            OptionsCmdTranslator::ToPercent(s.mMusicVolume), OptionsCmdTranslator::ToPercent(s.mSFXVolume),
            OptionsCmdTranslator::ToPercent(s.mDialogueVolume), OptionsCmdTranslator::ToPercent(s.mScreenBrightness),
            int(s.mSubtitles), int(s.mCompass), int(s.mAutoSave), int(int32_t(s.mUnits)), int(int32_t(s.mCameraIndex)),
            OptionsCmdTranslator::ToPercent(s.mTruckTightness), OptionsCmdTranslator::ToPercent(s.mWheelStiffness),
            OptionsCmdTranslator::ToPercent(s.mBalanceBoardSensivity));
}

std::string DumpSaveFolder(const std::string& homeFolder, const std::string& pngFolder, const std::string& disc) {
    std::string out;
    for (const char* name : {FileBanner::kFileName, FP::kFileName, FR::kFileName, FS::kFileName}) {
        bool found = false;
        const std::vector<uint8_t> b = Load(fs::path(homeFolder) / name, &found);
        if (!found) {
            Appendf(out, "%s: missing\n", name);
            continue;
        }
        Appendf(out, "%s: %zu bytes (%zu blocks)\n", name, b.size(), (b.size() + 16383) / 16384);
        if (std::strcmp(name, FileBanner::kFileName) == 0) {
            if (b.size() >= FileBanner::kUsedBytes)
                Appendf(out, "  CRC 0x%08X, expected 0x%08X\n", Vyk::GetCRC(b.data(), FileBanner::kUsedBytes), ExpectedBannerCRC(disc));
            continue;
        }
        Appendf(out, "  version %u, size word %u\n", BE32(b, 0), BE32(b, 4));
        if (std::strcmp(name, FS::kFileName) == 0) {
            DumpScreenshots(b, pngFolder, out);
            continue;
        }
        if (std::strcmp(name, FR::kFileName) == 0) {
            DumpReplay(b, out);
            continue;
        }
        if (std::strcmp(name, FP::kFileName) != 0 || b.size() < FP::kUsedBytes) continue;
        Appendf(out, "  header CRC 0x%08X, computed 0x%08X\n", BE32(b, 8), Vyk::GetCRC(b.data() + 12, FP::kHeaderTablesSize));
        for (int32_t s = 0; s < FP::kNumSlots; ++s) {
            const size_t at = FP::BlockOffset(s);
            Appendf(out, "  slot %d: name \"%s\", nickname \"%s\", avatar %d, packages %d\n", s, Text(b, 12 + size_t(s) * 32, 32).c_str(),
                           Text(b, 204 + size_t(s) * 32, 32).c_str(), int32_t(BE32(b, 396 + size_t(s) * 4)),
                           int32_t(BE32(b, 420 + size_t(s) * 4)));
            int32_t movables = 0;
            for (int32_t level = 0; level < 21; ++level) movables += int32_t(BE32(b, at + FP::kMovablesOffset + size_t(level) * 1796));
            Appendf(out, "    block CRC 0x%08X, computed 0x%08X, profile number %d, unlocks %d, movables %d, custom skater recipe %u bytes\n",
                           BE32(b, at), Vyk::GetCRC(b.data() + at + 4, FP::kBlockSize - 4), int32_t(BE32(b, at + FP::kSettingsOffset)),
                           int32_t(BE32(b, at + FP::kUnlockablesOffset)), movables, BE32(b, at + FP::kCACOffset + 8192));
            DumpSettings(b, at + FP::kSettingsOffset, out);
        }
    }
    return out;
}

int RunSave(int argc, const char* const* argv) {
    if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
        bool found = false;
        const std::vector<uint8_t> text = Load(argv[3], &found);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!found || !BuildFromText(std::string(text.begin(), text.end()), bytes, error)) {
            std::fprintf(stderr, "save build: %s: %s\n", argv[3], found ? error.c_str() : "cannot be read");
            return 1;
        }
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "save build: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    // "dump FOLDER --png DIR": the named pictures as PNG files too; "--disc DIR": the banner as a
    // game booted from that disc writes it (without it, the disc this tool was built with).
    std::string pngFolder, disc = DemoDisc();
    const bool verb = argc >= 3 && (std::strcmp(argv[1], "dump") == 0 || std::strcmp(argv[1], "check") == 0);
    while (verb && argc >= 5) {
        if (std::strcmp(argv[argc - 2], "--disc") == 0) {
            disc = argv[argc - 1];
        } else if (std::strcmp(argv[1], "dump") == 0 && std::strcmp(argv[argc - 2], "--png") == 0) {
            pngFolder = argv[argc - 1];
            std::error_code made;
            fs::create_directories(pngFolder, made);
        } else {
            break;
        }
        argc -= 2;
    }
    if (argc != 3 || !verb) {
        std::fprintf(stderr, "usage: corvalo-tool save dump FOLDER [--png DIR] [--disc DIR] | save check FOLDER [--disc DIR]"
                             " | save build OUT DESCRIPTION\n");
        return 2;
    }
    if (!disc.empty() && !fs::is_directory(disc)) {
        std::fprintf(stderr, "save: the disc %s is not a folder\n", disc.c_str());
        return 2;
    }
    const std::string home = HomeOf(argv[2]);
    if (!fs::is_directory(home)) {
        std::fprintf(stderr, "save: %s is not a folder\n", argv[2]);
        return 2;
    }
    if (std::strcmp(argv[1], "dump") == 0) {
        std::fputs(DumpSaveFolder(home, pngFolder, disc).c_str(), stdout);
        return 0;
    }
    const std::vector<std::string> faults = CheckSaveFolder(home, disc);
    for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
    if (faults.empty()) std::printf("save check: no faults\n");
    return faults.empty() ? 0 : 1;
}

}  // namespace corvalo::tools::save
