#pragma once
// Builds the four save files from a description, byte for byte in their stored layout: any
// content, any header (wrong versions and size words), counts and lengths as given, and the
// CRCs either computed over what is written (re-signed) or left as the description gives them.
// Tests and fuzz seeds use it for files the game's own writers would never make.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvalo::tools::save {

using Bytes = std::vector<uint8_t>;

struct HeaderDesc {
    int32_t version = 52;
    std::optional<uint32_t> sizeWord;  // the format's own when not given
};

// Common to every file: its length (the whole reserved blocks when not given; shorter cuts it,
// longer pads with zeros) and whether the CRCs are recomputed over the final bytes.
struct FileDesc {
    std::optional<size_t> length;
    bool resign = true;
};

// "screenshots": names are raw bytes (24 at most; shorter ones end with zeros, 24 without a NUL
// are allowed), thumbnails 3456 and pictures 38400 bytes (shorter: zero-filled).
struct ScreenshotsDesc : FileDesc {
    HeaderDesc header;
    struct Slot {
        int32_t slot = 0;
        std::string name;
        Bytes thumbnail, picture;
        std::optional<uint32_t> thumbnailCRC, pictureCRC;  // stored instead of the real one
    };
    std::vector<Slot> slots;
    std::optional<uint32_t> namesCRC;
};

// The created skater's 10,000-byte block, field by field as the back end lays it out; any values,
// the damaged ones too. The defaults are a fresh record's.
struct CACBlockDesc {
    Bytes recipe;                          // the packed recipe ("character pack")
    std::optional<uint32_t> recipeSize;    // stored instead of the recipe's length
    float tuning[3] = {0.3f, 0.7f, 0.0f};
    int32_t hatType = 0, stance = 0, style = 0, gestures = 2;
    int32_t skinColour = 0, facialHairColour = 0, hairColour = 0, gender = 0, shape = 1;
    struct Part {
        int32_t slot = 0;
        uint64_t model = 0, material = 0;
    };
    std::vector<Part> installed;  // the other slots hold the invalid id
    std::vector<Part> owned;
    std::optional<uint32_t> ownedCount;  // stored instead of the list's length
};
Bytes BuildCACBlock(const CACBlockDesc& desc);

// "profiles": the header tables and each slot's 103,092-byte block (its records from byte 4 on,
// zeros when not given), with the counts a block holds overridable.
struct ProfilesDesc : FileDesc {
    HeaderDesc header;  // size word: the block size
    struct Slot {
        int32_t slot = 0;
        std::string name, nickname;  // 32 bytes each in the header
        int32_t avatar = 0, packages = 0;
        Bytes block;                          // the whole block; its first word is the CRC
        std::optional<int32_t> profileNumber;  // mProfileNumber; the slot when the block is empty
        std::optional<int32_t> unlockCount;
        // Unlocked items written from the list's start, each a category and the unlock name's hash;
        // the count is theirs unless unlockCount is given.
        std::vector<std::pair<uint32_t, std::string>> unlocks;
        bool freshSettings = false;        // the settings record a new profile has (before `musicVolume`)
        std::optional<float> musicVolume;  // the settings' music volume (any float, NaN too)
        std::optional<uint8_t> subtitles;  // the settings' subtitles switch (1: shown)
        std::optional<std::array<int32_t, 21>> movableCounts;
        std::vector<std::pair<int32_t, float>> bestScores;  // career row (0-179), best first-place score
        // The career: each row's completion (an eChallengeFlow), the hero points and rank (an
        // eProgressionRank, 0-3), each call's status (0-94), and the sponsors picked (a sponsor
        // type and a brand id of the brand-word table), each also written as its reward package
        // unlocked.
        std::vector<std::pair<int32_t, int32_t>> statuses;
        std::optional<int32_t> heroPoints;
        std::optional<int32_t> heroRank;
        std::vector<std::pair<int32_t, int32_t>> calls;
        std::vector<std::pair<int32_t, int32_t>> sponsors;
        // A level's own-the-lot and hall-of-meat records: level (0-20), requirement row (0-9), the
        // statistic's value counted so far (not completed).
        struct LevelRecord {
            int32_t level, row;
            uint32_t value;
        };
        std::vector<LevelRecord> lotRecords, meatRecords;
        std::optional<uint32_t> blockCRC;
        std::optional<CACBlockDesc> cac;  // a fresh record's block when neither this nor `block` is given
    };
    std::vector<Slot> slots;
    std::optional<uint32_t> headerCRC;
};

// "replay0": five slots of a context, a thumbnail, a custom character and a frame stream of
// chunks (each with its data and, when given, a length word other than the data's).
struct ReplayDesc : FileDesc {
    HeaderDesc header;
    struct Chunk {
        Bytes data;
        std::optional<int32_t> length;
        std::optional<uint32_t> crc;
    };
    struct Slot {
        int32_t slot = 0;
        std::string name;  // 24 bytes at most
        int32_t level = 0, character = 0, startMarkerFrame = 0, endMarkerFrame = 0;
        Bytes thumbnail, character10000;
        std::vector<Chunk> chunks;  // the terminating empty chunk is added
        std::optional<uint32_t> contextCRC;
    };
    std::vector<Slot> slots;
};

// "banner.bin": the record this program writes, or the given bytes.
struct BannerDesc : FileDesc {
    std::optional<Bytes> record;
};

Bytes BuildScreenshots(const ScreenshotsDesc& desc);
Bytes BuildProfiles(const ProfilesDesc& desc);
Bytes BuildReplay(const ReplayDesc& desc);
Bytes BuildBanner(const BannerDesc& desc);

// A description as text, for the command line ("save build OUT DESCRIPTION"): the first word names
// the file ("screenshots", "profiles", "replay0", "banner.bin"), then lines of
//   version N | size N | length N | unsigned
//   slot N name "TEXT" [fill B]                     (screenshots: thumbnail and picture of byte B)
//   slot N name "TEXT" [unlocks N] [movables LEVEL N] [number N] [fresh] [music F] [subtitles N]
//     [best ROW F] [status ROW FLOW] [hero N] [rank 0-3] [call ID STATUS] [sponsor board|shoe|truck|wheel WORD]
//     [lot LEVEL ROW N] [meat LEVEL ROW N] (a level's own-the-lot or hall-of-meat record counted to N)
//     (profiles; the sponsor's brand word as the game's table names it, e.g. "alder")
//     with the created skater: [cac FILE] (its packed recipe) [cacsize N] [stance N] [gestures N]
//     [shape N] [gender N] [hat N] [part SLOT MODEL MATERIAL] [owned SLOT MODEL MATERIAL] [ownedcount N]
//   slot N name "TEXT" [level N] [character N] [frames START END] [chunk BYTES [length N]]  (replay0)
// '#' starts a comment. Answers false with a reason in `error` for a line it cannot read.
bool BuildFromText(const std::string& text, Bytes& out, std::string& error);

}  // namespace corvalo::tools::save
