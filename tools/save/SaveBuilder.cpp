#include "tools/save/SaveBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/PointsUnlockManager.h"
#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "vykbecore/StatsData.h"
#include "vykbecore/UnlockablesBackEndCore.h"
#include "scaffold/Crc.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::save {

namespace {

using FP = Vyk::MemCard::FileProfiles;
using FS = Vyk::MemCard::FileScreenshots;
using FR = Vyk::MemCard::FileReplay;
using Vyk::MemCard::FileBanner;

constexpr uint32_t kBlock = Vyk::MemCard::kNandBlockSize;

void Put32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
}
void PutBytes(Bytes& b, size_t at, const Bytes& from, size_t max) {
    std::copy_n(from.begin(), std::min(from.size(), max), b.begin() + long(at));
}
void PutText(Bytes& b, size_t at, const std::string& text, size_t field) {
    std::memset(&b[at], 0, field);
    std::memcpy(&b[at], text.data(), std::min(text.size(), field));
}
// The CRC word at `at` over the `n` bytes behind it: recomputed, or the given one.
void Sign(Bytes& b, size_t at, uint32_t n, bool resign, std::optional<uint32_t> given) {
    if (given) Put32(b, at, *given);
    else if (resign) Put32(b, at, Vyk::GetCRC(&b[at + 4], n));
}
void Header(Bytes& b, const HeaderDesc& h, uint32_t formatSize) {
    Put32(b, 0, uint32_t(h.version));
    Put32(b, 4, h.sizeWord.value_or(formatSize));
}
Bytes Cut(Bytes b, const FileDesc& desc) {
    if (desc.length) b.resize(*desc.length, 0);
    return b;
}
bool InRange(int32_t slot, int32_t count) { return slot >= 0 && slot < count; }

}  // namespace

Bytes BuildScreenshots(const ScreenshotsDesc& desc) {
    Bytes b(size_t(FS::kBlocks) * kBlock, 0);
    Header(b, desc.header, FS::kUsedBytes);
    for (const ScreenshotsDesc::Slot& s : desc.slots) {
        if (!InRange(s.slot, FS::kNumSlots)) continue;
        PutText(b, FS::kNamesOffset + size_t(s.slot) * FS::kNameSize, s.name, FS::kNameSize);
        PutBytes(b, FS::ThumbnailOffset(s.slot) + 4, s.thumbnail, FS::kThumbnailPixels);
        PutBytes(b, FS::PictureOffset(s.slot) + 4, s.picture, FS::kPicturePixels);
    }
    Sign(b, FS::kNamesCRCOffset, FS::kNamesSize, desc.resign, desc.namesCRC);
    for (int32_t i = 0; i < FS::kNumSlots; ++i) {
        std::optional<uint32_t> thumbnail, picture;
        for (const ScreenshotsDesc::Slot& s : desc.slots)
            if (s.slot == i) thumbnail = s.thumbnailCRC, picture = s.pictureCRC;
        Sign(b, FS::ThumbnailOffset(i), FS::kThumbnailPixels, desc.resign, thumbnail);
        Sign(b, FS::PictureOffset(i), FS::kPicturePixels, desc.resign, picture);
    }
    return Cut(std::move(b), desc);
}

Bytes BuildCACBlock(const CACBlockDesc& desc) {
    Vyk::BE::tCACBlock block{};
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    if (!desc.recipe.empty()) std::memcpy(block.mRecipeData, desc.recipe.data(), std::min(desc.recipe.size(), sizeof block.mRecipeData));
    block.mRecipeDatasize = desc.recipeSize.value_or(uint32_t(desc.recipe.size()));
    for (int i = 0; i < 3; ++i) block.mTuningValues[i] = desc.tuning[i];
    block.mHatType = desc.hatType, block.mStance = desc.stance, block.mStyle = desc.style, block.mGestures = desc.gestures;
    block.mSkinColour = desc.skinColour, block.mFacialHairColour = desc.facialHairColour, block.mHairColour = desc.hairColour;
    block.mGender = desc.gender, block.mShape = desc.shape;
    for (Vyk::BE::tSavedPartID& id : block.mInstalled) id.Set(Vyk::CAC::kInvalidPartID);
    for (const CACBlockDesc::Part& p : desc.installed)
        if (p.slot >= 0 && p.slot < Vyk::CAC::MAX_PARTSLOT) block.mInstalled[p.slot].Set({p.model, p.material});
    for (size_t i = 0; i < desc.owned.size() && i < Vyk::BE::tCACBlock::kMaxOwnedParts; ++i) {
        block.mOwned[i].mID.Set({desc.owned[i].model, desc.owned[i].material});
        block.mOwned[i].mSlot = desc.owned[i].slot;
    }
    block.mOwnedCount = desc.ownedCount.value_or(uint32_t(desc.owned.size()));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&block);
    return Bytes(bytes, bytes + sizeof block);
}

