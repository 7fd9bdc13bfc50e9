#pragma once
// The career's three tables on the disc, read in place: "wii_progress.sp" and "wii_tutorials.sp"
// (a count, a reserved word, then records of 288 bytes) and "wii_unlocks.sp" (the same head, then
// records of 40 bytes). Big-endian, no header beyond the count. The readers check the count
// against the size, so a short or corrupt file never reads past its end: a table whose records do
// not fit is refused whole (empty, reported); past a list's capacity only the first records are
// taken (reported). Texts are read within their slots: a slot without a terminator ends at its size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ztcore/Endian.h"

namespace Vyk::Challenge {

enum eActionType : int32_t {
    eActionType_Unlock = 0,
    eActionType_ROP = 1,
    eActionType_Screen = 2,
    eActionType_Promotion = 3,
    eActionType_HeroLevelUp = 4,
    eActionType_AntiHeroLevelUp = 5,
    eActionType_CellCall = 6,
    eActionType_Sponsorship = 7,
    eActionType_CameramanMoment = 8,
    eActionType_CareerObjective = 9,
    eActionType_None = 10,
};

enum eChallengeFlow : int32_t {
    eChallengeFlow_Exit = 0,
    eChallengeFlow_Restart = 1,
    eChallengeFlow_Win = 2,
    eChallengeFlow_Lose = 3,
    eChallengeFlow_Kill = 4,
    eChallengeFlow_Count = 5,
};

// The challenge types the career looks at.
inline constexpr int32_t kCareerType_OwnTheLot = 1;
inline constexpr int32_t kCareerType_Tutorial = 2;
inline constexpr int32_t kCareerType_MegaRamp = 40;
inline constexpr int32_t kCareerType_StreetSkating = 41;
inline constexpr int32_t kCareerType_Goto = 44;
inline constexpr int32_t kCareerType_HallOfMeat_MP = 45;
inline constexpr int32_t kCareerType_HallOfMeat_SP = 47;
inline constexpr int32_t kCareerType_BestTrick_MP = 48;
inline constexpr int32_t kCareerType_BestLine_MP = 49;
inline constexpr int32_t kCareerType_RaceTime_MP = 50;
inline constexpr int32_t kCareerType_Count = 51;
inline constexpr int32_t kCareerType_Unknown = 52;

inline constexpr size_t kTableHeadBytes = 8;
inline constexpr size_t kNameSlot = 32;
inline constexpr size_t kOnOpenSlot = 64;
inline constexpr size_t kActionSlot = 32;
inline constexpr size_t kNumActionSlots = 4;
inline constexpr uint32_t kMaxCareerRecords = 180;
inline constexpr uint32_t kMaxTutorialRecords = 32;

// A text slot as the game reads it: up to its terminator, or its whole size without one.
template <size_t N> std::string_view SlotText(const char (&slot)[N]) {
    size_t n = 0;
    while (n < N && slot[n] != '\0') ++n;
    return std::string_view(slot, n);
}

struct cImportedChallengeWrapper {
    char mName[kNameSlot];
    char mChapter[kNameSlot];
    char mOnOpenAction[kOnOpenSlot];
    char mActions[kNumActionSlots][kActionSlot];
    be<int32_t> mRank;  // an eProgressionRank
    be<int32_t> mRequiredHeroPoints;
    be<int32_t> mRewardHeroPoints;
    be<int32_t> mRewardAntiHeroPoints;
    be<int32_t> mType;  // replaced at load from the attribute database
    be<int32_t> mReserved;
    be<uint64_t> mKey;  // replaced at load
};
static_assert(sizeof(cImportedChallengeWrapper) == 288);
static_assert(offsetof(cImportedChallengeWrapper, mOnOpenAction) == 64 && offsetof(cImportedChallengeWrapper, mActions) == 128 &&
              offsetof(cImportedChallengeWrapper, mRank) == 256 && offsetof(cImportedChallengeWrapper, mType) == 272 &&
              offsetof(cImportedChallengeWrapper, mKey) == 280);

struct ImportedPBUData {
    char mUnlockName[kNameSlot];
    be<int32_t> mPointsType;  // 0 hero, 1 anti-hero; others are ignored
    be<uint32_t> mPointsValue;
};
static_assert(sizeof(ImportedPBUData) == 40);

// A table file read whole into a buffer of the challenge category, aligned to 16 bytes; released
// with it. A file that cannot be read leaves it empty.
class TableFile {
public:
    TableFile() = default;
    ~TableFile() { Release(); }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    bool Load(const char* path);  // false (reported) when the file cannot be read
    bool Assign(std::span<const uint8_t> bytes);  // a copy of the bytes (tests, tools)
    void Release();
    std::span<uint8_t> Bytes() const { return {static_cast<uint8_t*>(mData), mSize}; }

private:
    void* mData = nullptr;
    uint32_t mSize = 0;
};

// The records a table file holds, at most `capacity` of them; empty when the file cannot hold the
// count it states. `what` names the table in the reports.
std::span<cImportedChallengeWrapper> ReadChallengeTable(std::span<uint8_t> file, uint32_t capacity, const char* what);
std::span<const ImportedPBUData> ReadUnlockTable(std::span<const uint8_t> file, const char* what);

}  // namespace Vyk::Challenge