Bytes BuildProfiles(const ProfilesDesc& desc) {
    Bytes b(size_t(FP::kBlocks) * kBlock, 0);
    Header(b, desc.header, FP::kBlockSize);
    std::optional<uint32_t> blockCRC[FP::kNumSlots];
    for (const ProfilesDesc::Slot& s : desc.slots) {
        if (!InRange(s.slot, FP::kNumSlots)) continue;
        PutText(b, 12 + size_t(s.slot) * 32, s.name, 32);
        PutText(b, 204 + size_t(s.slot) * 32, s.nickname, 32);
        Put32(b, 396 + size_t(s.slot) * 4, uint32_t(s.avatar));
        Put32(b, 420 + size_t(s.slot) * 4, uint32_t(s.packages));
        const size_t at = FP::BlockOffset(s.slot);
        PutBytes(b, at, s.block, FP::kBlockSize);
        if (s.freshSettings) {
            Vyk::BE::ProfileBackEnd fresh;
            fresh.SetSettingsToDefaultData();
            std::memcpy(&b[at + FP::kSettingsOffset], &fresh.mSettingsData, sizeof(fresh.mSettingsData));
        }
        if (s.profileNumber || s.block.empty()) Put32(b, at + FP::kSettingsOffset, uint32_t(s.profileNumber.value_or(s.slot)));
        for (size_t u = 0; u < s.unlocks.size() && u < size_t(Vyk::BE::UnlockablesBackEndCore::kMaxUnlockables); ++u) {
            Vyk::BE::UnlockableItem item;
            item.mCategory = s.unlocks[u].first;
            item.mId = Vyk::BE::UnlockablesBackEndCore::GetStringHash(s.unlocks[u].second.c_str());
            std::memcpy(&b[at + FP::kUnlockablesOffset + 4 + u * sizeof item], &item, sizeof item);
        }
        if (!s.unlocks.empty() && !s.unlockCount) Put32(b, at + FP::kUnlockablesOffset, uint32_t(s.unlocks.size()));
        if (s.unlockCount) Put32(b, at + FP::kUnlockablesOffset, uint32_t(*s.unlockCount));
        if (s.musicVolume) {
            uint32_t word;
            std::memcpy(&word, &*s.musicVolume, 4);
            Put32(b, at + FP::kSettingsOffset + offsetof(Vyk::BE::tSettingsData, mMusicVolume), word);
        }
        if (s.subtitles) b[at + FP::kSettingsOffset + offsetof(Vyk::BE::tSettingsData, mSubtitles)] = *s.subtitles;
        if (s.cac || s.block.empty()) PutBytes(b, at + FP::kCACOffset, BuildCACBlock(s.cac.value_or(CACBlockDesc{})), FP::kCACSize);
        if (s.movableCounts)
            for (size_t level = 0; level < s.movableCounts->size(); ++level)
                Put32(b, at + FP::kMovablesOffset + level * (4 + FP::kMovablesPerLevel * 56), uint32_t((*s.movableCounts)[level]));
        for (const auto& [row, score] : s.bestScores) {
            if (!InRange(row, Vyk::BE::kNumCareerRecords)) continue;
            uint32_t word;
            std::memcpy(&word, &score, 4);
            Put32(b, at + FP::kProgressionOffset + offsetof(Vyk::BE::tProgressionData, mBestScores_1st) + size_t(row) * 4, word);
        }
        const size_t progression = at + FP::kProgressionOffset;
        for (const auto& [row, flow] : s.statuses)
            if (InRange(row, Vyk::BE::kNumCareerRecords))
                Put32(b, progression + offsetof(Vyk::BE::tProgressionData, mCompletedChallenges) + size_t(row) * 4, uint32_t(flow));
        if (s.heroPoints) Put32(b, progression + offsetof(Vyk::BE::tProgressionData, mHeroPoints), uint32_t(*s.heroPoints));
        if (s.heroRank) Put32(b, progression + offsetof(Vyk::BE::tProgressionData, mHeroRank), uint32_t(*s.heroRank));
        for (const auto& [id, status] : s.calls)
            if (InRange(id, Vyk::BE::kNumIncomingCalls))
                Put32(b, progression + offsetof(Vyk::BE::tProgressionData, mIncomingCallsStatus) + size_t(id) * 4, uint32_t(status));
        for (const auto& [type, brand] : s.sponsors)
            if (InRange(type, Vyk::BE::kNumSponsorTypes))
                Put32(b, progression + offsetof(Vyk::BE::tProgressionData, mSponsor) + size_t(type) * 4, uint32_t(brand));
        const size_t stats = at + FP::kStatsOffset;
        for (const ProfilesDesc::Slot::LevelRecord& r : s.lotRecords)
            if (InRange(r.level, Vyk::BE::kNumStatsLevels) && InRange(r.row, Vyk::BE::kNumLevelRequirements))
                Put32(b, stats + offsetof(Vyk::BE::tStatsData, OwnTheLotStatsInfoTable) +
                             size_t(r.level * Vyk::BE::kNumLevelRequirements + r.row) * sizeof(Vyk::BE::tOwnTheLotStatsInfo) +
                             offsetof(Vyk::BE::tOwnTheLotStatsInfo, mStatisticValue),
                      r.value);
        for (const ProfilesDesc::Slot::LevelRecord& r : s.meatRecords)
            if (InRange(r.level, Vyk::BE::kNumStatsLevels) && InRange(r.row, Vyk::BE::kNumLevelRequirements))
                Put32(b, stats + offsetof(Vyk::BE::tStatsData, PerLevelHallOfMeatInfoTable) +
                             size_t(r.level * Vyk::BE::kNumLevelRequirements + r.row) * sizeof(Vyk::BE::tHallOfMeatStatsInfo) +
                             offsetof(Vyk::BE::tHallOfMeatStatsInfo, mStatisticValue),
                      r.value);
        blockCRC[s.slot] = s.blockCRC;
    }
    Sign(b, 8, FP::kHeaderTablesSize, desc.resign, desc.headerCRC);
    for (int32_t slot = 0; slot < FP::kNumSlots; ++slot) Sign(b, FP::BlockOffset(slot), FP::kBlockSize - 4, desc.resign, blockCRC[slot]);
    return Cut(std::move(b), desc);
}

Bytes BuildReplay(const ReplayDesc& desc) {
    Bytes b(size_t(FR::kBlocks) * kBlock, 0);
    Header(b, desc.header, FR::kTotalSize);
    for (int32_t i = 0; i < FR::kNumSlots; ++i) {
        const ReplayDesc::Slot* s = nullptr;
        for (const ReplayDesc::Slot& d : desc.slots)
            if (d.slot == i) s = &d;
        const size_t context = FR::ContextOffset(i), thumbnail = FR::ThumbnailOffset(i), cac = FR::CACOffset(i);
        size_t frames = FR::FramesOffset(i);
        const size_t end = frames + FR::kFrameArea;
        if (s) {
            PutText(b, context + 4, s->name, 24);
            Put32(b, context + 28, uint32_t(s->level));
            Put32(b, context + 32, uint32_t(s->character));
            Put32(b, context + 36, uint32_t(s->startMarkerFrame));
            Put32(b, context + 40, uint32_t(s->endMarkerFrame));
            PutBytes(b, thumbnail + 4, s->thumbnail, FR::kThumbnailBytes);
            PutBytes(b, cac + 4, s->character10000, FR::kCACBytes);
            for (const ReplayDesc::Chunk& chunk : s->chunks) {
                if (frames + FR::kChunkHead + chunk.data.size() + FR::kChunkHead > end) break;  // the terminator must fit too
                Put32(b, frames, chunk.crc.value_or(chunk.data.empty() ? 0 : Vyk::GetCRC(chunk.data.data(), uint32_t(chunk.data.size()))));
                Put32(b, frames + 4, uint32_t(chunk.length.value_or(int32_t(chunk.data.size()))));
                PutBytes(b, frames + FR::kChunkHead, chunk.data, chunk.data.size());
                frames += FR::kChunkHead + chunk.data.size();
            }
        }
        Sign(b, context, FR::kContextBytes, desc.resign, s ? s->contextCRC : std::nullopt);
        Sign(b, thumbnail, FR::kThumbnailBytes, desc.resign, std::nullopt);
        Sign(b, cac, FR::kCACBytes, desc.resign, std::nullopt);
    }
    return Cut(std::move(b), desc);
}

Bytes BuildBanner(const BannerDesc& desc) {
    Bytes b(size_t(FileBanner::kBlocks) * kBlock, 0);
    if (desc.record) PutBytes(b, 0, *desc.record, b.size());
    else FileBanner::BuildRecord(b.data());
    FileDesc cut = desc;
    if (!cut.length) cut.length = FileBanner::kUsedBytes;
    return Cut(std::move(b), cut);
}

namespace {

// Words of a line; a quoted text is one word without its quotes.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const size_t end = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

bool Number(const std::string& word, int64_t& value) {
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 0);
    return !word.empty() && end && *end == '\0';
}

bool Unsigned(const std::string& word, uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(word.c_str(), &end, 0);
    return !word.empty() && word[0] != '-' && end && *end == '\0';
}

bool Float(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);  // "nan" and "inf" too: the point is damaged files
    return !word.empty() && end && *end == '\0';
}

}  // namespace

bool BuildFromText(const std::string& text, Bytes& out, std::string& error) {
    auto cac = [](ProfilesDesc::Slot& profile) -> CACBlockDesc& {
        if (!profile.cac) profile.cac = CACBlockDesc{};
        return *profile.cac;
    };
    std::istringstream in(text);
    std::string line, kind;
    ScreenshotsDesc shots;
    ProfilesDesc profiles;
    ReplayDesc replay;
    BannerDesc banner;
    HeaderDesc header;
    FileDesc file;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        auto fail = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        int64_t v = 0;
        if (kind.empty()) {
            kind = w[0];
            if (kind != "screenshots" && kind != "profiles" && kind != "replay0" && kind != "banner.bin") return fail("not a save file");
            continue;
        }
        if (w[0] == "unsigned") {
            file.resign = false;
        } else if ((w[0] == "version" || w[0] == "size" || w[0] == "length") && w.size() == 2 && Number(w[1], v)) {
            if (w[0] == "version") header.version = int32_t(v);
            else if (w[0] == "size") header.sizeWord = uint32_t(v);
            else file.length = size_t(v);
        } else if (w[0] == "slot" && w.size() >= 2 && Number(w[1], v)) {
            ScreenshotsDesc::Slot shot;
            ProfilesDesc::Slot profile;
            ReplayDesc::Slot run;
            shot.slot = profile.slot = run.slot = int32_t(v);
            for (size_t i = 2; i < w.size(); ++i) {
                const bool more = i + 1 < w.size();
                int64_t a = 0, b = 0, c = 0;
                uint64_t model = 0, material = 0;
                float f = 0.0f;
                if (w[i] == "name" && more) {
                    shot.name = profile.name = run.name = w[++i];
                } else if (w[i] == "fill" && more && Number(w[i + 1], a)) {
                    shot.thumbnail.assign(3456, uint8_t(a));
                    shot.picture.assign(38400, uint8_t(a));
                    ++i;
                } else if (w[i] == "unlock" && i + 2 < w.size() && Number(w[i + 1], a) && a >= 0 && a < Vyk::BE::eUNLOCK_TOTAL) {
                    profile.unlocks.push_back({uint32_t(a), w[i + 2]}), i += 2;
                } else if (w[i] == "unlocks" && more && Number(w[i + 1], a)) {
                    profile.unlockCount = int32_t(a), ++i;
                } else if (w[i] == "fresh") {
                    profile.freshSettings = true;
                } else if (w[i] == "music" && more && Float(w[i + 1], f)) {
                    profile.musicVolume = f, ++i;
                } else if (w[i] == "subtitles" && more && Number(w[i + 1], a) && a >= 0 && a < 256) {
                    profile.subtitles = uint8_t(a), ++i;
                } else if (w[i] == "best" && i + 2 < w.size() && Number(w[i + 1], a) && Float(w[i + 2], f)) {
                    profile.bestScores.push_back({int32_t(a), f});
                    i += 2;
                } else if ((w[i] == "status" || w[i] == "call") && i + 2 < w.size() && Number(w[i + 1], a) && Number(w[i + 2], b)) {
                    (w[i] == "status" ? profile.statuses : profile.calls).push_back({int32_t(a), int32_t(b)});
                    i += 2;
                } else if ((w[i] == "lot" || w[i] == "meat") && i + 3 < w.size() && Number(w[i + 1], a) &&
                           Number(w[i + 2], b) && Number(w[i + 3], c) && c >= 0 && c <= int64_t(UINT32_MAX)) {
                    (w[i] == "lot" ? profile.lotRecords : profile.meatRecords).push_back({int32_t(a), int32_t(b), uint32_t(c)});
                    i += 3;
                } else if (w[i] == "hero" && more && Number(w[i + 1], a)) {
                    profile.heroPoints = int32_t(a), ++i;
                } else if (w[i] == "rank" && more && Number(w[i + 1], a) && a >= 0 && a <= 3) {
                    profile.heroRank = int32_t(a), ++i;
                } else if (w[i] == "sponsor" && i + 2 < w.size()) {
                    // The picked brand and its reward package, as a pick on the sponsors screen leaves them.
                    static constexpr const char* kTypes[] = {"board", "shoe", "truck", "wheel"};
                    static constexpr const char* kPackages[] = {"reward_board_", "reward_shoes_", "reward_trucks_", "reward_wheels_"};
                    const auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return w[i + 1] == t; });
                    const auto& words = Vyk::Challenge::SponsorBrands::kBrandWords;
                    const auto brand = std::find_if(words.begin(), words.end(), [&](const char* word) { return w[i + 2] == word; });
                    if (type == std::end(kTypes)) return fail("a sponsor type other than board, shoe, truck or wheel");
                    if (brand == words.end()) return fail("a sponsor brand the brand-word table does not have");
                    const size_t t = size_t(type - std::begin(kTypes));
                    profile.sponsors.push_back({int32_t(t), int32_t(brand - words.begin())});
                    profile.unlocks.push_back({uint32_t(Vyk::BE::eUNLOCK_PACKAGES), std::string(kPackages[t]) + w[i + 2]});
                    i += 2;
                } else if (w[i] == "number" && more && Number(w[i + 1], a)) {
                    profile.profileNumber = int32_t(a), ++i;
                } else if (w[i] == "movables" && i + 2 < w.size() && Number(w[i + 1], a) && Number(w[i + 2], b) && a >= 0 && a < 21) {
                    if (!profile.movableCounts) profile.movableCounts = std::array<int32_t, 21>{};
                    (*profile.movableCounts)[size_t(a)] = int32_t(b);
                    i += 2;
                } else if (w[i] == "cac" && more) {
                    if (!ReadHostFile(w[i + 1], cac(profile).recipe)) return fail("cannot read the created skater's recipe");
                    ++i;
                } else if ((w[i] == "cacsize" || w[i] == "stance" || w[i] == "gestures" || w[i] == "shape" || w[i] == "gender" ||
                            w[i] == "hat" || w[i] == "ownedcount") &&
                           more && Number(w[i + 1], a)) {
                    CACBlockDesc& d = cac(profile);
                    if (w[i] == "cacsize") d.recipeSize = uint32_t(a);
                    else if (w[i] == "stance") d.stance = int32_t(a);
                    else if (w[i] == "gestures") d.gestures = int32_t(a);
                    else if (w[i] == "shape") d.shape = int32_t(a);
                    else if (w[i] == "gender") d.gender = int32_t(a);
                    else if (w[i] == "hat") d.hatType = int32_t(a);
                    else d.ownedCount = uint32_t(a);
                    ++i;
                } else if ((w[i] == "part" || w[i] == "owned") && i + 3 < w.size() && Number(w[i + 1], a) && Unsigned(w[i + 2], model) &&
                           Unsigned(w[i + 3], material)) {
                    (w[i] == "part" ? cac(profile).installed : cac(profile).owned).push_back({int32_t(a), model, material});
                    i += 3;
                } else if (w[i] == "level" && more && Number(w[i + 1], a)) {
                    run.level = int32_t(a), ++i;
                } else if (w[i] == "character" && more && Number(w[i + 1], a)) {
                    run.character = int32_t(a), ++i;
                } else if (w[i] == "frames" && i + 2 < w.size() && Number(w[i + 1], a) && Number(w[i + 2], b)) {
                    run.startMarkerFrame = int32_t(a), run.endMarkerFrame = int32_t(b), i += 2;
                } else if (w[i] == "chunk" && more && Number(w[i + 1], a) && a >= 0 && a <= 0x40000) {
                    ReplayDesc::Chunk chunk;
                    chunk.data.assign(size_t(a), uint8_t(run.chunks.size() + 1));
                    ++i;
                    if (i + 2 < w.size() && w[i + 1] == "length" && Number(w[i + 2], b)) chunk.length = int32_t(b), i += 2;
                    run.chunks.push_back(chunk);
                } else {
                    return fail("a slot word it does not know");
                }
            }
            shots.slots.push_back(shot);
            profiles.slots.push_back(profile);
            replay.slots.push_back(run);
        } else {
            return fail("a line it does not know");
        }
    }
    if (kind.empty()) {
        error = "no file named";
        return false;
    }
    auto common = [&](auto& desc) {
        static_cast<FileDesc&>(desc) = file;
        desc.header = header;
    };
    if (kind == "screenshots") common(shots), out = BuildScreenshots(shots);
    else if (kind == "profiles") common(profiles), out = BuildProfiles(profiles);
    else if (kind == "replay0") common(replay), out = BuildReplay(replay);
    else static_cast<FileDesc&>(banner) = file, out = BuildBanner(banner);
    return true;
}

}  // namespace corvalo::tools::save
